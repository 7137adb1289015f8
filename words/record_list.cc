#include "words/record_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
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

}  // namespace

// The appender: batches go from the caller's thread to the appender's
// through a ring of prepared batches. The caller splits each record and
// makes its keys (the hashing of its bytes), the appender looks them up in
// the tables and stores the ids; the ring's two counters are the only
// memory both threads write, and batches are appended in the order they
// were handed over, so the list ends exactly as on one thread. The caller
// counts the records it hands over, so it knows a full list at once; the
// appender's lack of memory reaches it a few batches late, which only
// means that some more of the input is read before the run stops.
struct RecordList::Appender {
  static constexpr uint32_t kSlots = 64;
  std::thread thread;
  alignas(64) std::atomic<uint32_t> handed{0};    // batches handed over
  alignas(64) std::atomic<uint32_t> appended{0};  // batches appended
  // A thread that found nothing to do sleeps until the other has done half
  // a ring's worth: a batch takes a microsecond or two, far less than
  // putting a thread to sleep and waking it.
  alignas(64) std::atomic<bool> appender_asleep{false};
  alignas(64) std::atomic<bool> caller_asleep{false};
  PreparedBatch slots[kSlots];

  uint32_t Waiting() const {
    return handed.load(std::memory_order_seq_cst) - appended.load(std::memory_order_seq_cst);
  }
  /// Watches `ready` for a while, then sleeps on `asleep` until the other
  /// thread wakes it or `ready` holds.
  template <class Ready>
  static void WaitFor(std::atomic<bool>& asleep, const Ready& ready) {
    for (int k = 0; k < 64; ++k) {
      if (ready()) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    for (;;) {
      asleep.store(true, std::memory_order_seq_cst);
      if (ready()) {
        asleep.store(false, std::memory_order_relaxed);
        return;
      }
      asleep.wait(true, std::memory_order_seq_cst);
      if (ready()) return;
    }
  }
  /// Wakes the thread asleep on `asleep`, if it is.
  static void Wake(std::atomic<bool>& asleep) {
    if (asleep.load(std::memory_order_seq_cst) && asleep.exchange(false)) asleep.notify_one();
  }
  /// On the caller's thread: the next free slot.
  PreparedBatch& FreeSlot() {
    const uint32_t next = handed.load(std::memory_order_relaxed);
    WaitFor(caller_asleep, [&] { return Waiting() < kSlots; });
    return slots[next % kSlots];
  }
  /// On the caller's thread: hands the slot over.
  void Hand(bool last) {
    handed.fetch_add(1, std::memory_order_seq_cst);
    if (last || Waiting() >= kSlots / 2) Wake(appender_asleep);
  }
};

RecordList::RecordList(int32_t capacity)
    : words_(capacity), rests_(capacity + 1, ValueTable::Lookup::kNone), capacity_(capacity) {}

RecordList::~RecordList() { StopAppender(); }

void RecordList::StartAppender() {
  if (appender_ || std::thread::hardware_concurrency() < 2) return;
  auto appender = std::unique_ptr<Appender>(new (std::nothrow) Appender);
  if (!appender) return;
  handed_ = size_;
  try {
    appender->thread = std::thread([this, a = appender.get()] { AppendHandedBatches(*a); });
  } catch (const std::system_error&) {
    return;  // no thread: the caller's thread appends
  }
  appender_ = std::move(appender);
}

void RecordList::StopAppender() {
  if (!appender_) return;
  Appender& a = *appender_;
  a.FreeSlot().count = -1;
  a.Hand(true);
  a.thread.join();
  appender_.reset();
}

void RecordList::AppendHandedBatches(Appender& a) {
  for (uint32_t next = 0;; ++next) {
    Appender::WaitFor(a.appender_asleep, [&] { return a.Waiting() > 0; });
    const PreparedBatch& batch = a.slots[next % Appender::kSlots];
    if (batch.count < 0) return;
    // After a refusal every later record is refused: the rest only drains.
    if (!out_of_memory()) AppendPrepared(batch);
    a.appended.fetch_add(1, std::memory_order_seq_cst);
    if (a.Waiting() <= Appender::kSlots / 2) Appender::Wake(a.caller_asleep);
  }
}

void RecordList::Prepare(const uint8_t* p, int n, Prepared& out) {
  n = std::clamp(n, 0, kMaxRecord);
  const int split = SplitPoint(p, n);
  out.word = ValueTable::Key(p, split);
  const int rest_len = n - split;
  if (rest_len == 0) {
    out.rest_kind = RestKind::kNone;
    last_rest_len_ = 0;
  } else if (rest_len == last_rest_len_ && SameBytes(p + split, last_rest_, rest_len)) {
    out.rest_kind = RestKind::kSameAsBefore;
  } else {
    out.rest_kind = RestKind::kNew;
    out.rest = ValueTable::Key(p + split, rest_len);
    std::memcpy(last_rest_, p + split, static_cast<size_t>(rest_len));
    last_rest_len_ = rest_len;
  }
}

bool RecordList::Append(const uint8_t* p, int n) {
  RecordBatch batch;
  n = std::clamp(n, 0, kMaxRecord);
  std::memcpy(batch.Next(), p, static_cast<size_t>(n));
  batch.Add(n);
  return Append(batch) == 1;
}

int RecordList::Append(RecordBatch& batch) {
  int count = batch.size();
  if (appender_) {
    // The caller's thread tells a full list itself; the records it refuses
    // are not handed over.
    if (out_of_memory()) count = 0;
    if (count > capacity_ - handed_) {
      count = capacity_ - handed_;
      refused_ = true;
    }
    if (count > 0) {
      PreparedBatch& slot = appender_->FreeSlot();
      for (int k = 0; k < count; ++k) Prepare(batch.bytes(k), batch.length(k), slot.records[k]);
      slot.count = count;
      appender_->Hand(false);
      handed_ += count;
    }
    batch.clear();
    return count;
  }
  PreparedBatch prepared;
  prepared.count = count;
  for (int k = 0; k < count; ++k) Prepare(batch.bytes(k), batch.length(k), prepared.records[k]);
  batch.clear();
  return AppendPrepared(prepared);
}

int RecordList::AppendPrepared(const PreparedBatch& batch) {
  // Finding a part in a large table is mostly waiting for memory: first the
  // fetching of the slots of every key of the batch, then of the blocks
  // those slots point to, and only then the lookups one by one, in order.
  const int count = batch.count;
  if (count > 1 && (words_.size() >= kOverlapFrom || rests_.size() >= kOverlapFrom)) {
    for (int k = 0; k < count; ++k) {
      words_.PrefetchSlot(batch.records[k].word);
      if (batch.records[k].rest_kind == RestKind::kNew) rests_.PrefetchSlot(batch.records[k].rest);
    }
    for (int k = 0; k < count; ++k) {
      words_.PrefetchBlock(batch.records[k].word);
      if (batch.records[k].rest_kind == RestKind::kNew) rests_.PrefetchBlock(batch.records[k].rest);
    }
  }
  int stored = 0;
  while (stored < count && AppendPrepared(batch.records[stored])) ++stored;
  return stored;
}

bool RecordList::AppendPrepared(const Prepared& record) {
  if (out_of_memory()) return false;
  if (size_ >= capacity_) {
    refused_ = true;
    return false;
  }
  // The keys are reserved for the whole capacity at once so that they never
  // move; pages not yet written cost no memory.
  if (!keys_ && !keys_.Reserve(ReservedSize(static_cast<size_t>(capacity_) * sizeof(uint32_t))))
    return Refuse();
  const int32_t word = words_.Intern(record.word);
  if (word < 0) return Refuse();
  if (record.rest_kind == RestKind::kNone && !wide_) {
    NarrowKeys()[size_++] = static_cast<uint32_t>(word);
    return true;
  }
  if (!wide_ && !Widen()) return Refuse();
  uint32_t rest = 0;  // the empty rest
  if (record.rest_kind == RestKind::kNew) {
    const int32_t id = rests_.Intern(record.rest);
    if (id < 0) return Refuse();
    last_rest_id_ = static_cast<uint32_t>(id);
  }
  if (record.rest_kind != RestKind::kNone) rest = last_rest_id_;
  WideKeys()[size_++] = uint64_t{static_cast<uint32_t>(word)} << 32 | rest;
  return true;
}

bool RecordList::Widen() {
  // The empty rest is the table's first value, id 0, and stays first in
  // byte order.
  if (rests_.Intern(nullptr, 0) != 0) return false;
  // The counted sort of 8-byte keys spreads the word ids by rest first.
  if (!spare_ && !spare_.Reserve(ReservedSize(static_cast<size_t>(capacity_) * sizeof(uint32_t))))
    return false;
  LargeBlock wide;
  if (!wide.Reserve(ReservedSize(static_cast<size_t>(capacity_) * sizeof(uint64_t)))) return false;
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
  if (wide_) {
    uint64_t* keys = WideKeys();
    for (int32_t k = 0; k < size_; ++k) {
      uint64_t word = keys[k] >> 32;
      uint64_t rest = static_cast<uint32_t>(keys[k]);
      if (word_map) word = word_map[word];
      if (rest_map) rest = rest_map[rest];
      keys[k] = word << 32 | rest;
    }
  } else if (word_map) {
    uint32_t* keys = NarrowKeys();
    for (int32_t k = 0; k < size_; ++k) keys[k] = word_map[keys[k]];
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
  // Two counting passes, rest first and then word, each keeping the order
  // of the one before: the word ids go to the spare block in rest order, and
  // from there back to the keys in word order, each with the rest whose
  // stretch of the spare block it came from.
  uint64_t* keys = WideKeys();
  uint32_t* by_rest = reinterpret_cast<uint32_t*>(spare_.get());
  uint32_t* word_next = words_.Scratch();
  uint32_t* rest_next = rests_.Scratch();
  const int32_t word_count = words_.size();
  const int32_t rest_count = rests_.size();
  std::fill(word_next, word_next + word_count, 0u);
  std::fill(rest_next, rest_next + rest_count, 0u);
  for (int32_t k = 0; k < n; ++k) {
    ++word_next[keys[k] >> 32];
    ++rest_next[static_cast<uint32_t>(keys[k])];
  }
  auto starts = [](uint32_t* next, int32_t count) {
    uint32_t at = 0;
    for (int32_t v = 0; v < count; ++v) at += std::exchange(next[v], at);
  };
  starts(word_next, word_count);
  starts(rest_next, rest_count);
  cells.Upto(16);
  for (int32_t k = 0; k < n; ++k) {
    by_rest[rest_next[static_cast<uint32_t>(keys[k])]++] = static_cast<uint32_t>(keys[k] >> 32);
  }
  cells.Upto(32);
  // rest_next[r] is now where the stretch of rest r ends.
  uint32_t at = 0;
  for (int32_t rest = 0; rest < rest_count; ++rest) {
    for (; at < rest_next[rest]; ++at) {
      const uint32_t word = by_rest[at];
      keys[word_next[word]++] = uint64_t{word} << 32 | static_cast<uint32_t>(rest);
    }
  }
  cells.Upto(49);
}

void RecordList::Sort(int32_t lo, int32_t hi, SortProgress* progress) {
  StopAppender();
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
