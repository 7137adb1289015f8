/*
 * Maps progress onto bar cells and, for a sort without partition steps, replays a step position
 * for each cell the steps would have shown.
 */
#include "run/bar_cells.h"

namespace kavinta {

int BarOffset(int64_t p, int64_t q) {
  int64_t m = p * 50 / q;
  if (m > kBarCells - 1) m = kBarCells - 1;
  if (m < 0) m = 0;
  return static_cast<int>(m);
}

int64_t FirstOfOffset(int offset, int64_t q) { return (int64_t{offset} * q + 49) / 50; }

bool StepsShowEveryOffset(int32_t n) { return n > 150; }

int64_t StepPositionOf(int offset, int32_t n) { return offset == 0 ? 2 : FirstOfOffset(offset, n); }

void SortSteps::Share(int done, int total) {
  // Shows every offset below done * 49 / total once; share 1 of 2 shows offsets 0 to 23.
  for (const int end = done * kBarCells / total; shown_ < end; ++shown_) {
    progress_.Step(StepPositionOf(shown_, n_), n_);
  }
}

}  // namespace kavinta
