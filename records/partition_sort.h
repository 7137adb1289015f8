// The sort by partition steps: Hoare partitioning around a copy of the
// middle key, both scans strict, exchanging also when the scans meet, over
// positions lo..hi (1-based) of an array of keys. Each step tells where its
// scan from the left stopped (the first position of its right part), after
// its left part is sorted and before its right. Pending ranges live on a
// heap stack, so no input can exhaust the call stack.
#pragma once

#include <cstdint>

#include "records/sort_progress.h"

namespace kavinta {

/// Sorts keys[lo - 1 .. hi - 1] into ascending order; `progress` may be null.
void PartitionSort(uint32_t* keys, int32_t lo, int32_t hi, SortProgress* progress);
void PartitionSort(uint64_t* keys, int32_t lo, int32_t hi, SortProgress* progress);

}  // namespace kavinta
