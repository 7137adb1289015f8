// A Word document (Office Open XML, .docx) as the programs write one beside
// their text files: paragraphs in named styles that an editor restyles at
// once (a head, a sub-entry, a letter's heading), on pages of one or two
// columns, packed in a ZIP container (zip_writer.h). Text is given in
// UTF-8 and escaped here.
#pragma once

#include <string>
#include <string_view>

#include "os/file_system.h"

namespace kavinta {

class DocxDocument {
 public:
  /// The paragraph styles, each with its name as Word shows it.
  enum class Style {
    kTitle,          ///< "Başlık": the document's title
    kLetterHeading,  ///< "Harf Başlığı": a letter of the alphabet
    kHead,           ///< "Dizin Başı": a head, bold
    kSubEntry,       ///< "Dizin Alt": a sub-entry, indented below its head
    kText,           ///< "Dizin Metni": any other line (totals, notes)
  };

  /// `columns`: 1, or 2 as books print indexes.
  explicit DocxDocument(int columns) : columns_(columns) {}

  /// Begins a paragraph of `style`; its text follows in runs.
  void BeginParagraph(Style style);
  /// A run of text in the open paragraph, bold where asked.
  void Run(std::string_view utf8, bool bold = false);
  /// A paragraph of one run.
  void Paragraph(Style style, std::string_view utf8, bool bold = false) {
    BeginParagraph(style);
    Run(utf8, bold);
  }

  /// Packs the document into `out`; false when its container could not be
  /// made (ZipWriter::Finish).
  bool WriteTo(OutputFile& out);

 private:
  void EndParagraph();

  int columns_;
  std::string body_;  // the body's paragraphs, XML
  bool open_ = false;
};

/// `text` (UTF-8) escaped for XML character data and attribute values; a
/// character XML 1.0 does not allow (a control character) is left out.
std::string XmlEscaped(std::string_view text);

}  // namespace kavinta
