#include "words/record_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "words/two_threads.h"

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

// One partition step: I := left, J := right, X := a copy of the middle
// record; repeat { while rec[I] < X: I++; while X < rec[J]: J--; if I <= J:
// exchange them, I++, J-- } until I > J.
//
// That loop exchanges, in order, the k-th record from the left that does not
// come before X with the k-th record from the right that X does not come
// before, as long as those two have not crossed. While the scanned ends are
// far apart, the records to exchange are found a block at a time from each
// end, by comparisons whose results are counted rather than branched on
// (branches that follow the data are mostly mispredicted), and exchanged in
// the same pairs. The plain loop then goes on from the last exchange, which
// is exactly where it would have stood itself.
template <class Key>
void Partition(Key* keys, int32_t left, int32_t right, int32_t& i_out, int32_t& j_out) {
  constexpr int kBlock = 64;
  auto at = [keys](int32_t k) -> Key& { return keys[k - 1]; };
  const Key x = at((left + right) / 2);
  int32_t i = left;
  int32_t j = right;

  if (right - left + 1 >= 2 * kBlock) {
    // Offsets of the records to exchange within the current left block
    // (from base_l up) and right block (from base_r down); `taken` of each
    // have been exchanged.
    uint8_t off_l[kBlock];
    uint8_t off_r[kBlock];
    int count_l = 0, count_r = 0, taken_l = 0, taken_r = 0;
    int32_t next_l = left, next_r = right;  // the first unscanned position of each end
    int32_t base_l = 0, base_r = 0;
    for (;;) {
      if (taken_l == count_l) {
        if (next_l + kBlock - 1 > next_r) break;  // would reach the right end's blocks
        base_l = next_l;
        count_l = taken_l = 0;
        const Key* block = &at(base_l);
        for (int k = 0; k < kBlock; ++k) {
          off_l[count_l] = static_cast<uint8_t>(k);
          count_l += !(block[k] < x);
        }
        next_l += kBlock;
      }
      if (taken_r == count_r) {
        if (next_r - kBlock + 1 < next_l) break;
        base_r = next_r;
        count_r = taken_r = 0;
        const Key* block = &at(base_r);
        for (int k = 0; k < kBlock; ++k) {
          off_r[count_r] = static_cast<uint8_t>(k);
          count_r += !(x < block[-k]);
        }
        next_r -= kBlock;
      }
      const int pairs = std::min(count_l - taken_l, count_r - taken_r);
      for (int k = 0; k < pairs; ++k, ++taken_l, ++taken_r) {
        const int32_t p = base_l + off_l[taken_l];
        const int32_t q = base_r - off_r[taken_r];
        std::swap(at(p), at(q));
        i = p + 1;
        j = q - 1;
      }
    }
  }

  while (i <= j) {
    while (at(i) < x) ++i;
    while (x < at(j)) --j;
    if (i <= j) {
      std::swap(at(i), at(j));
      ++i;
      --j;
    }
  }
  i_out = i;
  j_out = j;
}

template <class Key>
void SortKeys(Key* keys, int32_t lo, int32_t hi, SortProgress* progress) {
  // Pending right parts, last in first out: a partition step whose left part
  // is being sorted, its progress cell at `first`, then the range first..last.
  struct Task {
    int32_t first;
    int32_t last;
  };
  std::vector<Task> pending;
  pending.reserve(64);
  int32_t left = lo;
  int32_t right = hi;
  for (;;) {
    int32_t i;
    int32_t j;
    Partition(keys, left, right, i, j);
    if (left < j) {
      pending.push_back({i, right});
      right = j;
      continue;
    }
    // No left part: this step's cell is due now, and so is every pending
    // cell whose right part turns out empty.
    for (;;) {
      if (progress != nullptr) progress->Cell(i);
      if (i < right) break;
      if (pending.empty()) return;
      i = pending.back().first;
      right = pending.back().last;
      pending.pop_back();
    }
    left = i;
  }
}

// The whole list's sort as the run draws it. The run shows the sort's cells
// on a bar of 49 cells: cell I of a list of N records at offset
// min(I * 50 div N, 48), drawn only when it differs from the cell before.
// What the bar shows of the partition steps is therefore the sequence of
// their distinct offsets, and for a list of more than 150 records that
// sequence is 0, 1, ..., 48 whatever the records:
//   - the cells come in ascending order of I (a step's cell follows every
//     cell of its left part and precedes every cell of its right part);
//   - every position q in 2..N is some step's I, or q + 1 is: a step on
//     left..right ends with J < I and I - J <= 2, so a q in left+1..right
//     is I, or I - 1, or lies in the left part (q <= J), whose own steps
//     cover it, or in the right part, likewise; and every I lies in 2..N+1;
//   - with N > 150 each offset holds two neighbouring positions of 2..N+1,
//     the first of them at most N, so one of them is an I.
// Such a sort therefore needs no partition steps: it counts the keys into
// place and tells the progress one position of each offset, 2 and then
// ceil(m * N / 50) for m = 1..48, as the work goes on.
constexpr int32_t kCountedSortMin = 151;

