#include "os/large_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kavinta {
namespace {

// The plan of a ScopedLargeMemoryFaults, while one lives. The counts are
// atomic: reservations come from both threads at once.
struct ActivePlan {
  LargeMemoryFaults plan;
  std::thread::id planner;
  std::atomic<int64_t> this_thread{0};
  std::atomic<int64_t> other_threads{0};
  std::atomic<int64_t> failed{0};
};
std::atomic<ActivePlan*> active{nullptr};

/// Counts a reservation; true when the plan makes it fail.
bool PlannedFailure() {
  ActivePlan* a = active.load(std::memory_order_acquire);
  if (a == nullptr) return false;
  const bool here = std::this_thread::get_id() == a->planner;
  const LargeMemoryFaults::Side& side = here ? a->plan.this_thread : a->plan.other_threads;
  const int64_t nth = (here ? a->this_thread : a->other_threads).fetch_add(1) + 1;
  const bool fail = side.from > 0 && nth >= side.from && nth - side.from < side.count;
  if (fail) a->failed.fetch_add(1);
  return fail;
}

#ifdef KAVINTA_SMALL_BLOCKS
// A build for fuzzing takes its blocks from the heap: a short input then
// costs no mapping of its own, and AddressSanitizer sees a read past the
// end of any block.
namespace heap {
void* Reserve(size_t bytes, Pages) { return std::calloc(bytes == 0 ? 1 : bytes, 1); }
void Release(void* p, size_t) { std::free(p); }
void* Resize(void* p, size_t bytes, size_t new_bytes) {
  void* moved = std::realloc(p, new_bytes == 0 ? 1 : new_bytes);
  if (moved != nullptr && new_bytes > bytes) {
    std::memset(static_cast<char*>(moved) + bytes, 0, new_bytes - bytes);
  }
  return moved;
}
void Forget(void*, size_t) {}
void PreferHugePages(void*, size_t) {}
bool Move(void*, size_t, void*) { return false; }
bool PagesCanMove() { return false; }
}  // namespace heap
namespace blocks = heap;
#else
namespace blocks = system_memory;
#endif

}  // namespace

void ShareOneHeapArena() { system_memory::ShareOneHeapArena(); }

void* ReserveLarge(size_t bytes, Pages pages) {
  if (PlannedFailure()) return nullptr;
  return blocks::Reserve(bytes, pages);
}

void ReleaseLarge(void* p, size_t bytes) { blocks::Release(p, bytes); }

void* ResizeLarge(void* p, size_t bytes, size_t new_bytes) {
  if (new_bytes > bytes && PlannedFailure()) return nullptr;
  return blocks::Resize(p, bytes, new_bytes);
}

void ForgetLarge(void* p, size_t bytes) { blocks::Forget(p, bytes); }

void PreferHugePages(void* p, size_t bytes) { blocks::PreferHugePages(p, bytes); }

bool MoveLarge(void* from, size_t bytes, void* to) {
  const ActivePlan* a = active.load(std::memory_order_acquire);
  if (a != nullptr && a->plan.refuse_moves) return false;
  return blocks::Move(from, bytes, to);
}

bool PagesCanMove() { return blocks::PagesCanMove(); }

ScopedLargeMemoryFaults::ScopedLargeMemoryFaults(LargeMemoryFaults plan) {
  auto* a = new ActivePlan;
  a->plan = plan;
  a->planner = std::this_thread::get_id();
  active.store(a, std::memory_order_release);
}

ScopedLargeMemoryFaults::~ScopedLargeMemoryFaults() {
  delete active.exchange(nullptr, std::memory_order_acq_rel);
}

int64_t ScopedLargeMemoryFaults::this_thread_reservations() const {
  return active.load()->this_thread.load();
}

int64_t ScopedLargeMemoryFaults::other_thread_reservations() const {
  return active.load()->other_threads.load();
}

int64_t ScopedLargeMemoryFaults::failed() const { return active.load()->failed.load(); }

}  // namespace kavinta
