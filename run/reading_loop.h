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
#include "run/program.h"
#include "words/record_list.h"

namespace kavinta {

/// Reads `input` to its end (null: an input that failed to open has no
/// lines). Returns false when the input could not be read to its end.
bool ReadLines(InputFile* input, LineSink& sink, const RecordList& records, int64_t input_size,
               int64_t& bytes_read, PhaseProgress& progress);

/// Where a file of `size` bytes is cut in two parts: just after the first
/// LF from its middle on (a CR before it stays with its LF); -1 when none is
/// near or the input has no parts.
int64_t SecondPartStart(InputFile& input, int64_t size);

/// Inputs of at least this many bytes are read in two parts at once.
constexpr int64_t kReadInPartsFrom = int64_t{4} << 20;

/// ReadLines with a sink made by `make_sink`, and the same outcome in every
/// respect, but a file of at least `parts_from` bytes (on a machine with
/// two processors) is read in two parts at once: its second half, from a
/// line start, into a list of its own on a second thread, whose records
/// then follow the first half's. Where the halves cannot simply be joined
/// (the list would overflow, a read error in the second half), the second
/// half is read again after the first, as ReadLines would.
bool ReadLinesInParts(InputFile* input, std::unique_ptr<LineSink> (*make_sink)(RecordList&),
                      RecordList& records, int64_t input_size, int64_t& bytes_read,
                      PhaseProgress& progress, int64_t parts_from = kReadInPartsFrom);

}  // namespace kavinta