// From this many records on, the renumbering relabels the keys on two
// threads.
constexpr int32_t kRelabelInTwoFrom = 1 << 18;

class OffsetCells {
 public:
  OffsetCells(SortProgress* progress, int32_t n) : progress_(progress), n_(n) {}
  /// Tells the cells of the offsets below `end` (at most 49) not told yet.
  void Upto(int end) {
    for (; next_ < end; ++next_) {
      if (progress_ != nullptr) {
        progress_->Cell(next_ == 0 ? 2 : static_cast<int32_t>((int64_t{next_} * n_ + 49) / 50));
      }
    }
  }

 private:
  SortProgress* progress_;
  int32_t n_;
  int next_ = 0;
};

/// Keys from[0..n) to to[0..n), each plus `shift`, where `to` lies at or
/// below `from`: in order, each key read before its place is written.
template <class Key>
void ShiftDown(const Key* from, int32_t n, Key* to, Key shift) {
  for (int32_t k = 0; k < n; ++k) to[k] = from[k] + shift;
}

}  // namespace

RecordList::RecordList(int32_t capacity)
    : words_(capacity), rests_(capacity + 2), capacity_(capacity) {}

bool RecordList::Append(const uint8_t* p, int n) {
  n = std::clamp(n, 0, kMaxRecord);
  const int split = SplitPoint(p, n);
  return Append(p, n, split, ValueTable::Key(p, split), nullptr);
}

