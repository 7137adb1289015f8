#include "records/record_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace kavinta {
namespace {

/// Where the rest part of p[0..n) begins: its first byte at or below the
/// space, or n.
int SplitPoint(const uint8_t* p, int n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t v;
    std::memcpy(&v, p + k, 8);
    // Flags the bytes below 0x21; a borrow may flag a byte above the first
    // one flagged, never below it.
    const uint64_t low = (v - kOnes * 0x21) & ~v & kHighs;
    if (low != 0) return k + std::countr_zero(low) / 8;
  }
  while (k < n && p[k] > ' ') ++k;
  return k;
}

/// a[0..n) == b[0..n), for the short rests of records: whole words while
/// they last, without a call.
bool SameBytes(const uint8_t* a, const uint8_t* b, int n) {
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t va, vb;
    std::memcpy(&va, a + k, 8);
    std::memcpy(&vb, b + k, 8);
    if (va != vb) return false;
  }
  for (; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

}  // namespace

RecordList::RecordList(int32_t capacity)
    : words_(capacity), rests_(capacity + 2), capacity_(capacity), limit_(capacity) {}

bool RecordList::Append(const uint8_t* p, int n) {
  n = std::clamp(n, 0, kMaxRecord);
  const int split = SplitPoint(p, n);
  return Append(p, n, split, ValueTable::Key(p, split), nullptr);
}

[[gnu::hot]] int RecordList::Append(RecordBatch& batch) {
  // First the keys of the word and rest parts, then the fetching of their
  // slots, then of the blocks those slots point to, and only then the
  // lookups one by one, in order. A rest part like the one before it is
  // neither looked up nor fetched.
  const int count = batch.size();
  int length[RecordBatch::kRecords];
  int split[RecordBatch::kRecords];
  ValueTable::Key word[RecordBatch::kRecords];
  ValueTable::Key rest[RecordBatch::kRecords];
  bool new_rest[RecordBatch::kRecords];
  for (int k = 0; k < count; ++k) {
    const uint8_t* p = batch.bytes(k);
    length[k] = std::clamp(batch.length(k), 0, kMaxRecord);
    split[k] = SplitPoint(p, length[k]);
    word[k] = ValueTable::Key(p, split[k]);
    const int rest_len = length[k] - split[k];
    const uint8_t* before = k == 0 ? last_rest_ : batch.bytes(k - 1) + split[k - 1];
    const int before_len = k == 0 ? last_rest_len_ : length[k - 1] - split[k - 1];
    new_rest[k] =
        rest_len > 0 && (rest_len != before_len || !SameBytes(p + split[k], before, rest_len));
    if (new_rest[k]) rest[k] = ValueTable::Key(p + split[k], rest_len);
    if (count > 1) {
      words_.PrefetchSlot(word[k].hash);
      if (new_rest[k]) rests_.PrefetchSlot(rest[k].hash);
    }
  }
  if (count > 1) {
    for (int k = 0; k < count; ++k) {
      words_.PrefetchBlock(word[k].hash);
      if (new_rest[k]) rests_.PrefetchBlock(rest[k].hash);
    }
  }
  int stored = 0;
  while (stored < count && Append(batch.bytes(stored), length[stored], split[stored], word[stored],
                                  new_rest[stored] ? &rest[stored] : nullptr)) {
    ++stored;
  }
  batch.clear();
  return stored;
}

[[gnu::hot]] bool RecordList::Append(const uint8_t* p, int n, int split,
                                     const ValueTable::Key& word_key,
                                     const ValueTable::Key* rest_key) {
  if (out_of_memory_) return false;
  if (full()) {
    refused_ = true;
    return false;
  }
  if (size_ == key_room_ && !RoomForKeys(size_ + 1)) return Refuse();
  const int32_t word = words_.Intern(word_key);
  if (word < 0) return Refuse();
  if (split == n && !wide_) {
    NarrowKeys()[size_++] = static_cast<uint32_t>(word);
    return true;
  }
  if (!wide_ && !Widen()) return Refuse();
  const int rest_len = n - split;
  if (rest_len != last_rest_len_ || !SameBytes(p + split, last_rest_, rest_len)) {
    const int32_t rest =
        rest_key != nullptr ? rests_.Intern(*rest_key) : rests_.Intern(p + split, rest_len);
    if (rest < 0) return Refuse();
    std::memcpy(last_rest_, p + split, static_cast<size_t>(rest_len));
    last_rest_len_ = rest_len;
    last_rest_id_ = static_cast<uint32_t>(rest);
  }
  WideKeys()[size_++] = uint64_t{static_cast<uint32_t>(word)} << 32 | last_rest_id_;
  return true;
}

bool RecordList::RoomForKeys(int32_t count) {
  if (count <= key_room_) return true;
  // Doubling: the keys move a few times at most, on POSIX without a copy.
  constexpr int32_t kFirstKeys = 1 << 16;
  const int32_t room = std::min(capacity_, std::max({count, kFirstKeys, 2 * key_room_}));
  if (!keys_.Resize(ReservedSize(static_cast<size_t>(room) * key_bytes()))) return false;
  if (wide_) {
    // What the spare block holds matters only within a sort.
    spare_.Reset();
    if (!spare_.Reserve(ReservedSize(static_cast<size_t>(room) * sizeof(uint32_t)),
                        room > kFirstKeys ? Pages::kHuge : Pages::kSmall)) {
      return false;
    }
  }
  key_room_ = static_cast<int32_t>(std::min<size_t>(capacity_, keys_.size() / key_bytes()));
  return true;
}

bool RecordList::Widen() {
  // The empty rest is the table's first value, id 0, and stays first in
  // byte order.
  if (rests_.Intern(nullptr, 0) != 0) return false;
  const int32_t room = std::max(key_room_, 1);
  if (!keys_.Resize(ReservedSize(static_cast<size_t>(room) * sizeof(uint64_t)))) return false;
  // In place, from the last key down: the wide key k takes the place of
  // the narrow keys 2k and 2k + 1, none of them still to be read.
  const uint32_t* from = NarrowKeys();
  uint64_t* to = reinterpret_cast<uint64_t*>(keys_.get());
  for (int32_t k = size_ - 1; k >= 0; --k) to[k] = uint64_t{from[k]} << 32;
  wide_ = true;
  key_room_ = 0;
  return RoomForKeys(room);
}

int RecordList::Get(int32_t i, uint8_t* out) const {
  const Bytes word = WordPart(i);
  const Bytes rest = RestPart(i);
  std::memcpy(out, word.data, static_cast<size_t>(word.size));
  if (rest.size > 0) std::memcpy(out + word.size, rest.data, static_cast<size_t>(rest.size));
  return word.size + rest.size;
}

void RecordList::Get(int32_t i, ByteString& out) const { out.set_size(Get(i, out.data())); }

std::string RecordList::ToString(int32_t i) const {
  uint8_t buf[kMaxRecord];
  int n = Get(i, buf);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

int32_t RecordList::RunLength(int32_t i) const {
  int32_t k = i;
  if (wide_) {
    const uint64_t* keys = WideKeys();
    while (k < size_ && keys[k] == keys[i - 1]) ++k;
  } else {
    const uint32_t* keys = NarrowKeys();
    while (k < size_ && keys[k] == keys[i - 1]) ++k;
  }
  return k - i + 1;
}

size_t RecordList::MemoryBytes() const {
  return static_cast<size_t>(size_) * (wide_ ? sizeof(uint64_t) : sizeof(uint32_t)) +
         words_.MemoryBytes() + rests_.MemoryBytes();
}

}  // namespace kavinta
