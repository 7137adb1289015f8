// The walk of the index writer over the sorted records: each record's word
// and location, decoded, to the layout, with the memory the walk reads next
// fetched ahead of it.
#pragma once

#include <cstdint>

#include "index/layout.h"
#include "index/locations.h"
#include "records/record_list.h"
#include "run/phase_progress.h"

namespace kavinta {

/// Records first..last of the sorted list to `layout`, with a progress step
/// for each (out of the whole list). A walk may begin at any record; the
/// layout holds what the records before it left.
void WalkRecords(const RecordList& sorted, int32_t first, int32_t last, IndexLayout& layout,
                 const Locations& locations, LocationCoding coding, PhaseProgress& progress);

}  // namespace kavinta
