// Words as the text writes them. Folding decides which occurrences make one
// word, and the order; but a run that shows words as written prints each in
// the spelling it has most often in the text, capitals and marks kept, a
// tie going to the spelling that comes first.
//
// The reading counts, for each word as it is stored (its encoded bytes), the
// spellings of its occurrences: the bytes read for its characters before
// folding, which stand one for one with the folded word's. Once the text is
// read, the counts give the spelling shown for each word and each head
// (counted over all the words of that head).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavinta {

struct WordCoding;

/// The spellings of the words of a text, counted as it is read (on one
/// thread: an occurrence's place in the text is the order of the calls).
class SpellingCounter {
 public:
  /// One occurrence: the word's encoded bytes (as the record stores them)
  /// and its spelling, one byte for each of its characters.
  void Add(std::string_view encoded, std::string_view spelling);

 private:
  friend class ShownSpellings;
  struct Spelling {
    std::string bytes;
    int64_t count;
    int64_t first;  // the first occurrence's place in the text
  };
  // Looked up by a string_view without making a string of it.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, std::vector<Spelling>, Hash, std::equal_to<>> words_;
  int64_t occurrences_ = 0;
};

/// The spelling each word and head is shown in.
class ShownSpellings {
 public:
  /// Whether a decoded word has a head, and which (the index's words; an
  /// invalid word has none); null: words only (the frequency program).
  using HeadOf = std::function<bool(std::string_view word, std::string_view& head)>;
  ShownSpellings(const SpellingCounter& counter, const WordCoding& coding, const HeadOf& head_of);

  /// How a (decoded, folded) word is shown: its most frequent spelling, or
  /// itself when none was counted.
  std::string_view Word(std::string_view folded) const { return Find(words_, folded); }
  /// How a head is shown.
  std::string_view Head(std::string_view folded) const { return Find(heads_, folded); }

 private:
  using Shown =
      std::unordered_map<std::string, std::string, SpellingCounter::Hash, std::equal_to<>>;
  static std::string_view Find(const Shown& shown, std::string_view folded);
  Shown words_;
  Shown heads_;
};

}  // namespace kavinta
