#include "words/value_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "words/two_threads.h"

namespace kavinta {
namespace {

static_assert(std::endian::native == std::endian::little, "keys are byte-swapped on load");

uint64_t LoadWord(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint64_t LoadBigEndian(const uint8_t* p) { return __builtin_bswap64(LoadWord(p)); }

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

/// The bytes of the last 8-byte word of a value of n bytes.
uint64_t LastWordMask(int n) {
  return n % 8 == 0 ? ~uint64_t{0} : (uint64_t{1} << (8 * (n % 8))) - 1;
}

/// Word k of the n bytes at p as a little-endian integer, zeros past the
/// end, built in registers from loads that stay within p[0..n).
uint64_t WordOf(const uint8_t* p, int n, int k) {
  const int at = 8 * k;
  const int left = n - at;
  if (left >= 8) return LoadWord(p + at);
  if (n >= 8) return LoadWord(p + n - 8) >> (8 * (8 - left));
  if (left >= 4) return Load32(p) | uint64_t{Load32(p + left - 4)} << (8 * (left - 4));
  return p[0] | uint64_t{p[left / 2]} << (8 * (left / 2)) |
         uint64_t{p[left - 1]} << (8 * (left - 1));
}

/// A value as Renumber sorts it: 8 of its bytes from the depth reached, as
/// a big-endian integer padded with zeros; how many bytes it has from that
/// depth on (capped at 9: "more than 8"); its id; and room for its block's
/// place once sorted.
struct Entry {
  // Bytes left (0..9) in the top 4 bits, then a bit set once the entry is
  // known to hold the same value as the one before it, the id below.
  uint64_t key;
  uint32_t id_and_rest;
  uint32_t place;
};
static_assert(sizeof(Entry) == 16);
constexpr int kRestShift = 28;
constexpr uint32_t kSameAsBefore = 1u << 27;
constexpr uint32_t kEntryIdMask = kSameAsBefore - 1;

uint32_t EntryId(const Entry& e) { return e.id_and_rest & kEntryIdMask; }
uint32_t EntryRest(const Entry& e) { return e.id_and_rest >> kRestShift; }
bool SameAsBefore(const Entry& e) { return (e.id_and_rest & kSameAsBefore) != 0; }

// Two distinct values with the same 8 bytes at a depth differ further on or
// in their lengths: the one that ends first (fewer bytes left) comes first,
// and only two that both go on past these 8 bytes need the next 8.
bool EntryLess(const Entry& a, const Entry& b) {
  if (a.key != b.key) return a.key < b.key;
  return EntryRest(a) < EntryRest(b);
}

constexpr int kFirstSlotBits = 10;
// Places of blocks fit in 29 bits, so the hash keeps at least 3 in a slot.
constexpr int32_t kMostValues = int32_t{1} << 24;
constexpr int32_t kFirstRoom = 1024;

}  // namespace

ValueTable::ValueTable(int32_t max_values, int32_t most_found)
    : max_values_(std::clamp(max_values, 1, kMostValues)),
      most_found_(std::max(most_found, 1)),
      // Every value could need a block of the largest size; a chunk wastes
      // less than one block at its end.
      max_chunks_(
          static_cast<int32_t>(int64_t{max_values_} * kMaxBlock /
                                   static_cast<int64_t>(kChunkBytes - kChunkSlack - kMaxBlock) +
                               2)),
      place_bits_(std::bit_width(static_cast<uint32_t>(max_chunks_)) + kWordBits) {}

uint64_t ValueTable::Hash(const uint64_t* words, int n) {
  uint64_t h = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(n + 1);
  for (int k = 0; k < (n + 7) / 8; ++k) {
    h = (h ^ words[k]) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

ValueTable::Key::Key(const uint8_t* p, int n) {
  length = std::clamp(n, 0, kMaxLength);
  for (int k = 0; k < (length + 7) / 8; ++k) words[k] = WordOf(p, length, k);
  hash = Hash(words, length);
}

int32_t ValueTable::Intern(const uint64_t* words, int n, uint64_t hash) {
  const int n8 = (n + 7) / 8;

  // After a renumbering the hash table is built again for the new ids.
  if (!slots_ && size_ > 0 && !GrowSlots(slot_bits_)) return -1;
  if (slots_) {
    const uint32_t mask = (1u << slot_bits_) - 1;
    const uint32_t place_mask = (1u << place_bits_) - 1;
    const uint32_t tag = static_cast<uint32_t>(hash) & ~place_mask;
    for (uint32_t at = Home(hash);; at = (at + 1) & mask) {
      const uint32_t slot = slots()[at];
      if (slot == 0) break;
      if ((slot & ~place_mask) != tag) continue;
      const uint8_t* block = BlockAt((slot & place_mask) - 1);
      if (block[kLengthAt] != n) continue;
      // The last word may reach past the block: its bytes past the value
      // are masked off.
      int k = 0;
      while (k + 1 < n8 && LoadWord(block + kHeader + 8 * k) == words[k]) ++k;
      if (k + 1 >= n8 &&
          (n8 == 0 || (LoadWord(block + kHeader + 8 * k) & LastWordMask(n)) == words[k])) {
        return static_cast<int32_t>(Load32(block) & kIdMask);
      }
    }
  }
  if (size_ >= max_values_ || !Reserve() || !Store(words, n)) return -1;
  if (found_ < most_found_) {
    Insert(hash, places()[size_ - 1]);
    ++found_;
  }
  if (size_ > 1) ordered_ = false;
  return size_ - 1;
}

bool ValueTable::Reserve() {
  if (!RoomFor(size_ + 1)) return false;
  // At most 7 slots in 10 taken.
  if (found_ < most_found_ &&
      (!slots_ || int64_t{found_ + 1} * 10 > (int64_t{1} << slot_bits_) * 7)) {
    if (!GrowSlots(slots_ ? slot_bits_ + 1 : std::max(slot_bits_, kFirstSlotBits))) return false;
  }
  return true;
}

bool ValueTable::AcquireWorkspace() {
  if (work_ || size_ == 0) return true;
  const int32_t room = std::min(max_values_, std::max(kFirstRoom, 2 * size_));
  if (!work_.Reserve(ReservedSize(static_cast<size_t>(room) * sizeof(Entry)))) return false;
  work_room_ = room;
  return true;
}

bool ValueTable::GrowSlots(int bits) {
  LargeBlock grown;
  if (!grown.Reserve(ReservedSize((size_t{1} << bits) * sizeof(uint32_t)))) return false;
  slots_ = std::move(grown);
  slot_bits_ = bits;
  found_ = std::min(size_, most_found_);
  // In batches: the hashes of a batch first, with the fetching of their
  // slots, which lie anywhere in the table, and then the insertions.
  constexpr int32_t kBatch = 16;
  uint64_t hashes[kBatch];
  uint32_t places_of[kBatch];
  for (int32_t first = 0; first < size_; first += kBatch) {
    const int32_t end = std::min(size_, first + kBatch);
    int count = 0;
    for (int32_t id = first; id < end; ++id) {
      const uint32_t place = places()[id];
      uint8_t* block = BlockAt(place);
      // After a renumbering the blocks learn their new ids here.
      const int n = block[kLengthAt];
      const uint32_t header =
          static_cast<uint32_t>(n) << (8 * kLengthAt) | static_cast<uint32_t>(id);
      std::memcpy(block, &header, sizeof header);
      if (id >= found_) continue;
      hashes[count] = Key(block + kHeader, n).hash;
      places_of[count] = place;
      __builtin_prefetch(slots() + Home(hashes[count]));
      ++count;
    }
    for (int k = 0; k < count; ++k) Insert(hashes[k], places_of[k]);
  }
  return true;
}

void ValueTable::Insert(uint64_t hash, uint32_t place) {
  const uint32_t mask = (1u << slot_bits_) - 1;
  const uint32_t place_mask = (1u << place_bits_) - 1;
  uint32_t at = Home(hash);
  while (slots()[at] != 0) at = (at + 1) & mask;
  slots()[at] = (static_cast<uint32_t>(hash) & ~place_mask) | (place + 1);
}

bool ValueTable::RoomFor(int32_t count) {
  if (count > places_room_) {
    const int32_t room = std::min(max_values_, std::max({kFirstRoom, count, 2 * places_room_}));
    LargeBlock grown;
    if (!grown.Reserve(ReservedSize(static_cast<size_t>(room) * sizeof(uint32_t)))) return false;
    if (size_ > 0) std::memcpy(grown.get(), places_.get(), static_cast<size_t>(size_) * 4);
    places_ = std::move(grown);
    places_room_ = room;
  }
  if (count > work_room_) {
    // Only address space until a renumbering writes it.
    const int32_t room = std::min(max_values_, std::max(kFirstRoom, 2 * count));
    if (!work_.Reserve(ReservedSize(static_cast<size_t>(room) * sizeof(Entry)))) {
      work_room_ = 0;
      return false;
    }
    work_room_ = room;
  }
  return true;
}

int32_t ValueTable::AppendAll(ValueTable& other) {
  const int32_t first = size_;
  if (other.size_ == 0) return first;
  if (size_ + other.size_ > max_values_) return -1;
  if (!RoomFor(size_ + other.size_)) return -1;
  if (!chunks_ && other.chunk_count_ > 0) {
    chunks_.reset(new (std::nothrow) LargeBlock[static_cast<size_t>(max_chunks_)]);
  }
  if (chunk_count_ + other.chunk_count_ <= max_chunks_ && (chunks_ || other.chunk_count_ == 0)) {
    // The other table's chunks join these as they are: its values keep
    // their blocks, which learn their new ids, and the values added next
    // go after its last block. The last chunk here keeps its unused end.
    for (int32_t id = 0; id < other.size_; ++id) {
      const uint32_t place =
          other.places()[id] + (static_cast<uint32_t>(chunk_count_) << kWordBits);
      uint8_t* block = other.BlockAt(other.places()[id]);
      const uint32_t header =
          uint32_t{block[kLengthAt]} << (8 * kLengthAt) | static_cast<uint32_t>(size_ + id);
      std::memcpy(block, &header, sizeof header);
      places()[size_ + id] = place;
    }
    for (int32_t c = 0; c < other.chunk_count_; ++c) {
      chunks_[chunk_count_ + c] = std::move(other.chunks_[c]);
    }
    if (other.chunk_count_ > 0) {
      chunk_count_ += other.chunk_count_;
      chunk_used_ = other.chunk_used_;
    }
    size_ += other.size_;
    other = ValueTable(other.max_values_, other.most_found_);
    if (size_ > 1) ordered_ = false;
    return first;
  }
  for (int32_t id = 0; id < other.size_; ++id) {
    const int n = other.Length(id);
    if (size_ >= max_values_ || !Reserve() || !Store(other.Data(id), n)) return -1;
  }
  if (size_ > 1 && other.size_ > 0) ordered_ = false;
  return first;
}

bool ValueTable::Store(const void* words, int n) {
  const size_t bytes = BlockBytes(n);
  if (chunk_used_ + bytes > kChunkBytes - kChunkSlack) {
    if (!chunks_) {
      chunks_.reset(new (std::nothrow) LargeBlock[static_cast<size_t>(max_chunks_)]);
      if (!chunks_) return false;
    }
    if (chunk_count_ == max_chunks_ || !chunks_[chunk_count_].Reserve(kChunkBytes)) return false;
    ++chunk_count_;
    chunk_used_ = 0;
  }
  uint8_t* block = chunks_[chunk_count_ - 1].get() + chunk_used_;
  const uint32_t header =
      static_cast<uint32_t>(n) << (8 * kLengthAt) | static_cast<uint32_t>(size_);
  std::memcpy(block, &header, sizeof header);
  std::memcpy(block + kHeader, words, bytes - kHeader);
  places()[size_] = static_cast<uint32_t>(chunk_count_ - 1) << kWordBits |
                    static_cast<uint32_t>(chunk_used_ / kUnit);
  chunk_used_ += bytes;
  ++size_;
  return true;
}

namespace {

/// Sorts n entries by their keys' byte `digit` (0 = the top byte) and then
/// the lower ones, in place: a counting pass and a permutation for each of
/// the top two bytes, and std::sort within what they leave together.
void SortByKey(Entry* e, int32_t n, int digit);

/// Moves n entries into the order of their keys' byte `digit` alone (a
/// counting pass and a permutation); count[b] is then the number with byte b.
void Distribute(Entry* e, int32_t n, int digit, int32_t (&count)[256]) {
  const int shift = 56 - 8 * digit;
  auto bucket = [shift](const Entry& entry) { return static_cast<int>(entry.key >> shift) & 0xFF; };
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
      Entry moving = e[next[b]];
      for (int d = bucket(moving); d != b; d = bucket(moving)) std::swap(moving, e[next[d]++]);
      e[next[b]++] = moving;
    }
  }
}

void SortByKey(Entry* e, int32_t n, int digit) {
  constexpr int32_t kFew = 256;
  if (n <= kFew || digit == 2) {
    std::sort(e, e + n, EntryLess);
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
/// `load` reads an entry's 8 bytes at a depth from its value, `fetch`
/// starts fetching them.
template <class LoadKey, class FetchKey>
void SortEntries(Entry* e, int32_t first, int32_t last, int depth, const LoadKey& load,
                 const FetchKey& fetch);

/// The second step of SortEntries: entries [first, last) are in the order
/// of their 8 bytes at `depth`; each group that agrees in them is sorted
/// further on, or marked as one value.
template <class LoadKey, class FetchKey>
void SortGroups(Entry* e, int32_t first, int32_t last, int depth, const LoadKey& load,
                const FetchKey& fetch) {
  auto same = [e](int32_t a, int32_t b) {
    return e[a].key == e[b].key && EntryRest(e[a]) == EntryRest(e[b]);
  };
  // The values of a group that goes on past these bytes lie anywhere in
  // memory: they are fetched some entries ahead of their reading, so that
  // the waits for them overlap.
  constexpr int32_t kAhead = 32;
  int32_t fetched = first;  // the entries before it are fetched where needed
  for (int32_t i = first; i < last;) {
    int32_t j = i + 1;
    while (j < last && same(j, i)) ++j;
    if (j - i > 1) {
      if (EntryRest(e[i]) <= 8) {
        for (int32_t k = i + 1; k < j; ++k) e[k].id_and_rest |= kSameAsBefore;
      } else {
        for (const int32_t end = std::min(last, j + kAhead); fetched < end; ++fetched) {
          if (EntryRest(e[fetched]) > 8 && ((fetched > first && same(fetched - 1, fetched)) ||
                                            (fetched + 1 < last && same(fetched, fetched + 1)))) {
            fetch(e[fetched], depth + 8);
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
void SortEntries(Entry* e, int32_t first, int32_t last, int depth, const LoadKey& load,
                 const FetchKey& fetch) {
  SortByKey(e + first, last - first, 0);
  SortGroups(e, first, last, depth, load, fetch);
}

// From this many values on, the renumbering's sort takes two threads.
constexpr int32_t kTwoThreadsFrom = 1 << 16;

/// SortEntries of all n entries at depth 0, on two threads for many: the
/// entries are distributed by their first byte, and the two threads sort
/// the lower and the upper buckets.
template <class LoadKey, class FetchKey>
void SortAllEntries(Entry* e, int32_t n, const LoadKey& load, const FetchKey& fetch) {
  if (n < kTwoThreadsFrom) {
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

const uint32_t* ValueTable::BeginRenumber() {
  auto* e = reinterpret_cast<Entry*>(work_.get());
  auto load = [this](Entry& entry, int depth) {
    const uint32_t id = EntryId(entry);
    const uint8_t* block = BlockAt(entry.place);
    const int left = block[kLengthAt] - depth;
    uint64_t key = 0;
    if (left > 0) {
      key = LoadBigEndian(block + kHeader + depth);  // within the chunk's slack at worst
      if (left < 8) key &= ~uint64_t{0} << (8 * (8 - left));
    }
    entry.key = key;
    entry.id_and_rest = static_cast<uint32_t>(std::min(left, 9)) << kRestShift | id;
  };
  // The hash table holds the old ids; it is built again for the next value,
  // and its memory is given back before the workspace is written.
  slots_.Reset();
  // Each entry carries its block's place, so that the places array can
  // hold each old id's rank meanwhile.
  const int32_t half = size_ < kTwoThreadsFrom ? size_ : size_ / 2;
  auto fill = [&](int part) {
    const int32_t end = part == 0 ? half : size_;
    for (int32_t id = part == 0 ? 0 : half; id < end; ++id) {
      e[id].id_and_rest = static_cast<uint32_t>(id);
      e[id].place = places()[id];
      load(e[id], 0);
    }
  };
  if (half < size_) {
    OnTwoThreads(fill);
  } else {
    fill(0);
  }
  auto fetch = [this](const Entry& entry, int depth) {
    __builtin_prefetch(BlockAt(entry.place) + kHeader + depth);
  };
  SortAllEntries(e, size_, load, fetch);
  uint32_t rank = 0;
  for (int32_t k = 0; k < size_; ++k) {
    if (k > 0 && !SameAsBefore(e[k])) ++rank;
    places()[EntryId(e[k])] = rank;
  }
  return places();
}

void ValueTable::EndRenumber() {
  auto* e = reinterpret_cast<Entry*>(work_.get());
  ordered_ = true;
  // One block for each distinct value: the first of each run of equal ones.
  int32_t distinct = 0;
  for (int32_t k = 0; k < size_; ++k) {
    if (!SameAsBefore(e[k])) e[distinct++] = e[k];
  }
  size_ = distinct;
  // Where the values take a few chunks, they are copied in rank order into
  // fresh ones: the writers read them in id order, which then reads memory
  // in order. Without the memory for it, they stay where they are.
  if (chunk_count_ > 0 && chunk_count_ <= kCopiedChunks) {
    std::unique_ptr<LargeBlock[]> fresh(new (std::nothrow)
                                            LargeBlock[static_cast<size_t>(max_chunks_)]);
    int32_t count = 0;
    size_t used = kChunkBytes;
    int32_t rank = 0;
    for (; fresh && rank < size_; ++rank) {
      constexpr int32_t kAhead = 16;
      if (rank + kAhead < size_) __builtin_prefetch(BlockAt(e[rank + kAhead].place));
      const uint8_t* from = BlockAt(e[rank].place);
      const size_t bytes = BlockBytes(from[kLengthAt]);
      if (used + bytes > kChunkBytes - kChunkSlack) {
        if (count == max_chunks_ || !fresh[count].Reserve(kChunkBytes)) break;
        ++count;
        used = 0;
      }
      uint8_t* to = fresh[count - 1].get() + used;
      std::memcpy(to, from, bytes);
      const uint32_t header =
          uint32_t{from[kLengthAt]} << (8 * kLengthAt) | static_cast<uint32_t>(rank);
      std::memcpy(to, &header, sizeof header);
      places()[rank] =
          static_cast<uint32_t>(count - 1) << kWordBits | static_cast<uint32_t>(used / kUnit);
      used += bytes;
    }
    if (fresh && rank == size_) {
      chunks_ = std::move(fresh);
      chunk_count_ = count;
      chunk_used_ = used;
      return;
    }
  }
  for (int32_t rank = 0; rank < size_; ++rank) places()[rank] = e[rank].place;
  // The blocks still hold their old ids; the hash table is built again,
  // with their new ids, when the next value arrives. The workspace stays,
  // for the record list's counting.
}

size_t ValueTable::MemoryBytes() const {
  size_t values =
      chunk_count_ == 0 ? 0 : (static_cast<size_t>(chunk_count_) - 1) * kChunkBytes + chunk_used_;
  size_t slots = slots_ ? (size_t{1} << slot_bits_) * sizeof(uint32_t) : 0;
  return values + static_cast<size_t>(size_) * sizeof(uint32_t) + slots;
}

}  // namespace kavinta
