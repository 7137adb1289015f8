#include "records/value_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "records/value_sort.h"

namespace kavinta {
namespace {

using namespace value_blocks;

static_assert(sizeof(RankEntry) == ValueTable::kScratchPerValue * sizeof(uint32_t),
              "the renumbering's entries take the room of the scratch numbers");

uint64_t LoadWord(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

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

/// The byte order of a[0..na) against b[0..nb) (unsigned bytes, a proper
/// prefix first): negative, zero or positive.
int CompareBytes(const uint8_t* a, int na, const uint8_t* b, int nb) {
  const int c = std::memcmp(a, b, static_cast<size_t>(std::min(na, nb)));
  if (c != 0) return c;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

constexpr int kFirstSlotBits = 10;
// Places of blocks fit in 29 bits, so the hash keeps at least 3 in a slot.
constexpr int32_t kMostValues = int32_t{1} << 24;
constexpr int32_t kFirstRoom = 1024;

}  // namespace

ValueTable::ValueTable(int32_t max_values, int32_t most_found)
    : max_values_(std::clamp(max_values, 1, kMostValues)),
      most_found_(std::max(most_found, 1)),
      // Every value could need a block of the largest size; a chunk is
      // left for the next when it has less room than one block, and a
      // table joined from two (AppendAll) has two such last chunks, and a
      // third once values are added after the join.
      max_chunks_(
          static_cast<int32_t>(int64_t{max_values_} * kMaxBlock /
                                   static_cast<int64_t>(kChunkBytes - kChunkSlack - kMaxBlock) +
                               3)),
      place_bits_(std::bit_width(static_cast<uint32_t>(max_chunks_)) + kUnitBits) {}

uint64_t ValueTable::Hash(const uint64_t* words, int n) {
  uint64_t h = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(n + 1);
  for (int k = 0; k < (n + 7) / 8; ++k) {
    h = (h ^ words[k]) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

[[gnu::hot]] ValueTable::Key::Key(const uint8_t* p, int n) {
  length = std::clamp(n, 0, kMaxLength);
  for (int k = 0; k < (length + 7) / 8; ++k) words[k] = WordOf(p, length, k);
  hash = Hash(words, length);
}

[[gnu::hot]] int32_t ValueTable::Intern(const uint64_t* words, int n, uint64_t hash) {
  // While every new value has come after the one before in byte order, a
  // value after the last cannot be here yet: it is stored without a lookup,
  // and the ids stay in byte order. Texts whose locations rise line by line
  // give their rest parts in that order.
  if (size_ == 0) return StoreNew(words, n, hash);
  if (ordered_) {
    const int order = CompareWithLast(words, n);
    if (order == 0) return size_ - 1;
    if (order > 0) return StoreNew(words, n, hash);
  }
  const int n8 = (n + 7) / 8;

  // After a renumbering, or while values came in order, the hash table is
  // built when a value is first looked up.
  if (!slots_ && !GrowSlots(SlotBitsFor(size_ + 1))) return -1;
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
  const int32_t id = StoreNew(words, n, hash);
  if (id > 0) ordered_ = false;
  return id;
}

int ValueTable::CompareWithLast(const uint64_t* words, int n) const {
  // The words hold the value's bytes as they lie in memory.
  return CompareBytes(reinterpret_cast<const uint8_t*>(words), n, Data(size_ - 1),
                      Length(size_ - 1));
}

int32_t ValueTable::StoreNew(const uint64_t* words, int n, uint64_t hash) {
  if (size_ >= max_values_ || !Reserve() || !Store(words, n)) return -1;
  if (slots_ && found_ < most_found_) {
    Insert(hash, places()[size_ - 1]);
    ++found_;
  }
  return size_ - 1;
}

int ValueTable::SlotBitsFor(int32_t count) const {
  const int64_t held = std::min(count, most_found_);
  int bits = kFirstSlotBits;
  while (held * 10 > (int64_t{1} << bits) * 7) ++bits;
  return bits;
}

bool ValueTable::Reserve() {
  if (!RoomFor(size_ + 1)) return false;
  // At most 7 slots in 10 taken.
  if (slots_ && found_ < most_found_ && int64_t{found_ + 1} * 10 > (int64_t{1} << slot_bits_) * 7) {
    if (!GrowSlots(slot_bits_ + 1)) return false;
  }
  return true;
}

bool ValueTable::AcquireWorkspace() {
  if (work_ || size_ == 0) return true;
  const int32_t room = std::min(max_values_, std::max(kFirstRoom, 2 * size_));
  if (!work_.Reserve(ReservedSize(static_cast<size_t>(room) * sizeof(RankEntry)))) return false;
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
    if (!places_.Resize(ReservedSize(static_cast<size_t>(room) * sizeof(uint32_t)))) return false;
    places_room_ = room;
  }
  if (count > work_room_) {
    // Only address space until a renumbering writes it.
    const int32_t room = std::min(max_values_, std::max(kFirstRoom, 2 * count));
    work_.Reset();
    work_room_ = 0;
    if (!work_.Reserve(ReservedSize(static_cast<size_t>(room) * sizeof(RankEntry)))) return false;
    work_room_ = room;
  }
  return true;
}

int32_t ValueTable::AppendAll(ValueTable& other, bool first_shared) {
  // With `first_shared`, the other's id 0 is this table's id 0 and is not
  // taken.
  const int32_t skip = first_shared && size_ > 0 ? 1 : 0;
  const int32_t shift = size_ - skip;
  const int32_t taken = other.size_ - skip;
  if (taken <= 0) {
    other = ValueTable(other.max_values_, other.most_found_);
    return shift;
  }
  if (size_ + taken > max_values_ ||
      static_cast<int64_t>(chunks_.size() + other.chunks_.size()) > max_chunks_ ||
      !RoomFor(size_ + taken)) {
    return -1;
  }
  // The ids stay in byte order where both tables' are and the other's
  // values all come after these.
  const bool ordered = ordered_ && other.ordered_ &&
                       (size_ == 0 || CompareBytes(Data(size_ - 1), Length(size_ - 1),
                                                   other.Data(skip), other.Length(skip)) < 0);
  // The other table's chunks join these as they are: its values keep
  // their blocks, which learn their new ids, and the values added next go
  // after its last block. The last chunk here keeps its unused end.
  const size_t chunk_shift = chunks_.size();
  for (int32_t id = skip; id < other.size_; ++id) {
    uint8_t* block = other.BlockAt(other.places()[id]);
    const uint32_t header =
        uint32_t{block[kLengthAt]} << (8 * kLengthAt) | static_cast<uint32_t>(shift + id);
    std::memcpy(block, &header, sizeof header);
    places()[shift + id] = other.places()[id] + (static_cast<uint32_t>(chunk_shift) << kUnitBits);
  }
  for (LargeBlock& chunk : other.chunks_) chunks_.push_back(std::move(chunk));
  chunk_used_ = other.chunk_used_;
  size_ += taken;
  longest_ = std::max(longest_, other.longest_);
  other = ValueTable(other.max_values_, other.most_found_);
  ordered_ = ordered;
  return shift;
}

bool ValueTable::Store(const void* words, int n) {
  const size_t bytes = BlockBytes(n);
  if (chunk_used_ + bytes > kChunkBytes - kChunkSlack) {
    if (static_cast<int64_t>(chunks_.size()) == max_chunks_) return false;
    // A table's first chunk may stay nearly empty (a short text): small
    // pages; from its second on, the table is large, and its first chunk,
    // which holds the values met first (the most frequent), takes huge
    // pages too.
    LargeBlock chunk;
    if (!chunk.Reserve(kChunkBytes, chunks_.empty() ? Pages::kSmall : Pages::kHuge)) return false;
    if (chunks_.size() == 1) chunks_[0].PreferHugePages();
    chunks_.push_back(std::move(chunk));
    chunk_used_ = 0;
  }
  uint8_t* block = chunks_.back().get() + chunk_used_;
  const uint32_t header =
      static_cast<uint32_t>(n) << (8 * kLengthAt) | static_cast<uint32_t>(size_);
  std::memcpy(block, &header, sizeof header);
  std::memcpy(block + kHeader, words, bytes - kHeader);
  places()[size_] = PlaceOf(chunks_.size() - 1, chunk_used_);
  chunk_used_ += bytes;
  ++size_;
  longest_ = std::max(longest_, n);
  return true;
}

const uint32_t* ValueTable::BeginRenumber() {
  // The hash table holds the old ids; it is built again for the next value,
  // and its memory is given back before the workspace is written.
  slots_.Reset();
  RankValues(chunks_, places(), size_, reinterpret_cast<RankEntry*>(work_.get()));
  return places();
}

void ValueTable::EndRenumber() {
  auto* e = reinterpret_cast<RankEntry*>(work_.get());
  ordered_ = true;
  // One block for each distinct value: the first of each run of equal ones.
  int32_t distinct = 0;
  for (int32_t k = 0; k < size_; ++k) {
    if (!SameValueAsBefore(e[k])) e[distinct++] = e[k];
  }
  size_ = distinct;
  // Where the values take a few chunks, they are copied in rank order into
  // fresh ones: the writers read them in id order, which then reads memory
  // in order. Without the memory for it, and for many chunks, they stay
  // where they are.
  if (!chunks_.empty() && chunks_.size() <= kCopiedChunks) {
    Chunks fresh;
    size_t used = kChunkBytes;
    int32_t rank = 0;
    for (; rank < size_; ++rank) {
      constexpr int32_t kAhead = 16;
      if (rank + kAhead < size_) __builtin_prefetch(BlockAt(RankedPlace(e[rank + kAhead])));
      const uint8_t* from = BlockAt(RankedPlace(e[rank]));
      const size_t bytes = BlockBytes(from[kLengthAt]);
      if (used + bytes > kChunkBytes - kChunkSlack) {
        LargeBlock chunk;
        if (!chunk.Reserve(kChunkBytes, chunks_.size() > 1 ? Pages::kHuge : Pages::kSmall)) break;
        fresh.push_back(std::move(chunk));
        used = 0;
      }
      uint8_t* to = fresh.back().get() + used;
      std::memcpy(to, from, bytes);
      const uint32_t header =
          uint32_t{from[kLengthAt]} << (8 * kLengthAt) | static_cast<uint32_t>(rank);
      std::memcpy(to, &header, sizeof header);
      places()[rank] = PlaceOf(fresh.size() - 1, used);
      used += bytes;
    }
    if (rank == size_) {
      chunks_ = std::move(fresh);
      chunk_used_ = used;
      return;
    }
  }
  for (int32_t rank = 0; rank < size_; ++rank) places()[rank] = RankedPlace(e[rank]);
  // The blocks still hold their old ids; the hash table is built again,
  // with their new ids, when the next value arrives. The workspace stays,
  // for the record list's counting.
}

size_t ValueTable::MemoryBytes() const {
  size_t values = chunks_.empty() ? 0 : (chunks_.size() - 1) * kChunkBytes + chunk_used_;
  size_t slots = slots_ ? (size_t{1} << slot_bits_) * sizeof(uint32_t) : 0;
  return values + static_cast<size_t>(size_) * sizeof(uint32_t) + slots;
}

}  // namespace kavinta
