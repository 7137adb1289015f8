#include "run/progress_bar.h"

#include <limits>

#include "run/bar_cells.h"

namespace kavinta {

void ProgressBar::DrawTrack() {
  console_.MoveCursor(kTrackCol, kTrackRow);
  console_.Write(track_);
}

void ProgressBar::Cell(int64_t p, int64_t q) {
  if (q <= 0) return;
  int m = BarOffset(p, q);
  // Drawing the cell just drawn, with nothing drawn since, changes nothing.
  if (m == last_offset_ && console_.generation() == drawn_at_ &&
      console_.screen().fg() == drawn_fg_) {
    return;
  }
  last_offset_ = m;
  console_.MoveCursor(kTrackCol + m, kTrackRow);
  console_.Write(std::string_view(&kBlock, 1));
  drawn_at_ = console_.generation();
  drawn_fg_ = console_.screen().fg();
}

int64_t BarProgress::Show(int64_t done, int64_t total) {
  if (total <= 0) return std::numeric_limits<int64_t>::max();
  bar_.Cell(done, total);
  // Until the offset moves on, a further cell would change nothing: the
  // phases draw nothing else while they run.
  const int m = BarOffset(done, total);
  if (m >= kBarCells - 1) return std::numeric_limits<int64_t>::max();
  return FirstOfOffset(m + 1, total);
}

}  // namespace kavinta
