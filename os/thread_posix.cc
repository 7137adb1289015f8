#include <pthread.h>
#include <signal.h>

#include <cstring>

#include "os/thread.h"

namespace kavinta {

static_assert(sizeof(pthread_t) <= 16);

bool SystemThread::Start(void (*run)(void*), void* arg) {
  if (started_) return false;
  run_ = run;
  arg_ = arg;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kStackBytes);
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
  if (failed != 0) return false;
  std::memcpy(handle_, &thread, sizeof thread);
  started_ = true;
  return true;
}

void SystemThread::Join() {
  if (!started_) return;
  pthread_t thread;
  std::memcpy(&thread, handle_, sizeof thread);
  pthread_join(thread, nullptr);
  started_ = false;
}

}  // namespace kavinta
