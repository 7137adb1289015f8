/*
 * Starts and joins a SystemThread on Windows: the new thread calls the stored run_ with arg_, and
 * its handle is kept as raw bytes in handle_ until Join waits for it and closes it.
 */
#include <windows.h>

#include <cstring>

#include "os/thread.h"

namespace kavinta {

static_assert(sizeof(HANDLE) <= 16);

bool SystemThread::Start(void (*run)(void*), void* arg) {
  if (started_) return false;
  run_ = run;
  arg_ = arg;
  // STACK_SIZE_PARAM_IS_A_RESERVATION makes kStackBytes the stack's reserved address space, not
  // its committed size.
  HANDLE thread = CreateThread(
      nullptr, kStackBytes,
      [](LPVOID p) -> DWORD {
        const auto* self = static_cast<SystemThread*>(p);
        self->run_(self->arg_);
        return 0;
      },
      this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  std::memcpy(handle_, &thread, sizeof thread);
  started_ = true;
  return true;
}

void SystemThread::Join() {
  if (!started_) return;
  HANDLE thread;
  std::memcpy(&thread, handle_, sizeof thread);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  started_ = false;
}

}  // namespace kavinta
