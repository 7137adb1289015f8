/*
 * Spreads one jump of progress over the bar's cells.
 */
#include "run/phase_progress.h"

#include <algorithm>

#include "run/bar_cells.h"

namespace kavinta {

void PhaseProgress::StepThrough(int64_t from, int64_t done, int64_t total) {
  for (int64_t at = from; at < done && total > 0;) {
    Step(at, total);
    const int offset = BarOffset(at, total);
    if (offset == kBarCells - 1) break;
    // Moves to the next cell's first value, at least one further on; done always gets its own
    // step.
    at = std::max(at + 1, FirstOfOffset(offset + 1, total));
  }
  Step(done, total);
}

}  // namespace kavinta
