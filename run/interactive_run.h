// The interactive run both programs make when started without arguments:
// the banner, the name prompt, the open, the count question (index only),
// the reading, sorting and writing phases on the working screen with the
// progress bar, and the closing prompt that waits for a key.
#pragma once

#include "run/program.h"
#include "run/run_state.h"

namespace kavinta {

/// The whole run. Returns the exit status: 0 (a signal ends the process
/// elsewhere).
int RunInteractive(const Program& program, RunState& state);

/// The phases, callable on their own by tests and benchmarks.
void ShowBanner(const Program& program, RunState& state);
/// The name prompt, the open, the count question and the reading phase;
/// sets state.outcome.
void ReadInput(const Program& program, RunState& state);
void SortRecords(RunState& state);
void WriteOutput(const Program& program, RunState& state);

}  // namespace kavinta
