// The sort a value table's renumbering makes: every value ranked among the
// distinct values in the unsigned byte order of their bytes (a proper
// prefix first), equal values (stored more than once) ranked alike.
//
// The sort works on 12-byte entries, each 8 bytes of its value from a depth
// on, as a big-endian number, and how many bytes the value has from there.
// The entries are distributed by their top bytes and sorted further where
// they agree; a group that agrees in all 8 bytes and goes on is sorted
// again 8 bytes deeper, its values fetched ahead of their reading.
#pragma once

#include <cstdint>

#include "records/value_blocks.h"

namespace kavinta {

/// A value as the sort orders it: 12 bytes, so that a renumbering's
/// entries take three numbers per value.
struct [[gnu::packed, gnu::aligned(4)]] RankEntry {
  /// 8 bytes of the value from the depth reached, zero-padded; after the
  /// sort, where its value's block is (RankedPlace).
  uint64_t key;
  /// Bytes left from that depth (0..9, 9: more than 8) in the top 4 bits,
  /// a bit set once the entry is known to hold the value of the one
  /// before, the id below.
  uint32_t id_and_rest;
};
static_assert(sizeof(RankEntry) == 12);

/// The entry holds the value of the one before it in sorted order.
bool SameValueAsBefore(const RankEntry& e);

/// Where the value of an entry RankValues left lies.
inline uint32_t RankedPlace(const RankEntry& e) { return static_cast<uint32_t>(e.key); }

/// Sorts the values of ids 0..n-1, whose blocks lie at places[id] in
/// `chunks`, in `entries` (room for n), and writes each id's rank over its
/// place. The entries are left in sorted order, each with its value's place
/// (RankedPlace). Sorts on two threads from the split size of values on.
void RankValues(const value_blocks::Chunks& chunks, uint32_t* places, int32_t n,
                RankEntry* entries);

}  // namespace kavinta
