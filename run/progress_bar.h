// The progress bar of the working screen: a track of 49 cells on row 17,
// columns 16 to 64, drawn empty (yellow) at the start of a phase, filled
// cell by cell (blue) while it runs, and drawn full at its end.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "run/bar_cells.h"
#include "run/program.h"

namespace kavinta {

class ProgressBar {
 public:
  static constexpr int kTrackCol = 16;
  static constexpr int kTrackRow = 17;
  static constexpr int kCells = kBarCells;
  /// The track cell: CP857 upper half block.
  static constexpr char kBlock = '\xDF';

  explicit ProgressBar(Console& console) : console_(console), track_(kCells, kBlock) {}

  /// Draws the whole track at (16, 17) in the current colours.
  void DrawTrack();
  /// Draws the cell of p out of q (BarOffset) in the current colours; a q
  /// of 0 or less (an input whose size is unknown) draws nothing.
  void Cell(int64_t p, int64_t q);

  /// The offset of the last cell drawn, or -1 before the first.
  int last_offset() const { return last_offset_; }

 private:
  Console& console_;
  std::string track_;
  int last_offset_ = -1;
  uint64_t drawn_at_ = 0;  // console generation right after the last cell
  uint8_t drawn_fg_ = 0;
};

/// A phase's progress shown as cells of the bar.
class BarProgress : public PhaseProgress {
 public:
  BarProgress(ProgressBar& bar, Console& console) : bar_(bar), console_(console) {}
  void Tick() override { console_.Tick(); }

 protected:
  int64_t Show(int64_t done, int64_t total) override;

 private:
  ProgressBar& bar_;
  Console& console_;
};

}  // namespace kavinta
