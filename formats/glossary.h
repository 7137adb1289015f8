// The glossary of an index (sözlük-dizin): a meaning for each head, from a
// file the editor keeps beside the text ("anlam = FILE" in kavinta.ini,
// --glossary FILE), printed after each head in the Word document and the
// web page. A line of the file is a head, a TAB and its meaning:
//
//   # Ahmedî, İskendernâme
//   âşık	seven, tutkun
//   İstanbul	şehir adı
//
// The heads are compared as kavinta23 files words, so that a head matches
// however the index shows it: folded ("istanbul") or as written
// ("İstanbul").
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/text_files.h"
#include "words/alphabet.h"
#include "words/text_encoding.h"

namespace kavinta {

class Glossary {
 public:
  /// Reads a glossary file: each line a head, a TAB, its meaning (spaces
  /// around either, and more TABs before the meaning, are left out); UTF-8
  /// (with or without its byte order mark) or Windows-1254, told apart as
  /// the settings file is; empty lines and lines beginning with '#'
  /// ignored; CR LF or LF. Heads are compared folded by `alphabet` as
  /// kavinta23 folds words ("İstanbul" is the head "istanbul", "Istanbul"
  /// is "ıstanbul", "âşık" is "aşık"). A line without a TAB, with an empty
  /// head (or one of no letter of the alphabet) or an empty meaning, or a
  /// head given twice, is an error: null, with `error` ("satır N: ...",
  /// Turkish, UTF-8). The glossary keeps what it needs of `alphabet`.
  static std::unique_ptr<Glossary> Parse(std::string_view file, const Alphabet& alphabet,
                                         std::string& error);

  /// The meaning (UTF-8) of a head as the index text shows it (folded or
  /// as written), or an empty view.
  std::string_view MeaningOf(std::string_view head) const;

  /// The text of <base>Anlam-eksik.txt (UTF-8, CR LF line ends): every
  /// head of `index` without a meaning, in the index's order, each followed
  /// by a TAB, ready to be filled in and pasted into the glossary; then,
  /// when the glossary has heads the index no longer has, an empty line,
  /// the line "Dizinde artık olmayan madde başları:" and those heads, each
  /// with its TAB and meaning as the glossary gives them, in the glossary's
  /// order. Empty when every head has its meaning and every meaning its
  /// head.
  std::string MissingMeanings(const IndexText& index) const;

  /// The number of heads the glossary gives meanings for.
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string_view head;  ///< as the glossary writes it
    std::string_view meaning;
    size_t line = 0;
  };

  explicit Glossary(const Alphabet& alphabet);

  /// `utf8` as kavinta23 files it, into `key`: each character read as the
  /// program reads a UTF-8 text, then put under the letter it is filed
  /// under; characters it drops are left out.
  void Fold(std::string_view utf8, std::string& key) const;

  CharacterBytes characters_;
  std::array<uint8_t, 256> filed_under_{};
  std::string text_;  // the file in UTF-8; entries_ point into it
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> by_key_;  // a folded head: its entry
};

}  // namespace kavinta
