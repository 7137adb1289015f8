// A Word document (Office Open XML, .docx) as the programs write one beside
// their text files: paragraphs in named styles that an editor restyles at
// once (a head, a sub-entry, a letter's heading), tables, on
// A4 pages in sections of one or two columns, packed in a ZIP container
// (zip_writer.h). The body goes through the deflater as it is made, so that
// the document of a large index is never held whole; only the paragraph
// being made is. Text is given in UTF-8 and escaped here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/zip_writer.h"
#include "os/file_system.h"

namespace kavinta {

class DocxDocument {
 public:
  /// The paragraph styles, each with its name as Word shows it.
  enum class Style {
    kTitle,          ///< "Başlık": the document's title
    kLetterHeading,  ///< "Harf Başlığı": a letter of the alphabet, or a part's heading
    kHead,           ///< "Dizin Başı": a head, bold
    kSubEntry,       ///< "Dizin Alt": a sub-entry, indented below its head
    /// "Dizin Anlam": a head's meaning from the glossary, italic, between
    /// the head and its sub-entries; declared only in a document made with
    /// meanings (the constructor).
    kMeaning,
    kText,          ///< "Dizin Metni": any other line (totals, notes, table cells)
    kTableHeading,  ///< "Tablo Başlığı": a table's heading row, bold
    // The concordance's styles, declared only in a document made with a
    // concordance (the constructor):
    kContext,      ///< "Bağlam": a line's location and its text before and after the word
    kContextWord,  ///< "Bağlam Kelimesi": the word in its line, bold
    kContextHead,  ///< "Bağlam Başı": a head of the index across the table, bold
    kContextForm,  ///< "Bağlam Biçimi": a form (a word of the list) across the table, bold
  };

  /// A column of a table: its heading, its width (in twentieths of a
  /// point), the style of its cells, whether they align right.
  struct Column {
    std::string_view heading;
    int width = 0;
    Style style = Style::kText;
    bool right = false;
  };

  /// Starts the document in `out`; `title` (UTF-8) is also its title among
  /// the document's properties. The first section has one column.
  /// `with_meanings`: the document has paragraphs of kMeaning, and declares
  /// their style; without them it stays as it was before there were any.
  /// `with_concordance` likewise for the concordance's styles.
  DocxDocument(OutputFile& out, std::string_view title, bool with_meanings = false,
               bool with_concordance = false);

  /// Begins a paragraph of `style`, at the top of a new page where asked;
  /// its text follows in runs.
  void BeginParagraph(Style style, bool new_page = false);
  /// A run of text in the open paragraph, as its style shows it.
  void Run(std::string_view utf8);
  /// A paragraph of one run.
  void Paragraph(Style style, std::string_view utf8, bool new_page = false) {
    BeginParagraph(style, new_page);
    Run(utf8);
  }

  /// Ends the section so far; what follows is laid out in `columns` (1, or
  /// 2 as books print indexes) on the same page. Word and LibreOffice then
  /// balance the columns of the section before on its last page (they
  /// would not before a section that begins a page: a paragraph that does
  /// serves instead). A section with nothing in it is left out.
  void NewSection(int columns);

  /// Begins a table of two columns, text on the left and a number on the
  /// right (aligned right), under a heading row that Word repeats at the
  /// top of every page the table runs on.
  void BeginTable(std::string_view left_heading, std::string_view right_heading);
  /// A row of the table begun last.
  void TableRow(std::string_view left, std::string_view right);
  /// Begins a table of `columns` under a heading row that Word
  /// repeats at the top of every page the table runs on.
  void BeginTable(std::span<const Column> columns);
  /// A row of the table begun last: a cell for each of its columns.
  void TableRow(std::span<const std::string_view> cells);
  /// A row of one cell across the table begun last, in `style`.
  void TableSpanRow(Style style, std::string_view utf8);
  void EndTable();

  /// Ends the document and packs its container; empty, or what went wrong
  /// (Turkish: ZipWriter::error()). A failure of `out` itself is `out`'s to
  /// report.
  std::string Finish();

 private:
  /// Before a paragraph or a table: writes the paragraph before it, with
  /// the end of the section before it if there is one.
  void BeginBlock();
  /// Writes the paragraph being made, with `section` (a section's
  /// properties, or nothing) among its properties.
  void EndParagraph(std::string_view section = {});
  void TableCell(Style style, std::string_view utf8, int width, bool right, int span = 1);

  ZipWriter zip_;
  std::string properties_;  // of the paragraph being made
  std::string runs_;        // its runs
  bool paragraph_open_ = false;
  bool table_open_ = false;
  bool section_empty_ = true;
  bool ends_in_table_ = false;
  std::vector<Column> columns_of_table_;  // of the table open (their headings written, not kept)
  std::string ended_section_;  // the properties of the section ended last, not yet written
  int columns_ = 1;
};

/// `text` (UTF-8) escaped for XML character data and attribute values,
/// appended to `out`: a character XML 1.0 does not allow (a control
/// character) is left out, and a byte that is no part of valid UTF-8
/// becomes U+FFFD, so that a reader never refuses the document.
void AppendXmlEscaped(std::string& out, std::string_view text);

/// AppendXmlEscaped into a string of its own.
inline std::string XmlEscaped(std::string_view text) {
  std::string out;
  AppendXmlEscaped(out, text);
  return out;
}

}  // namespace kavinta
