// The record list: every word occurrence a reader accepts, as a byte string
// of at most 120 bytes, appended in input order and sorted in place between
// reading and writing.
//
// Layout: a text repeats its words, so the list does not keep the records'
// bytes one by one. Each record is split where its first byte at or below
// the space (0x20) stands: its word part is the bytes before, its rest part
// the bytes from there on (empty for a record without such a byte). Every
// distinct word part and every distinct rest part is stored in a value
// table of its own, once (or a few times: a very large vocabulary, a list
// joined from two; the sort's renumbering makes them one), and the record
// keeps only their ids: 4 bytes while no
// record has a rest (the frequency program's words), 8 (word id, rest id)
// from the first rest on (the index program's "word location"). Splitting
// there keeps the order: a word part holds only bytes above the space, so a
// word part that is a proper prefix of another is followed by a lower byte
// or by nothing, and the records compare as their (word, rest) pairs do,
// word first, each part in unsigned byte order.
//
// Sorting first renumbers the values of each table so that ids follow byte
// order; records then compare exactly as their keys do, and equal records
// have equal keys, and the sort (partition_sort.h, counted_sort.h) runs on
// the keys, never on record bytes. The keys grow with the records, the
// tables with the distinct values: the address space asked for stays close
// to what is used. Every block the sort needs is taken while reading, so a
// list that cannot get its memory refuses the record and says it is out of
// memory, and the sort needs no memory of its own but its stack of pending
// ranges.
//
// The list's jobs lie in files of their own: storing records here
// (record_list.cc), joining a list read apart (record_join.cc), and
// renumbering and sorting (record_sort.cc).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/large_memory.h"
#include "records/sort_progress.h"
#include "records/value_table.h"
#include "words/byte_string.h"

namespace kavinta {

/// Records gathered to be appended together (RecordList::Append): each is
/// written in place by its maker, in room for a whole encoded token.
class RecordBatch {
 public:
  static constexpr int kRecords = 32;
  /// Room for the next record: 255 bytes, of which the first 120 are kept.
  uint8_t* Next() { return bytes_[count_]; }
  /// Takes the n bytes written at Next() as the next record.
  void Add(int n) { length_[count_++] = n; }
  int size() const { return count_; }
  const uint8_t* bytes(int k) const { return bytes_[k]; }
  int length(int k) const { return length_[k]; }
  void clear() { count_ = 0; }

 private:
  int count_ = 0;
  int length_[kRecords];
  uint8_t bytes_[kRecords][ByteString::kMax];
};

/// Fills whole cache lines of its own, as the lists of two parts are
/// written on two threads at once (see LineSink).
class alignas(64) RecordList {
 public:
  static constexpr int32_t kCapacity = 5'000'000;
  static constexpr int kMaxRecord = 120;
  static_assert(kMaxRecord <= ValueTable::kMaxLength, "a record's parts fit in a value");
  static_assert(kMaxRecord <= ByteString::kMax);
  /// The number of distinct word parts from which batches pay.
  static constexpr int32_t kOverlapFrom = 1 << 17;

  /// Tests may pass a smaller capacity.
  explicit RecordList(int32_t capacity = kCapacity);

  int32_t size() const { return size_; }
  /// The records the list may hold: those it was made for, or fewer while
  /// a limit is set (LimitTo).
  int32_t capacity() const { return limit_; }
  bool full() const { return size_ >= limit_; }
  /// Lets the list hold at most `records` records from now on (no more
  /// than it was made for) and forgets a record refused before: the
  /// volumes of an edition read into one list, each up to a capacity of its
  /// own.
  void LimitTo(int32_t records) {
    limit_ = std::min(records, capacity_);
    refused_ = false;
  }
  /// Lets the list hold all it was made for again, and forgets a record
  /// refused before.
  void RemoveLimit() { LimitTo(capacity_); }
  /// A record was refused because the list was full.
  bool refused() const { return refused_; }
  /// The memory for the records could not be had: the record that asked
  /// for it and every later one are refused.
  bool out_of_memory() const { return out_of_memory_; }

