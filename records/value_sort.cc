#include "records/value_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "records/two_threads.h"

namespace kavinta {
namespace {

using namespace value_blocks;

static_assert(std::endian::native == std::endian::little, "keys are byte-swapped on load");

uint64_t LoadBigEndian(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

constexpr int kRestShift = 28;
constexpr uint32_t kSameAsBefore = 1u << 27;
constexpr uint32_t kEntryIdMask = kSameAsBefore - 1;
static_assert(kEntryIdMask >= kIdMask, "an entry holds every id");

uint32_t EntryId(const RankEntry& e) { return e.id_and_rest & kEntryIdMask; }
uint32_t EntryRest(const RankEntry& e) { return e.id_and_rest >> kRestShift; }
bool SameAsBefore(const RankEntry& e) { return (e.id_and_rest & kSameAsBefore) != 0; }

// Two distinct values with the same 8 bytes at a depth differ further on or
// in their lengths: the one that ends first (fewer bytes left) comes first,
// and only two that both go on past these 8 bytes need the next 8.
// A type of its own rather than a function, so that std::sort inlines it.
struct EntryLess {
  bool operator()(const RankEntry& a, const RankEntry& b) const {
    if (a.key != b.key) return a.key < b.key;
    return EntryRest(a) < EntryRest(b);
  }
};

/// Sorts n entries by their keys' byte `digit` (0 = the top byte) and then
/// the lower ones, in place: a counting pass and a permutation for a byte
/// while more than a few entries agree in the bytes above it, and std::sort
/// within what is left together (a few entries, or entries whose keys
/// agree in all 8 bytes).
void SortByKey(RankEntry* e, int32_t n, int digit);

/// Moves n entries into the order of their keys' byte `digit` alone (a
/// counting pass and a permutation); count[b] is then the number with byte b.
void Distribute(RankEntry* e, int32_t n, int digit, int32_t (&count)[256]) {
  const int shift = 56 - 8 * digit;
  auto bucket = [shift](const RankEntry& entry) {
    return static_cast<int>(entry.key >> shift) & 0xFF;
  };
  std::fill(count, count + 256, 0);
  for (int32_t k = 0; k < n; ++k) ++count[bucket(e[k])];
  int32_t next[256], end[256];
  for (int32_t b = 0, at = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
    end[b] = at;
  }
  // Each entry is moved once, straight to its bucket's next free place.
  for (int b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      RankEntry moving = e[next[b]];
      for (int d = bucket(moving); d != b; d = bucket(moving)) std::swap(moving, e[next[d]++]);
      e[next[b]++] = moving;
    }
  }
}

void SortByKey(RankEntry* e, int32_t n, int digit) {
  constexpr int32_t kFew = 256;
  if (n <= kFew || digit == 8) {
    std::sort(e, e + n, EntryLess());
    return;
  }
  int32_t count[256];
  Distribute(e, n, digit, count);
  for (int32_t b = 0, at = 0; b < 256; at += count[b], ++b) {
    if (count[b] > 1) SortByKey(e + at, count[b], digit + 1);
  }
}

/// Sorts entries [first, last) whose values agree in their first `depth`
/// bytes, then each group that agrees in the next 8 too, 8 bytes further on.
/// A group whose values end within these 8 bytes holds one value several
/// times: all but its first entry are marked as the same as the one before.
/// `load` reads an entry's 8 bytes at a depth from its value; `fetch`
/// starts fetching where the value lies (Place) and then them (Value).
template <class LoadKey, class FetchKey>
void SortEntries(RankEntry* e, int32_t first, int32_t last, int depth, const LoadKey& load,
                 const FetchKey& fetch);

/// The second step of SortEntries: entries [first, last) are in the order
/// of their 8 bytes at `depth`; each group that agrees in them is sorted
/// further on, or marked as one value.
template <class LoadKey, class FetchKey>
void SortGroups(RankEntry* e, int32_t first, int32_t last, int depth, const LoadKey& load,
                const FetchKey& fetch) {
  auto same = [e](int32_t a, int32_t b) {
    return e[a].key == e[b].key && EntryRest(e[a]) == EntryRest(e[b]);
  };
  // The values of a group that goes on past these bytes lie anywhere in
  // memory: they are fetched some entries ahead of their reading, so that
  // the waits for them overlap.
  constexpr int32_t kAhead = 32;
  int32_t fetched = first;  // the entries before it are fetched where needed
  int32_t placed = first;   // the same for where their values lie
  for (int32_t i = first; i < last;) {
    int32_t j = i + 1;
    while (j < last && same(j, i)) ++j;
    if (j - i > 1) {
      if (EntryRest(e[i]) <= 8) {
        for (int32_t k = i + 1; k < j; ++k) e[k].id_and_rest |= kSameAsBefore;
      } else {
        // Where a value lies is fetched twice as far ahead as the value.
        for (const int32_t end = std::min(last, j + 2 * kAhead); placed < end; ++placed) {
          if (EntryRest(e[placed]) > 8) fetch.Place(e[placed]);
        }
        for (const int32_t end = std::min(last, j + kAhead); fetched < end; ++fetched) {
          if (EntryRest(e[fetched]) > 8 && ((fetched > first && same(fetched - 1, fetched)) ||
                                            (fetched + 1 < last && same(fetched, fetched + 1)))) {
            fetch.Value(e[fetched], depth + 8);
          }
        }
        for (int32_t k = i; k < j; ++k) load(e[k], depth + 8);
        SortEntries(e, i, j, depth + 8, load, fetch);
      }
    }
    i = j;
  }
}

template <class LoadKey, class FetchKey>
void SortEntries(RankEntry* e, int32_t first, int32_t last, int depth, const LoadKey& load,
                 const FetchKey& fetch) {
  SortByKey(e + first, last - first, 0);
  SortGroups(e, first, last, depth, load, fetch);
}

/// SortEntries of all n entries at depth 0, on two threads for many: the
/// entries are distributed by their first byte, and the two threads sort
/// the lower and the upper buckets.
template <class LoadKey, class FetchKey>
void SortAllEntries(RankEntry* e, int32_t n, const LoadKey& load, const FetchKey& fetch) {
  if (!SplitFrom(n, Splits().sort_values)) {
    SortEntries(e, 0, n, 0, load, fetch);
    return;
  }
  int32_t count[256];
  Distribute(e, n, 0, count);
  int split = 0;  // buckets below it go to the first thread
  int32_t split_at = 0;
  while (split < 256 && split_at + count[split] <= n / 2) split_at += count[split++];
  OnTwoThreads([&](int part) {
    const int first_bucket = part == 0 ? 0 : split;
    const int end_bucket = part == 0 ? split : 256;
    int32_t at = part == 0 ? 0 : split_at;
    const int32_t start = at;
    for (int b = first_bucket; b < end_bucket; at += count[b], ++b) {
      if (count[b] > 1) SortByKey(e + at, count[b], 1);
    }
    SortGroups(e, start, at, 0, load, fetch);
  });
}

}  // namespace

bool SameValueAsBefore(const RankEntry& e) { return SameAsBefore(e); }

void RankValues(const Chunks& chunks, uint32_t* places, int32_t n, RankEntry* entries) {
  // Where an entry's value lies, while `places` holds the places.
  struct Fetch {
    const Chunks& chunks;
    const uint32_t* places;
    const uint8_t* Block(const RankEntry& entry) const {
      return BlockAt(chunks, places[EntryId(entry)]);
    }
    void Place(const RankEntry& entry) const { __builtin_prefetch(places + EntryId(entry)); }
    void Value(const RankEntry& entry, int depth) const {
      __builtin_prefetch(Block(entry) + kHeader + depth);
    }
  } fetch{chunks, places};
  auto load = [&fetch](RankEntry& entry, int depth) {
    const uint32_t id = EntryId(entry);
    const uint8_t* block = fetch.Block(entry);
    const int left = block[kLengthAt] - depth;
    uint64_t key = 0;
    if (left > 0) {
      key = LoadBigEndian(block + kHeader + depth);  // within the chunk's slack at worst
      if (left < 8) key &= ~uint64_t{0} << (8 * (8 - left));
    }
    entry.key = key;
    entry.id_and_rest = static_cast<uint32_t>(std::min(left, 9)) << kRestShift | id;
  };
  const int32_t half = n / 2;
  OnTwoThreads(
      [&](int part) {
        const int32_t end = part == 0 ? half : n;
        for (int32_t id = part == 0 ? 0 : half; id < end; ++id) {
          entries[id].id_and_rest = static_cast<uint32_t>(id);
          load(entries[id], 0);
        }
      },
      SplitFrom(n, Splits().sort_values));
  SortAllEntries(entries, n, load, fetch);
  // Each entry's key, read for the last time, gives way to its value's
  // place, which its id's rank then replaces in `places`.
  uint32_t rank = 0;
  for (int32_t k = 0; k < n; ++k) {
    constexpr int32_t kAhead = 16;
    if (k + kAhead < n) fetch.Place(entries[k + kAhead]);
    if (k > 0 && !SameAsBefore(entries[k])) ++rank;
    const uint32_t id = EntryId(entries[k]);
    entries[k].key = places[id];
    places[id] = rank;
  }
}

}  // namespace kavinta
