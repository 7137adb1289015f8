// Work split in two for the second processor.
#pragma once

#include <system_error>
#include <thread>

namespace kavinta {

/// Runs `work(0)` on this thread and `work(1)` on a second one at the same
/// time, and returns when both are done; without a second processor, or
/// without a thread to be had, runs both here, one after the other.
template <class Work>
void OnTwoThreads(const Work& work) {
  std::thread other;
  if (std::thread::hardware_concurrency() >= 2) {
    try {
      other = std::thread([&work] { work(1); });
    } catch (const std::system_error&) {
    }
  }
  work(0);
  if (other.joinable()) {
    other.join();
  } else {
    work(1);
  }
}

}  // namespace kavinta
