// The progress bar's arithmetic, in one place: a phase's progress p out of q
// shows as one of 49 cells, at offset p * 50 div q (at most 48), and what
// follows from that for the phases that show work done elsewhere.
#pragma once

#include <cstdint>

#include "records/sort_progress.h"
#include "run/phase_progress.h"

namespace kavinta {

constexpr int kBarCells = 49;

/// The cell offset of p out of q (q > 0): p * 50 div q, within 0..48. Wide
/// arithmetic, so no input size can overflow it.
int BarOffset(int64_t p, int64_t q);

/// The least p whose offset out of q is `offset` (1..48).
int64_t FirstOfOffset(int offset, int64_t q);

/// The sort by partition steps tells, for each step, the first position of
/// its right part. For a list of more than 150 records the offsets these
/// positions show are 0, 1, ..., 48, in this order, whatever the records:
///   - the positions come in ascending order (a step's position follows
///     every position of its left part and precedes every one of its right
///     part);
///   - every position q in 2..n is some step's, or q + 1 is: a step on
///     left..right ends with its scans crossed, i > j and i - j <= 2, so a
///     q in left+1..right is i, or i - 1, or lies in the left part (q <= j),
///     whose own steps cover it, or in the right part, likewise; and every
///     position lies in 2..n+1;
///   - with n > 150 each offset holds two neighbouring positions of
///     2..n+1, the first of them at most n, so one of them is a step's.
/// A sort that goes without partition steps then shows what they would.
bool StepsShowEveryOffset(int32_t n);

/// A position of the partition steps of a list of n records (n > 150) that
/// shows `offset`: 2, the first position any step can have, for offset 0,
/// and the first position of the offset for the others.
int64_t StepPositionOf(int offset, int32_t n);

/// A sort of n records told as progress steps of its phase: each partition
/// step's position; for a sort without partition steps, share by share,
/// the positions that show the cells the steps would have shown.
class SortSteps : public SortProgress {
 public:
  SortSteps(PhaseProgress& progress, int32_t n) : progress_(progress), n_(n) {}
  void Cell(int32_t i) override { progress_.Step(i, n_); }
  bool TakesShares(int32_t n) const override { return StepsShowEveryOffset(n); }
  void Share(int done, int total) override;

 private:
  PhaseProgress& progress_;
  int32_t n_;
  int shown_ = 0;  // offsets shown
};

}  // namespace kavinta
