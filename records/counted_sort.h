// The sort of a whole record list by counting. After a renumbering, ids
// follow the byte order of their parts and equal records have equal keys,
// so only the order of the keys counts: ids below a known bound are counted
// and written back into place, in time linear in the keys and the ids.
#pragma once

#include <cstdint>

#include "records/sort_progress.h"

namespace kavinta {

/// Sorts n 4-byte keys, each a word id below `words`; `count` is room for
/// 2 x `words` numbers. Tells `progress` (which may be null) of its shares.
void CountedSort(uint32_t* keys, int32_t n, int32_t words, uint32_t* count, SortProgress* progress);

/// Room the sort of 8-byte keys works in.
struct CountedSortRoom {
  uint32_t* word_room;  ///< 3 numbers for each word id
  uint32_t* rest_room;  ///< 2 numbers for each rest id
  uint32_t* by_rest;    ///< a number for each key
};

/// Sorts n 8-byte keys, each a word id below `words` (high half) and a rest
/// id below `rests` (low half), in `room`.
void CountedSort(uint64_t* keys, int32_t n, int32_t words, int32_t rests,
                 const CountedSortRoom& room, SortProgress* progress);

/// Whether the rest ids of n 8-byte keys never fall from one key to the
/// next, as when a text's locations rise line by line.
bool RestsRise(const uint64_t* keys, int32_t n);

/// Sorts n 8-byte keys whose rest ids never fall from one key to the next
/// (RestsRise), each a word id below `words` in its high half: by word,
/// keeping their order within a word. `word_room` is room for 3 numbers for
/// each word id, `rests_by_word` for a number for each key.
void CountedSortByWord(uint64_t* keys, int32_t n, int32_t words, uint32_t* word_room,
                       uint32_t* rests_by_word, SortProgress* progress);

}  // namespace kavinta
