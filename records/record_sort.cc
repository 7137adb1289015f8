// Sorting the record list: its values renumbered into byte order, then its
// keys sorted by counting or by partition steps.
#include "records/counted_sort.h"
#include "records/partition_sort.h"
#include "records/record_list.h"
#include "records/two_threads.h"

namespace kavinta {

void RecordList::Renumber() {
  const uint32_t* word_map = words_.ordered() ? nullptr : words_.BeginRenumber();
  const uint32_t* rest_map = rests_.ordered() ? nullptr : rests_.BeginRenumber();
  const int32_t half = size_ / 2;
  OnTwoThreads(
      [&](int part) {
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
      },
      SplitFrom(size_, Splits().key_records));
  if (word_map) words_.EndRenumber();
  if (rest_map) rests_.EndRenumber();
  last_rest_len_ = -1;  // its id is an old one
}

void RecordList::OrderIds() {
  if (!words_.ordered() || !rests_.ordered()) Renumber();
  words_.ReleaseWorkspace();
  rests_.ReleaseWorkspace();
}

void RecordList::GiveBackRecords() {
  RecordList empty(1);
  empty.size_ = size_;
  empty.capacity_ = capacity_;
  empty.limit_ = limit_;
  empty.refused_ = refused_;
  empty.out_of_memory_ = out_of_memory_;
  *this = std::move(empty);
}

static_assert(ValueTable::kScratchPerValue >= 3, "the counting takes 3 numbers per word id");

bool RecordList::CanCount(bool by_word_only) {
  // All taken while reading; a later sort that cannot have them again does
  // the partition steps, which need no memory.
  if (!words_.AcquireWorkspace()) return false;
  if (!wide_) return true;
  if (!by_word_only && !rests_.AcquireWorkspace()) return false;
  const size_t spare_bytes = static_cast<size_t>(size_) * sizeof(uint32_t);
  return spare_.size() >= spare_bytes || spare_.Reserve(ReservedSize(spare_bytes));
}

void RecordList::Sort(int32_t lo, int32_t hi, SortProgress* progress) {
  if (lo > hi) return;
  if (!words_.ordered() || !rests_.ordered()) Renumber();
  const bool whole = lo == 1 && hi == size_;
  const bool counting = whole && (progress == nullptr || progress->TakesShares(size_));
  // Keys whose rests already rise (a text's locations, line by line) are
  // sorted by word alone, without the rests' room.
  const bool by_word_only = counting && wide_ && RestsRise(WideKeys(), size_);
  if (counting && CanCount(by_word_only)) {
    if (by_word_only) {
      CountedSortByWord(WideKeys(), size_, words_.size(), words_.Scratch(),
                        reinterpret_cast<uint32_t*>(spare_.get()), progress);
    } else if (wide_) {
      const CountedSortRoom room{words_.Scratch(), rests_.Scratch(),
                                 reinterpret_cast<uint32_t*>(spare_.get())};
      CountedSort(WideKeys(), size_, words_.size(), rests_.size(), room, progress);
    } else {
      CountedSort(NarrowKeys(), size_, words_.size(), words_.Scratch(), progress);
    }
  } else if (wide_) {
    PartitionSort(WideKeys(), lo, hi, progress);
  } else {
    PartitionSort(NarrowKeys(), lo, hi, progress);
  }
  // What only a sort needs goes back to the system before the writing; a
  // record appended later takes it again.
  words_.ReleaseWorkspace();
  rests_.ReleaseWorkspace();
  spare_.Reset();
}

}  // namespace kavinta
