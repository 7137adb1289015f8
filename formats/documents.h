// The formats the programs write beside their text files when the run asks
// for them (--format docx,html; "biçim = docx html" in kavinta.ini): the
// index and the frequency list as a Word document and as a web page, each
// made from the text files the run has just written (text_files.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text_files.h"
#include "os/file_system.h"
#include "words/alphabet.h"

namespace kavinta {

class Concordance;
class Glossary;
struct TextStatistics;

/// The formats, as bits of a set.
enum OutputFormat : uint32_t {
  kFormatDocx = 1u << 0,  ///< a Word document, <base>Dizin.docx
  kFormatHtml = 1u << 1,  ///< a web page, <base>Dizin.html
};

/// What a document shows besides its text.
struct DocumentInfo {
  /// The title: the text's base name, UTF-8.
  std::string_view title;
  /// The alphabet of the run: its order, its folds (the web page's search
  /// folds what one types as the programs fold words).
  const Alphabet* alphabet = nullptr;
  /// Sub-entries printed with a tilde for the head ("~+de"), not as the
  /// text file shows them ("g.+de"): "alt madde = ~" in kavinta.ini.
  bool tilde_forms = false;
  /// The meanings of the heads, printed after each head that has one
  /// (formats/glossary.h); null: none.
  const Glossary* glossary = nullptr;
  /// Every occurrence in its line (formats/concordance.h): the index's
  /// locations link to their lines, and the document has a concordance of
  /// its own; null: none.
  const Concordance* concordance = nullptr;
  /// The vocabulary's statistics (formats/statistics.h), shown by the
  /// frequency list's documents; null: none.
  const TextStatistics* statistics = nullptr;
};

/// Each writes one document into `out` and returns what went wrong (Turkish,
/// UTF-8), or an empty string; a failure of `out` itself is reported by
/// `out`.
std::string WriteIndexDocx(const IndexText& index, const DocumentInfo& info, OutputFile& out);
std::string WriteListDocx(const ListText& list, const DocumentInfo& info, OutputFile& out);
std::string WriteIndexHtml(const IndexText& index, const DocumentInfo& info, OutputFile& out);
std::string WriteListHtml(const ListText& list, const DocumentInfo& info, OutputFile& out);

}  // namespace kavinta
