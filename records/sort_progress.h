// What a sort of the record list tells of its progress.
#pragma once

#include <cstdint>

namespace kavinta {

class SortProgress {
 public:
  virtual ~SortProgress() = default;
  /// A partition step is done with its left part: `i` is the first
  /// position of its right part, told before the right part is sorted.
  virtual void Cell(int32_t i) = 0;
  /// Whether the whole list of `n` records may be sorted without partition
  /// steps, which tells Share instead of Cell: true where what Share shows
  /// is what the steps would have shown.
  virtual bool TakesShares(int32_t n) const = 0;
  /// A sort without partition steps has done `done` of `total` equal shares
  /// of its work.
  virtual void Share(int done, int total) = 0;
};

}  // namespace kavinta