  /// Stores the first 120 bytes of p[0..n) as the next record. Returns false,
  /// and stores nothing, when the list is full or out of memory.
  bool Append(const uint8_t* p, int n);
  bool Append(std::string_view s) {
    return Append(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
  }
  /// Appends the batch's records in order, as Append one by one would, and
  /// empties the batch. Returns how many were stored: all of them, or those
  /// before the first that was refused.
  int Append(RecordBatch& batch);
  /// How many records a batch should gather before it is appended. Finding
  /// a part in a large table is mostly waiting for memory, and the lookups
  /// of a batch overlap; tables that stay in the caches are quicker one
  /// record at a time, as each lookup then overlaps the making of the next
  /// record.
  int batch_size() const {
    return words_.size() < kOverlapFrom && rests_.size() < kOverlapFrom ? 1 : RecordBatch::kRecords;
  }

  /// Counts the list as out of memory: a part of its records, read apart,
  /// could not be had.
  void MarkOutOfMemory() { Refuse(); }
  /// Counts the list as having refused a record: a part of its records,
  /// read apart, was cut where this list would have been full.
  void MarkRefused() { refused_ = true; }

  /// Appends the records of `other` after these, in order, and leaves
  /// `other` empty; both must have room together (size() + other.size()
  /// <= capacity()). A part both lists held has two ids until the next
  /// sort, which orders the list as if every record had been appended
  /// here. False when out of memory. `take_pages`: the other list's key
  /// pages move into this list's block where the system can, uncopied; a
  /// list that will be joined again copies them instead, as a block that
  /// took pages cannot always grow in place and would be copied whole at
  /// each join, unless the first join makes the room for every later one:
  /// `joined_after`, the records of the lists still to be joined.
  bool AppendList(RecordList& other, bool take_pages = true, int32_t joined_after = 0);

  /// Copies record i (1-based, 1..size()) into out, which has room for 120 bytes;
  /// returns its length.
  int Get(int32_t i, uint8_t* out) const;
  /// Record i into a byte string (for the writers, which decode in place).
  void Get(int32_t i, ByteString& out) const;
  /// Record i as a std::string (tests and tools).
  std::string ToString(int32_t i) const;

  /// Bytes that stay valid while the list lives.
  struct Bytes {
    const uint8_t* data;
    int size;
  };
  /// The two parts of record i (see the layout above): the bytes before its
  /// first byte at or below the space, and the bytes from there on.
  Bytes WordPart(int32_t i) const {
    const int32_t word = static_cast<int32_t>(WordId(i));
    return {words_.Data(word), words_.Length(word)};
  }
  Bytes RestPart(int32_t i) const {
    if (!wide_) return {nullptr, 0};
    const int32_t rest = static_cast<int32_t>(RestId(i));
    return {rests_.Data(rest), rests_.Length(rest)};
  }
  /// Every record's word id (high half) and rest id (low half), from
  /// record 1 on, while no record is appended: what WordId and RestId read,
  /// for a walk that reads nothing else of the list. Null for a list whose
  /// records have no rest parts.
  const uint64_t* WideIds() const { return wide_ ? WideKeys() : nullptr; }
  /// Equal for two records exactly when their word parts are equal.
  uint32_t WordId(int32_t i) const { return wide_ ? WideKeys()[i - 1] >> 32 : NarrowKeys()[i - 1]; }
  /// Equal for two records exactly when their rest parts are equal; 0 for
  /// an empty rest.
  uint32_t RestId(int32_t i) const { return wide_ ? static_cast<uint32_t>(WideKeys()[i - 1]) : 0; }
  /// Starts fetching the parts of record i (1..size()), for a read soon after.
  [[gnu::always_inline]] void Prefetch(int32_t i) const {
    words_.Prefetch(static_cast<int32_t>(WordId(i)));
    if (wide_) rests_.Prefetch(static_cast<int32_t>(RestId(i)));
  }
  /// Starts fetching where the parts of record i lie, for a Prefetch of
  /// it soon after: records far ahead take this first, as the parts of a
  /// sorted list's records lie anywhere.
  [[gnu::always_inline]] void PrefetchPlaces(int32_t i) const {
    words_.PrefetchPlace(static_cast<int32_t>(WordId(i)));
    if (wide_) rests_.PrefetchPlace(static_cast<int32_t>(RestId(i)));
  }
  /// The same for its key alone (what WordId and RestId read).
  [[gnu::always_inline]] void PrefetchKey(int32_t i) const {
    __builtin_prefetch(keys_.get() + (static_cast<size_t>(i) - 1) * key_bytes());
  }
  /// The same for its word part alone.
  [[gnu::always_inline]] void PrefetchWord(int32_t i) const {
    words_.Prefetch(static_cast<int32_t>(WordId(i)));
  }
  /// How many distinct rest parts the list has met; after a sort, rest ids
  /// run from 0 to this, in the byte order of the rest parts.
  int32_t rest_count() const { return wide_ ? rests_.size() : 1; }
  /// The rest part of id `id` (0 <= id < rest_count()).
  Bytes Rest(uint32_t id) const {
    if (!wide_) return {nullptr, 0};
    return {rests_.Data(static_cast<int32_t>(id)), rests_.Length(static_cast<int32_t>(id))};
  }
  /// How many distinct word parts the list has met, and the word part of
  /// id `id` (0 <= id < word_count()).
  int32_t word_count() const { return words_.size(); }
  Bytes Word(uint32_t id) const {
    return {words_.Data(static_cast<int32_t>(id)), words_.Length(static_cast<int32_t>(id))};
  }
  /// The length of the longest word part, and of the longest rest part
  /// (0 for none), without a look at each.
  int longest_word() const { return words_.longest(); }
  int longest_rest() const { return wide_ ? rests_.longest() : 0; }
  /// Renumbers the word and rest parts into their byte order, as a sort
  /// does, while the records stay where they are: ids then rank the parts
  /// (equal parts have equal ids, also those two joined lists held).
  void OrderIds();
  /// Gives the memory of the records back to the system: the list keeps
  /// only its size, its capacity and whether it refused a record or ran out
  /// of memory; no record can be read from it any more.
  void GiveBackRecords();

  /// How many records from i on (i included) equal record i; for a sorted
  /// list, the run of equal records that starts at i.
  int32_t RunLength(int32_t i) const;

  /// Sorts positions lo..hi (1-based, inclusive) into ascending byte order
  /// by partition steps, each told to `progress` (PartitionSort). The whole
  /// list is sorted by counting instead (CountedSort) where `progress` is
  /// null or takes shares for its size, and the memory for it is at hand.
  void Sort(int32_t lo, int32_t hi, SortProgress* progress);

  /// Bytes held by the list (keys and value tables), for the benchmarks.
  size_t MemoryBytes() const;

 private:
  uint32_t* NarrowKeys() const { return reinterpret_cast<uint32_t*>(keys_.get()); }
  uint64_t* WideKeys() const { return reinterpret_cast<uint64_t*>(keys_.get()); }
  /// Append with the record split and its word part made ready, and its
  /// rest part too unless null.
  bool Append(const uint8_t* p, int n, int split, const ValueTable::Key& word,
              const ValueTable::Key* rest);
  size_t key_bytes() const { return wide_ ? sizeof(uint64_t) : sizeof(uint32_t); }
  /// Makes room for at least `count` keys (at most the capacity), and for
  /// the sort's spare numbers with 8-byte keys; false without the memory.
  bool RoomForKeys(int32_t count);
  /// From 4-byte to 8-byte keys, at the first record with a rest part.
  bool Widen();
  /// Renumbers the values of both tables into byte order and the keys with them.
  void Renumber();
  /// Whether the whole list can be sorted by counting: the tables'
  /// workspaces (the word table's alone when sorting `by_word_only`) and,
  /// for 8-byte keys, the spare numbers are at hand.
  bool CanCount(bool by_word_only);
  bool Refuse() {
    out_of_memory_ = true;
    return false;
  }

  ValueTable words_;
  ValueTable rests_;  // the empty rest is id 0; room for another list's too
  LargeBlock keys_;   // grows with the records
  int32_t key_room_ = 0;
  LargeBlock spare_;  // 4 bytes a record, for the sort of 8-byte keys
  bool wide_ = false;
  // The rest part of the last record and its id: the records of one line
  // of the index program share it.
  uint8_t last_rest_[kMaxRecord];
  int last_rest_len_ = -1;  // none
  uint32_t last_rest_id_ = 0;
  int32_t size_ = 0;
  int32_t capacity_;
  int32_t limit_;  // at most capacity_
  bool refused_ = false;
  bool out_of_memory_ = false;
};

}  // namespace kavinta
