/*
 * Keeps the one thread-count setting and the split sizes that all split work reads, and runs one
 * piece of work on a second thread. With no count chosen, ThreadCount counts the processors once
 * and caps them at 2. ScopedThreading puts in a count and sizes, and its destructor restores the
 * old ones. SecondThread::Start hands the work to a system thread, which marks it done under the
 * mutex and signals; Join may call a tick while it waits.
 */
#include "records/two_threads.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kavinta {
namespace {

// Set before any work starts (the command line, a test) and read by it.
std::atomic<int> chosen_count{0};
SplitSizes split_sizes;

int MachineCount() {
  static const int count = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
  return count;
}

}  // namespace

int ThreadCount() {
  const int chosen = chosen_count.load(std::memory_order_relaxed);
  return chosen == 0 ? MachineCount() : chosen;
}

void SetThreadCount(int count) {
  // Maps any count to 0, 1 or 2: 8 stores 2, and -3 stores 0, which means as the machine allows.
  chosen_count.store(count <= 0 ? 0 : count == 1 ? 1 : 2, std::memory_order_relaxed);
}

const SplitSizes& Splits() { return split_sizes; }

ScopedThreading::ScopedThreading(int count, SplitSizes sizes)
    : old_count_(chosen_count.load()), old_sizes_(split_sizes) {
  SetThreadCount(count);
  split_sizes = sizes;
}

ScopedThreading::~ScopedThreading() {
  chosen_count.store(old_count_);
  split_sizes = old_sizes_;
}

bool SecondThread::Start(std::function<void()> work) {
  if (started() || ThreadCount() < 2) return false;
  work_ = std::move(work);
  done_ = false;
  return thread_.Start(
      [](void* p) {
        auto* self = static_cast<SecondThread*>(p);
        self->work_();
        // done_ is set under the lock, so Join's wait predicate cannot miss the notify.
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->done_ = true;
        self->ended_.notify_one();
      },
      this);
}

void SecondThread::Join(const std::function<void()>& tick) {
  if (!started()) return;
  if (tick) {
    // Woken at once when the work ends, and every few milliseconds before.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      lock.unlock();
      tick();
      lock.lock();
      // The predicate ends the wait at once when done_ is set; otherwise the timeout lets tick run
      // again about 2 ms later.
      ended_.wait_for(lock, std::chrono::milliseconds(2), [this] { return done_; });
    }
  }
  // Without a tick, this blocks here until the work ends.
  thread_.Join();
}

}  // namespace kavinta
