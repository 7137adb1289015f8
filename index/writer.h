// The index writer: one pass over the sorted records writes the index, the
// problem file and the head counts (their layout: layout.h), the walk over
// the records in record_walk.h. A large list is written in two halves at
// once: the second, from a record that begins a head, is formatted in
// memory on a second thread and written after the first; the files are the
// same byte for byte.
#pragma once

#include <span>

#include "records/record_list.h"
#include "run/program.h"
#include "run/text_output.h"

namespace kavinta {

/// The index's files, in the order the writer takes them.
enum IndexFile { kIndexFile = 0, kProblemFile = 1, kHeadCountFile = 2 };

/// Writes the index, the problem file and the head counts of the sorted
/// records (at least one), without the words of the options' stop list;
/// the problem file is kept only when a record was invalid. A list of the split size or more
/// (SplitSizes::write_records) is written in two halves where a second thread may run.
WriteResult WriteIndex(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress);

/// WriteIndex, but each distinct location is decoded where it is written
/// instead of once beforehand where `decode_locations_first` is false, as
/// it is for a list of very many locations; the files are the same.
WriteResult WriteIndex(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress,
                       bool decode_locations_first);

}  // namespace kavinta
