// Reading a large text in two parts at once: its second half, from a line
// start, into a list of its own on a second thread, whose records then
// follow the first half's. The thread done first takes the far end of what
// is left of the other's part, into a third list, so that a slower
// processor (or a busy one) does not hold the reading up. What the reading
// leaves is what one reading (ReadLines) leaves, in every respect: the
// records, the bytes counted, the last progress step, a refused record, the
// outcome.
#pragma once

#include <cstdint>
#include <memory>

#include "os/file_system.h"
#include "records/record_list.h"
#include "run/program.h"

namespace kavinta {

/// Where a file of `size` bytes is cut in two parts: just after the first
/// LF from its middle on (a CR before it stays with its LF); -1 when none is
/// near or the input has no parts.
int64_t SecondPartStart(InputFile& input, int64_t size);

/// For tests: which part's reading goes first, so that a test reaches each
/// way a piece can be taken, as on two threads of very different speeds.
enum class ReadingRace {
  kAsTheyCome,
  /// The second thread waits for the first to read all it reads: the
  /// first takes the second half of the second part.
  kFirstPartFirst,
  /// The first thread waits for the second to read all it reads: the
  /// second takes the second half of the first part.
  kSecondPartFirst,
};
struct PartReading {
  ReadingRace race = ReadingRace::kAsTheyCome;
  /// Set by the reading: the lists joined, one for each part and piece read
  /// apart (1 where the text was read on one thread, or not joined).
  int lists = 1;
};

/// ReadLines with a sink made by `make_sink`, but a file of the split size
/// or more (SplitSizes::read_bytes), where a second thread may run, is read
/// in two parts at once. Where the halves cannot simply be joined (the list
/// would overflow, a read error in the second half), the second half is
/// read again after the first, as ReadLines would; where either list, or
/// their join, runs out of memory, the input is read again from its start,
/// on one thread, into a fresh list, which then runs out of memory only
/// where one reading does.
bool ReadLinesInParts(InputFile* input, const SinkMaker& make_sink, RecordList& records,
                      int64_t input_size, int64_t& bytes_read, PhaseProgress& progress,
                      PartReading* parts = nullptr);

}  // namespace kavinta
