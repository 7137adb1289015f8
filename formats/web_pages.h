// The web pages the programs write beside their text files (documents.h
// declares the writers): one self-contained page each, UTF-8, with its
// style and script inline. What the pages compute from the run rather than
// show as the text file shows it is declared here: the folds of the search
// box, and the points of the frequency list's rank-frequency plot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text_files.h"
#include "words/alphabet.h"

namespace kavinta {

/// A character the search box folds into another before comparing: both
/// what one types and each word are folded, as the programs fold the words
/// they read ("İ" to "i", "I" to "ı", "â" to "a" in the built-in alphabet).
struct SearchFold {
  uint32_t from = 0;
  uint32_t to = 0;
};

/// Every character of the Latin tables that the program's coding in
/// `alphabet` files under a letter other than itself, with that letter; in
/// the order of the code points.
std::vector<SearchFold> SearchFolds(const Alphabet& alphabet, bool index_program);

/// A point of the rank-frequency plot: a count of the list and the rank of
/// the first word with that count when the words are ordered by count,
/// most frequent first (rank 1).
struct RankPoint {
  int64_t rank = 0;
  int64_t count = 0;
};

/// One point per distinct count of `list`, by rank.
std::vector<RankPoint> RankFrequencyPoints(const ListText& list);

}  // namespace kavinta
