// The value table: distinct byte strings of at most 120 bytes, each stored
// once and known by a small id, for the record list.
//
// Design: a text of five million words holds a few hundred thousand distinct
// ones, so the record list keeps one id per record and each distinct value
// here. Values lie in blocks within 2 MiB chunks (value_blocks.h); finding a
// value compares whole 8-byte words. Chunks never move, so a value's bytes
// stay where they are while the table lives. An open-addressing hash table
// (linear probing) holds 4-byte slots of a block's place and some bits of
// the value's hash, so that finding a value reads its slot and its block and
// nothing else. Ids are handed out in order of arrival; renumbering gives them
// the byte order of their values instead (value_sort.h), so that comparing
// two ids compares their values. Values that arrive in byte order, as the
// locations of a text do line by line, need neither: while each new value
// comes after the last, it is stored without a lookup, the ids stay in byte
// order, and the hash table is built only when a value first comes out of
// order. Every block of memory the table uses is taken while values
// are added, including the workspace Renumber needs: a value that finds no
// memory is refused, and Renumber itself never fails.
//
// Finding is bounded: once the hash table holds kMostFound values it stops
// growing, and a value it does not hold is stored again as a new id (as are
// the values another table hands over in AppendAll). A value may then have
// several ids until the next renumbering, which gives equal values the same
// new id; after it, ids are equal exactly for equal values again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/large_memory.h"
#include "records/value_blocks.h"

namespace kavinta {

class ValueTable {
 public:
  static constexpr int kMaxLength = value_blocks::kMaxLength;

  /// Values the hash table holds at most (8 MiB of slots); later new values
  /// are stored without it.
  static constexpr int32_t kMostFound = 1'400'000;

  /// A table for at most `max_values` values (up to 2^24); takes no memory
  /// until the first value. Tests may pass a smaller `most_found`.
  explicit ValueTable(int32_t max_values, int32_t most_found = kMostFound);
  ValueTable(ValueTable&&) = default;
  ValueTable& operator=(ValueTable&&) = default;

  /// The id of p[0..n) (n <= 120), added as the next id when not found; -1
  /// when the memory for a new value could not be had (nothing is added
  /// then).
  int32_t Intern(const uint8_t* p, int n) { return Intern(Key(p, n)); }

  /// A value made ready for a lookup: its bytes as 8-byte words, zeros past
  /// the end, and its hash.
  struct Key {
    Key() = default;
    Key(const uint8_t* p, int n);
    uint64_t words[(kMaxLength + 7) / 8];
    int length;
    uint64_t hash;
  };
  int32_t Intern(const Key& key) { return Intern(key.words, key.length, key.hash); }
  /// The same for a value of n bytes held in `words`, zeros past its end,
  /// whose Hash is `hash`.
  int32_t Intern(const uint64_t* words, int n, uint64_t hash);
  static uint64_t Hash(const uint64_t* words, int n);

  /// Finding a value in steps, so that the lookups of several values
  /// overlap where the table is too large to stay in the caches: its key,
  /// then the fetching of its slot, then of the block that slot holds;
  /// Intern with the key then finds what was fetched.
  [[gnu::always_inline]] void PrefetchSlot(uint64_t hash) const {
    if (slots_) __builtin_prefetch(slots() + Home(hash));
  }
  [[gnu::always_inline]] void PrefetchBlock(uint64_t hash) const {
    if (!slots_) return;
    const uint32_t slot = slots()[Home(hash)];
    const uint32_t place_mask = (1u << place_bits_) - 1;
    if (slot != 0 && ((slot ^ static_cast<uint32_t>(hash)) & ~place_mask) == 0) {
      __builtin_prefetch(BlockAt((slot & place_mask) - 1));
    }
  }

  /// The number of ids; after a renumbering, of distinct values.
  int32_t size() const { return size_; }
  /// The bytes of value `id` (0 <= id < size()); they stay valid while the
  /// table lives.
  const uint8_t* Data(int32_t id) const { return Block(id) + value_blocks::kHeader; }
  int Length(int32_t id) const { return Block(id)[value_blocks::kLengthAt]; }
  /// The length of the longest value (0 without one).
  int longest() const { return longest_; }
  /// Starts fetching value `id` for a read soon after. Inlined always: a
  /// call of a function that only prefetches counts as a call without effect.
  [[gnu::always_inline]] void Prefetch(int32_t id) const { __builtin_prefetch(Block(id)); }
  /// Starts fetching where value `id` lies, for a Prefetch soon after: a
  /// Prefetch reads it.
  [[gnu::always_inline]] void PrefetchPlace(int32_t id) const { __builtin_prefetch(places() + id); }