int RecordList::Append(RecordBatch& batch) {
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

bool RecordList::Append(const uint8_t* p, int n, int split, const ValueTable::Key& word_key,
                        const ValueTable::Key* rest_key) {
  if (out_of_memory_) return false;
  if (full()) {
    refused_ = true;
    return false;
  }
  // The keys are reserved for the whole capacity at once so that they never
  // move; pages not yet written cost no memory.
  if (!keys_ && !ReserveKeys(keys_, sizeof(uint32_t))) return Refuse();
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

bool RecordList::AppendList(RecordList& other) {
  if (out_of_memory()) return false;
  const int32_t n = other.size_;
  if (n == 0) return true;
  if (!keys_ && !ReserveKeys(keys_, sizeof(uint32_t))) return Refuse();
  if (other.wide_ && !wide_ && !Widen()) return Refuse();
  // The other list's values follow these, under ids shifted by the number
  // of values here; a value both lists held has two ids until the sort's
  // renumbering gives it one.
  const int32_t word_shift = words_.AppendAll(other.words_);
  if (word_shift < 0) return Refuse();
  int32_t rest_shift = 0;
  if (other.wide_) {
    rest_shift = rests_.AppendAll(other.rests_);
    if (rest_shift < 0) return Refuse();
  }
  other.words_ = ValueTable(1);
  other.rests_ = ValueTable(1);
  const size_t key_bytes = other.wide_ ? sizeof(uint64_t) : sizeof(uint32_t);
  // Where the system can, the other list's key pages move into this block
  // just past these keys, uncopied; each key then moves down into its place
  // with its ids shifted, and the pages left past the last one go back.
  // Pages written for the first time cost more than the copy: this way the
  // keys take almost none.
  if (wide_ == other.wide_) {
    const size_t at = static_cast<size_t>(size_) * key_bytes;
    const size_t bytes = static_cast<size_t>(n) * key_bytes;
    if (const uint8_t* moved = keys_.TakePages(other.keys_, bytes, at)) {
      if (wide_) {
        const uint64_t shift =
            uint64_t{static_cast<uint32_t>(word_shift)} << 32 | static_cast<uint32_t>(rest_shift);
        ShiftDown(reinterpret_cast<const uint64_t*>(moved), n, WideKeys() + size_, shift);
      } else {
        ShiftDown(reinterpret_cast<const uint32_t*>(moved), n, NarrowKeys() + size_,
                  static_cast<uint32_t>(word_shift));
      }
      keys_.Forget(at + bytes, static_cast<size_t>(moved - keys_.get()) - at);
      size_ += n;
      other.size_ = 0;
      last_rest_len_ = -1;
      return true;
    }
  }
  // Otherwise the keys in stretches, each stretch of the other list's keys
  // given back once copied, so that the keys are not held twice.
  constexpr int32_t kStretch = 1 << 18;
  for (int32_t first = 1; first <= n; first += kStretch) {
    const int32_t last = std::min(n, first + kStretch - 1);
    for (int32_t k = first; k <= last; ++k) {
      const uint32_t word = other.WordId(k) + static_cast<uint32_t>(word_shift);
      if (wide_) {
        const uint32_t rest = other.wide_ ? other.RestId(k) + static_cast<uint32_t>(rest_shift) : 0;
        WideKeys()[size_++] = uint64_t{word} << 32 | rest;
      } else {
        NarrowKeys()[size_++] = word;
      }
    }
    other.keys_.Forget(static_cast<size_t>(first - 1) * key_bytes,
                       static_cast<size_t>(last - first + 1) * key_bytes);
  }
  other.size_ = 0;
  last_rest_len_ = -1;  // the last record's rest is the other list's
  return true;
}

bool RecordList::ReserveKeys(LargeBlock& block, size_t key_bytes) const {
  // With room to take another list's keys at the end (AppendList).
  return block.Reserve(ReservedSize(static_cast<size_t>(capacity_) * key_bytes) +
                       LargeBlock::kTakeRoom);
}

bool RecordList::Widen() {
  // The empty rest is the table's first value, id 0, and stays first in
  // byte order.
  if (rests_.Intern(nullptr, 0) != 0) return false;
  // The counted sort of 8-byte keys spreads the word ids by rest first.
  if (!spare_ && !spare_.Reserve(ReservedSize(static_cast<size_t>(capacity_) * sizeof(uint32_t))))
    return false;
  LargeBlock wide;
  if (!ReserveKeys(wide, sizeof(uint64_t))) return false;
  auto* to = reinterpret_cast<uint64_t*>(wide.get());
  const uint32_t* from = NarrowKeys();
  for (int32_t k = 0; k < size_; ++k) to[k] = uint64_t{from[k]} << 32;
  keys_ = std::move(wide);
  wide_ = true;
  return true;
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

void RecordList::Renumber() {
  const uint32_t* word_map = words_.ordered() ? nullptr : words_.BeginRenumber();
  const uint32_t* rest_map = rests_.ordered() ? nullptr : rests_.BeginRenumber();
  // The keys in two halves, on two threads for many.
  auto relabel = [&](int part) {
    const int32_t half = size_ / 2;
    const int32_t first = part == 0 ? 0 : half;
    const int32_t end = part == 0 ? half : size_;
    if (wide_) {
      uint64_t* keys = WideKeys();
      for (int32_t k = first; k < end; ++k) {
        uint64_t word = keys[k] >> 32;
        uint64_t rest = static_cast<uint32_t>(keys[k]);
        if (word_map) word = word_map[word];
        if (rest_map) rest = rest_map[rest];
        keys[k] = word << 32 | rest;
      }
    } else if (word_map) {
      uint32_t* keys = NarrowKeys();
      for (int32_t k = first; k < end; ++k) keys[k] = word_map[keys[k]];
    }
  };
  if (size_ >= kRelabelInTwoFrom) {
    OnTwoThreads(relabel);
  } else {
    relabel(0);
    relabel(1);
  }
  if (word_map) words_.EndRenumber();
  if (rest_map) rests_.EndRenumber();
  last_rest_len_ = -1;  // its id is an old one
}

void RecordList::CountedSort(SortProgress* progress) {
  OffsetCells cells(progress, size_);
  const int32_t n = size_;
  if (!wide_) {
    // Count each word id, then write each id as often as it came.
    uint32_t* keys = NarrowKeys();
    uint32_t* count = words_.Scratch();
    std::fill(count, count + words_.size(), 0u);
    for (int32_t k = 0; k < n; ++k) ++count[keys[k]];
    cells.Upto(25);
    int32_t at = 0;
    for (int32_t word = 0; word < words_.size(); ++word) {
      std::fill(keys + at, keys + at + count[word], static_cast<uint32_t>(word));
      at += static_cast<int32_t>(count[word]);
    }
    cells.Upto(49);
    return;
  }
  // Two counting passes, rest first and then word: the word ids go to the
  // spare block in rest order, and from there back to the keys in word
  // order, each with the rest whose stretch of the spare block it came
  // from. Records with equal keys are equal, so only the order of the keys
  // counts, and the work is split in two: the keys in two halves for the
  // counting and the first pass, the rests in two ranges for the second.
  uint64_t* keys = WideKeys();
  uint32_t* by_rest = reinterpret_cast<uint32_t*>(spare_.get());
  const int32_t word_count = words_.size();
  const int32_t rest_count = rests_.size();
  // Four numbers per value in each table's scratch room.
  uint32_t* word_at = words_.Scratch();          // where a word's records begin
  uint32_t* word_low = word_at + word_count;     // its records of the lower rests, per half
  uint32_t* word_low_2 = word_low + word_count;  // (first counts per half, then cursors)
  uint32_t* rest_next = rests_.Scratch();        // per half: where its next record goes
  uint32_t* rest_next_2 = rest_next + rest_count;
  const int32_t half = n / 2;
  auto key_range = [half, n](int part) {
    return std::pair<int32_t, int32_t>{part == 0 ? 0 : half, part == 0 ? half : n};
  };
  std::fill(word_at, word_at + 3 * static_cast<size_t>(word_count), 0u);
  std::fill(rest_next, rest_next + 2 * static_cast<size_t>(rest_count), 0u);
  OnTwoThreads([&](int part) {
    uint32_t* words = part == 0 ? word_low : word_low_2;
    uint32_t* rests = part == 0 ? rest_next : rest_next_2;
    const auto [first, end] = key_range(part);
    for (int32_t k = first; k < end; ++k) {
      ++words[keys[k] >> 32];
      ++rests[static_cast<uint32_t>(keys[k])];
    }
  });
  uint32_t at = 0;
  for (int32_t word = 0; word < word_count; ++word) {
    word_at[word] = at;
    at += word_low[word] + word_low_2[word];
  }
  // The rests below `middle` take about the first half of the spare block.
  int32_t middle = rest_count;
  at = 0;
  for (int32_t rest = 0; rest < rest_count; ++rest) {
    if (middle == rest_count && at >= static_cast<uint32_t>(half)) middle = rest;
    const uint32_t first_half = rest_next[rest];
    rest_next[rest] = at;
    at += first_half;
    const uint32_t second_half = rest_next_2[rest];
    rest_next_2[rest] = at;
    at += second_half;
  }
  std::fill(word_low, word_low + 2 * static_cast<size_t>(word_count), 0u);
  cells.Upto(16);
  OnTwoThreads([&](int part) {
    uint32_t* next = part == 0 ? rest_next : rest_next_2;
    uint32_t* low = part == 0 ? word_low : word_low_2;
    const auto [first, end] = key_range(part);
    for (int32_t k = first; k < end; ++k) {
      const uint32_t word = static_cast<uint32_t>(keys[k] >> 32);
      const uint32_t rest = static_cast<uint32_t>(keys[k]);
      by_rest[next[rest]++] = word;
      if (static_cast<int32_t>(rest) < middle) ++low[word];
    }
  });
  cells.Upto(32);
  // rest_next_2[r] is now where the stretch of rest r ends. The words of
  // the lower rests go first in each word's place, those of the upper after.
  for (int32_t word = 0; word < word_count; ++word) {
    const uint32_t lower = word_low[word] + word_low_2[word];
    word_low[word] = word_at[word];
    word_low_2[word] = word_at[word] + lower;
  }
  OnTwoThreads([&](int part) {
    uint32_t* next = part == 0 ? word_low : word_low_2;
    const int32_t first_rest = part == 0 ? 0 : middle;
    const int32_t end_rest = part == 0 ? middle : rest_count;
    uint32_t k = first_rest == 0 ? 0 : rest_next_2[first_rest - 1];
    for (int32_t rest = first_rest; rest < end_rest; ++rest) {
      for (; k < rest_next_2[rest]; ++k) {
        const uint32_t word = by_rest[k];
        keys[next[word]++] = uint64_t{word} << 32 | static_cast<uint32_t>(rest);
      }
    }
  });
  cells.Upto(49);
}

void RecordList::Sort(int32_t lo, int32_t hi, SortProgress* progress) {
  if (lo > hi) return;
  if (!words_.ordered() || !rests_.ordered()) Renumber();
  // The counting needs the tables' workspaces and, for 8-byte keys, the
  // spare block: all taken while reading. A later sort that cannot have
  // them again does the partition steps, which need no memory.
  const bool can_count =
      words_.AcquireWorkspace() &&
      (!wide_ || (rests_.AcquireWorkspace() &&
                  (spare_ || spare_.Reserve(ReservedSize(static_cast<size_t>(capacity_) *
                                                         sizeof(uint32_t))))));
  if (lo == 1 && hi == size_ && size_ >= kCountedSortMin && can_count) {
    CountedSort(progress);
  } else if (wide_) {
    SortKeys(WideKeys(), lo, hi, progress);
  } else {
    SortKeys(NarrowKeys(), lo, hi, progress);
  }
  // What only a sort needs goes back to the system before the writing; a
  // record appended later takes it again.
  words_.ReleaseWorkspace();
  rests_.ReleaseWorkspace();
  spare_.Reset();
}

size_t RecordList::MemoryBytes() const {
  return static_cast<size_t>(size_) * (wide_ ? sizeof(uint64_t) : sizeof(uint32_t)) +
         words_.MemoryBytes() + rests_.MemoryBytes();
}

}  // namespace kavinta
