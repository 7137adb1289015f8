// The reading loop both programs share: the input in large blocks, cut into
// lines at LF, CR or CR LF (LF CR is two line ends), ended by the end of the
// file or the first 0x1A. The bytes of each line go to the program's line
// sink; `bytes_read` counts every byte read and one for every line end
// passed (also for a last line without one), and a progress step follows
// each line. Reading stops at a line start once the record list is full or
// out of memory.
#pragma once

#include <cstdint>

#include "os/file_system.h"
#include "records/record_list.h"
#include "run/program.h"

namespace kavinta {

/// Reads `input` to its end (null: an input that failed to open has no
/// lines). Returns false when the input could not be read to its end.
bool ReadLines(InputFile* input, LineSink& sink, const RecordList& records, int64_t input_size,
               int64_t& bytes_read, PhaseProgress& progress);

}  // namespace kavinta