  /// Takes every value of `other` after these, without looking them up,
  /// and leaves `other` empty: value `id` of `other` becomes id
  /// `shift + id`, where `shift` is what this returns (size() before), or
  /// -1, and nothing taken, when out of memory. The values keep their
  /// blocks. A value both tables held has two ids until the next
  /// renumbering. The ids stay in byte order where both tables' were and
  /// the other's values all come after these.
  ///
  /// With `first_shared`, both tables' id 0 hold the same value (a record
  /// list's empty rest): the other's stays id 0, its later ids become
  /// `shift + id`, and `shift` is size() - 1.
  int32_t AppendAll(ValueTable& other, bool first_shared = false);

  /// True when id order is byte order of the values (unsigned bytes, a
  /// proper prefix first): while every new value has come after the last
  /// one, and after Renumber until a new value comes before the last.
  bool ordered() const { return ordered_; }

  /// Renumbering in two steps. Begin sorts the values and returns, for each
  /// old id, its new id (the rank of its value among the distinct values);
  /// the caller relabels what holds ids; End then moves the values to their
  /// new ids, one block for each distinct value. Between the two, only Data
  /// and Length of old ids may be called.
  const uint32_t* BeginRenumber();
  void EndRenumber();

  /// Room for 3 x size() 4-byte numbers that the caller may use as it
  /// likes between renumberings; taken with the values, so it is there
  /// until ReleaseWorkspace (and after AcquireWorkspace).
  static constexpr int kScratchPerValue = 3;
  uint32_t* Scratch() const { return reinterpret_cast<uint32_t*>(work_.get()); }
  /// Gives the workspace back while the ids are in order; the next new
  /// value takes it again, or AcquireWorkspace.
  void ReleaseWorkspace() {
    if (!ordered_) return;
    work_.Reset();
    work_room_ = 0;
  }
  /// Takes the workspace again if it was given back; false when the system
  /// refuses it.
  bool AcquireWorkspace();

  /// Bytes of memory in use (values, ids, hash table), for the benchmarks.
  size_t MemoryBytes() const;

 private:
  // Values of at most this many chunks are copied in rank order when
  // renumbered.
  static constexpr int32_t kCopiedChunks = 8;

  uint32_t Home(uint64_t hash) const { return static_cast<uint32_t>(hash >> (64 - slot_bits_)); }
  uint8_t* BlockAt(uint32_t place) const { return value_blocks::BlockAt(chunks_, place); }
  const uint8_t* Block(int32_t id) const { return BlockAt(places()[id]); }
  uint32_t* places() const { return reinterpret_cast<uint32_t*>(places_.get()); }
  uint32_t* slots() const { return reinterpret_cast<uint32_t*>(slots_.get()); }

  /// Stores the value of n bytes held in `words` (zero-padded) as the next
  /// id; false without memory.
  bool Store(const void* words, int n);
  /// Store, with room made first and the value put in the hash table where
  /// there is one: its id, or -1.
  int32_t StoreNew(const uint64_t* words, int n, uint64_t hash);
  /// The byte order of the value in `words` against the last id's value:
  /// negative, zero or positive.
  int CompareWithLast(const uint64_t* words, int n) const;
  /// Bits of a hash table for `count` values (of which it holds at most
  /// most_found_).
  int SlotBitsFor(int32_t count) const;
  /// Makes room for one more value in every block: places, hash table and
  /// the renumbering workspace.
  bool Reserve();
  /// Makes room for `count` values in the places and the workspace.
  bool RoomFor(int32_t count);
  bool GrowSlots(int bits);
  void Insert(uint64_t hash, uint32_t place);

  int32_t max_values_;
  int32_t most_found_;
  int32_t max_chunks_;
  int place_bits_;  // slot = hash bits above place_bits_ | (place + 1)
  int32_t size_ = 0;
  int32_t found_ = 0;  // values in the hash table
  int longest_ = 0;    // the longest value's length
  bool ordered_ = true;

  // Chunks of value blocks, and where the next block goes.
  value_blocks::Chunks chunks_;
  size_t chunk_used_ = value_blocks::kChunkBytes;  // in the last chunk

  LargeBlock places_;  // uint32 per id: where its block is
  int32_t places_room_ = 0;
  LargeBlock slots_;  // the hash table; empty until a value is looked up (after Renumber too)
  int slot_bits_ = 0;
  LargeBlock work_;  // 12 bytes per value, for the renumbering and Scratch
  int32_t work_room_ = 0;
};

}  // namespace kavinta
