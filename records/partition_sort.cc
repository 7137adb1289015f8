#include "records/partition_sort.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kavinta {
namespace {

// One partition step, around x, a copy of the middle key, with i from the
// left end and j from the right: repeat { while keys[i] < x: i++; while
// x < keys[j]: j--; if i <= j: exchange them, i++, j-- } until i > j.
//
// That loop exchanges, in order, the k-th key from the left that does not
// come before x with the k-th key from the right that x does not come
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

}  // namespace

void PartitionSort(uint32_t* keys, int32_t lo, int32_t hi, SortProgress* progress) {
  if (lo <= hi) SortKeys(keys, lo, hi, progress);
}

void PartitionSort(uint64_t* keys, int32_t lo, int32_t hi, SortProgress* progress) {
  if (lo <= hi) SortKeys(keys, lo, hi, progress);
}

}  // namespace kavinta
