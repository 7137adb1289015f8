// Joining two record lists: the records of a text's second part, read apart
// from its first on a second thread, follow the first part's records.
#include <algorithm>

#include "records/record_list.h"

namespace kavinta {
namespace {

/// Keys from[0..n) to to[0..n), each plus `shift`, where `to` lies at or
/// below `from`: in order, each key read before its place is written.
template <class Key>
void ShiftDown(const Key* from, int32_t n, Key* to, Key shift) {
  for (int32_t k = 0; k < n; ++k) to[k] = from[k] + shift;
}

/// The same for wide keys, whose rest id 0 (the empty rest) stays 0.
void ShiftDownWide(const uint64_t* from, int32_t n, uint64_t* to, uint64_t shift) {
  const uint64_t word_shift = shift & ~uint64_t{0xFFFFFFFF};
  for (int32_t k = 0; k < n; ++k) {
    const uint64_t key = from[k];
    to[k] = key + (static_cast<uint32_t>(key) == 0 ? word_shift : shift);
  }
}

}  // namespace

bool RecordList::AppendList(RecordList& other, bool take_pages, int32_t joined_after) {
  if (out_of_memory()) return false;
  const int32_t n = other.size_;
  if (n == 0) return true;
  if (size_ + n > capacity_) return Refuse();
  if (other.wide_ && !wide_) {
    if (size_ == key_room_ && !RoomForKeys(size_ + 1)) return Refuse();
    if (!Widen()) return Refuse();
  }
  // Room for both lists' keys (and those of the lists joined after), and
  // for the other's pages to be taken past them; nothing is changed yet
  // where it cannot be had. A block with the room already keeps it.
  const size_t key_size = key_bytes();
  const size_t at = static_cast<size_t>(size_) * key_size;
  const size_t bytes = static_cast<size_t>(n) * key_size;
  const size_t room =
      ReservedSize(at + bytes + static_cast<size_t>(std::max(joined_after, 0)) * key_size) +
      LargeBlock::kTakeRoom;
  if (keys_.size() < room && !keys_.Resize(room)) return Refuse();
  if (wide_) {
    spare_.Reset();
    if (!spare_.Reserve(ReservedSize(static_cast<size_t>(size_ + n) * sizeof(uint32_t)))) {
      return Refuse();
    }
  }
  key_room_ = std::max(key_room_, size_ + n);
  // The other list's values follow these, under ids shifted by the number
  // of values here; a value both lists held has two ids until the sort's
  // renumbering gives it one. The empty rest, both tables' first value,
  // keeps its id 0, so that rests arriving in byte order, as a text's
  // locations do, stay in order across the join.
  const int32_t word_shift = words_.AppendAll(other.words_);
  if (word_shift < 0) return Refuse();
  int32_t rest_shift = 0;
  if (other.wide_) {
    rest_shift = rests_.AppendAll(other.rests_, /*first_shared=*/true);
    if (rest_shift < 0) return Refuse();
  }
  // Where the system can, the other list's key pages move into this block
  // just past these keys, uncopied; each key then moves down into its place
  // with its ids shifted, and the pages left past the last one go back.
  // Pages written for the first time cost more than the copy: this way the
  // keys take almost none. Otherwise the keys are copied.
  const uint8_t* from = nullptr;
  if (take_pages && wide_ == other.wide_) from = keys_.TakePages(other.keys_, bytes, at);
  const bool moved = from != nullptr;
  if (!moved) from = other.keys_.get();
  if (wide_) {
    const uint64_t shift =
        uint64_t{static_cast<uint32_t>(word_shift)} << 32 | static_cast<uint32_t>(rest_shift);
    if (other.wide_) {
      ShiftDownWide(reinterpret_cast<const uint64_t*>(from), n, WideKeys() + size_, shift);
    } else {
      // The other list's records have no rest parts: its keys widen here.
      const auto* narrow = reinterpret_cast<const uint32_t*>(from);
      for (int32_t k = 0; k < n; ++k) WideKeys()[size_ + k] = (uint64_t{narrow[k]} << 32) + shift;
    }
  } else {
    ShiftDown(reinterpret_cast<const uint32_t*>(from), n, NarrowKeys() + size_,
              static_cast<uint32_t>(word_shift));
  }
  if (moved) keys_.Forget(at + bytes, static_cast<size_t>(from - keys_.get()) - at);
  size_ += n;
  other = RecordList(other.capacity_);
  last_rest_len_ = -1;  // the last record's rest is the other list's
  return true;
}

}  // namespace kavinta
