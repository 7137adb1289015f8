#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "os/thread.h"

namespace kavinta {

static_assert(sizeof(pthread_t) <= 16);

bool SystemThread::Start(void (*run)(void*), void* arg) {
  if (started_) return false;
  run_ = run;
  arg_ = arg;
  // The stack, above a guard page that ends a runaway recursion.
  const size_t guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* stack = mmap(nullptr, guard + kStackBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return false;
  mprotect(stack, guard, PROT_NONE);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0 ||
      pthread_attr_setstack(&attributes, static_cast<char*>(stack) + guard, kStackBytes) != 0) {
    munmap(stack, guard + kStackBytes);
    return false;
  }
  // The new thread starts with every signal blocked, as it inherits this
  // thread's mask for the moment: signals reach the run's own thread,
  // which reacts to them (os/interrupt.h), never the second in the middle
  // of its work.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  const int failed = pthread_create(
      &thread, &attributes,
      [](void* p) -> void* {
        const auto* self = static_cast<SystemThread*>(p);
        self->run_(self->arg_);
        return nullptr;
      },
      this);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  if (failed != 0) {
    munmap(stack, guard + kStackBytes);
    return false;
  }
  stack_ = stack;
  std::memcpy(handle_, &thread, sizeof thread);
  started_ = true;
  return true;
}

void SystemThread::Join() {
  if (!started_) return;
  pthread_t thread;
  std::memcpy(&thread, handle_, sizeof thread);
  pthread_join(thread, nullptr);
  munmap(stack_, static_cast<size_t>(sysconf(_SC_PAGESIZE)) + kStackBytes);
  stack_ = nullptr;
  started_ = false;
}

}  // namespace kavinta
