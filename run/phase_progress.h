// How far a phase has come, as the phases tell it and the run shows it.
#pragma once

#include <cstdint>

namespace kavinta {

/// How far a phase has come. The run layer shows it: a progress bar on the
/// working screen, or a status line on the command line.
class PhaseProgress {
 public:
  virtual ~PhaseProgress() = default;

  /// A step is due for `done` out of `total` (total <= 0: unknown). Cheap
  /// when it cannot show anything new, so phases may call it per record.
  void Step(int64_t done, int64_t total) {
    if (done >= next_ || total != total_) {
      total_ = total;
      next_ = Show(done, total);
    }
  }
  /// Steps from `from` on to `done`, once at each cell of the bar between:
  /// work done elsewhere shows cell by cell, as if its steps had come one
  /// by one.
  void StepThrough(int64_t from, int64_t done, int64_t total);
  /// A long stretch without steps (one huge line, a pipe): the run looks at
  /// signals and shows what it held back.
  virtual void Tick() {}

 protected:
  /// Shows the step; returns the least `done` whose step could show
  /// something new.
  virtual int64_t Show(int64_t done, int64_t total) = 0;

 private:
  int64_t next_ = 0;
  int64_t total_ = 0;
};

/// Progress that nobody sees: for work done on a second thread, whose
/// progress the first shows.
class NoProgress : public PhaseProgress {
  int64_t Show(int64_t, int64_t) override { return INT64_MAX; }
};

}  // namespace kavinta
