// The stop list: words the index and the frequency list leave out ("ve",
// "bir", "bu.nu"). Its file holds one word a line, in UTF-8 (with or
// without the byte order mark) or Windows-1254; lines that begin with "#"
// and empty lines are passed over. Each word is folded as the program's
// reading folds the words of a text, so that "Ve", "VE" and "ve" are one
// stop word, and is kept in the bytes the writers see a word in: the
// programs' bytes, decoded and folded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "words/alphabet.h"

namespace kavinta {

class StopList {
 public:
  /// Reads a stop-list file: one word a line, UTF-8 (with or without its
  /// byte order mark) or Windows-1254, "#" lines and empty lines ignored,
  /// each word folded as `index_program`'s reading folds the words of a
  /// text in `alphabet` ("İçin" is "için"). A line with a space inside its
  /// word, or with a character the alphabet drops, is a fault: returns null
  /// with `error` = "satır N: ..." (Turkish, UTF-8).
  static std::unique_ptr<StopList> Parse(std::string_view file, const Alphabet& alphabet,
                                         bool index_program, std::string& error);

  /// Whether a word, as the writers see it (the programs' bytes, decoded
  /// and folded), is a stop word.
  bool Holds(std::string_view word) const { return Find(word) >= 0; }
  /// The number of the stop word `word` is (0 to size() - 1), or -1 when
  /// it is none; each stop word has its own.
  int32_t Find(std::string_view word) const;
  /// Stop word number k, in the programs' bytes.
  std::string_view word(int32_t k) const {
    const uint32_t begin = k == 0 ? 0 : ends_[static_cast<size_t>(k) - 1];
    return std::string_view(bytes_).substr(begin, ends_[static_cast<size_t>(k)] - begin);
  }
  /// The number of distinct stop words.
  size_t size() const { return ends_.size(); }

 private:
  /// A list of these words, each once.
  explicit StopList(std::vector<std::string> words);

  // The words one after another; word k ends at ends_[k].
  std::string bytes_;
  std::vector<uint32_t> ends_;
  // An open-addressing table of word numbers (-1: an empty slot), a power
  // of two in size and at most half full.
  std::vector<int32_t> slots_;
  size_t mask_ = 0;
};

}  // namespace kavinta
