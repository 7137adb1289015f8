// The one way the programs use a second processor.
//
// Work that pays to split (reading a large text, telling its encoding,
// relabelling and sorting many keys and values, writing a large index) asks
// here whether a second thread may run, and starts it here. One setting
// decides for all of it: the --threads option, or a test that runs each
// split path on one thread and on two and compares what they leave. The
// machine's processors are counted once, the first time it matters.
//
// Sizes below which a second thread costs more than it saves are here too,
// one for each kind of work, so that a test can lower them all at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "os/thread.h"

namespace kavinta {

/// The sizes from which each kind of work is split between two threads.
struct SplitSizes {
  /// A text read in two parts, and its encoding told in two halves (bytes).
  int64_t read_bytes = int64_t{4} << 20;
  /// An index written in two halves (records).
  int32_t write_records = 1 << 18;
  /// The keys of a list relabelled after a renumbering, or counted into
  /// order (records).
  int32_t key_records = 1 << 18;
  /// The values of a table sorted for a renumbering (values).
  int32_t sort_values = 1 << 16;
  /// The least of the other thread's part, still to be read, that the
  /// thread done first with its part of a text takes from it (bytes; an
  /// eighth of that part at least). Tests that count what a run reserves
  /// keep it large: what is taken depends on the threads' pace.
  int64_t take_bytes = int64_t{512} << 10;
};

/// How many threads the work may take: 1, or 2. Set by SetThreadCount, or
/// else 2 on a machine of two processors or more.
int ThreadCount();
/// 1: never a second thread; 2: two, even on one processor; 0: as the
/// machine allows. Other counts are taken as 2.
void SetThreadCount(int count);
const SplitSizes& Splits();
/// Whether work of `size` is split: a second thread may run, and the size
/// reaches `from`.
inline bool SplitFrom(int64_t size, int64_t from) { return ThreadCount() >= 2 && size >= from; }

/// For tests: a thread count and split sizes while it lives.
class ScopedThreading {
 public:
  explicit ScopedThreading(int count, SplitSizes sizes = {});
  ~ScopedThreading();
  ScopedThreading(const ScopedThreading&) = delete;
  ScopedThreading& operator=(const ScopedThreading&) = delete;

 private:
  int old_count_;
  SplitSizes old_sizes_;
};

/// One piece of work on a second thread while this thread does another.
/// The work owns what it touches until Join returns.
class SecondThread {
 public:
  SecondThread() = default;
  /// Joins the work if it still runs.
  ~SecondThread() { Join(); }
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;

  /// Starts `work` on a second thread. False, with nothing started, where
  /// ThreadCount() is 1 or the system gives no thread: the caller then does
  /// the whole work its one-thread way.
  bool Start(std::function<void()> work);
  bool started() const { return thread_.started(); }
  /// Waits for the work to end; `tick` is called every few milliseconds
  /// meanwhile, so that a run heeds signals and shows its screen.
  void Join(const std::function<void()>& tick = nullptr);

 private:
  std::function<void()> work_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;  // under mutex_
  SystemThread thread_;
};

/// Runs work(0) on this thread and work(1) on a second one at the same
/// time, and returns when both are done. Where `split` is false (a size
/// below its split size), ThreadCount() is 1 or the system gives no
/// thread, both run here, one after the other: the two parts of the work
/// must not depend on their order.
template <class Work>
void OnTwoThreads(const Work& work, bool split = true) {
  SecondThread second;
  if (!split || !second.Start([&work] { work(1); })) {
    work(0);
    work(1);
    return;
  }
  work(0);
  second.Join();
}

}  // namespace kavinta
