// Interrupts on Windows: Ctrl-C and Ctrl-Break in the console window, the
// window being closed, the user logging off and the system shutting down,
// and the C runtime's SIGINT, SIGBREAK and SIGTERM.
// The system calls the handler on a thread of its own; like a signal handler
// on POSIX it only notes the event, and the run reacts on its own thread
// (ExitForInterrupt), exiting with the status a POSIX run would have: 130
// for Ctrl-C and Ctrl-Break, 129 for a closed window (a hangup), 143 for
// logoff and shutdown.
//
// After a close, logoff or shutdown event the system ends the process as soon
// as the handler returns, and after a few seconds in any case. The handler
// therefore waits until the run has cleaned up; should the run not get to it
// in time (blocked in a system call), the handler removes the temporary files
// itself before it returns.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/interrupt.h"

namespace kavinta {
namespace {

// The POSIX signal numbers whose exit statuses the run reports.
constexpr int kHangup = 1;
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;

// How long the handler of a close event waits for the run's own cleanup; the
// system allows about five seconds in all.
constexpr DWORD kCloseWaitMs = 3500;

std::atomic<int> g_signal{0};
HANDLE g_cleaned_up = nullptr;  // set once ExitForInterrupt has cleaned up

struct Cleanup {
  void (*fn)(void*);
  void* arg;
  bool operator==(const Cleanup&) const = default;
};

// The lists are changed by the run's thread and, after a close event the run
// did not react to in time, read by the handler's thread.
std::mutex& ListsMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Cleanup>& Cleanups() {
  static std::vector<Cleanup> cleanups;
  return cleanups;
}

std::vector<std::string>& TempFiles() {
  static std::vector<std::string> files;
  return files;
}

void DeleteUtf8(const std::string& path) {
  const int size = static_cast<int>(path.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), size, wide.data(), n);
  DeleteFileW(wide.c_str());
}

void Note(int sig) {
  int none = 0;
  g_signal.compare_exchange_strong(none, sig);
}

// The C runtime's own signals (raise, and SIGINT and SIGBREAK where the
// console events reach the runtime first) take the same way. The runtime
// puts the default back before it calls a handler: the handler puts itself
// back, so that a second one cannot end the run without its cleanup.
void OnRuntimeSignal(int sig) {
  std::signal(sig, OnRuntimeSignal);
  Note(sig == SIGTERM ? kTerminate : kInterrupt);
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
  int sig;
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      sig = kInterrupt;
      break;
    case CTRL_CLOSE_EVENT:
      sig = kHangup;
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      sig = kTerminate;
      break;
    default:
      return FALSE;
  }
  Note(sig);
  if (sig == kInterrupt) return TRUE;  // the run goes on to its own exit
  if (WaitForSingleObject(g_cleaned_up, kCloseWaitMs) != WAIT_OBJECT_0) {
    // Files are opened for deleting while open, so this works even while
    // the run still writes them.
    std::lock_guard<std::mutex> lock(ListsMutex());
    for (const std::string& path : TempFiles()) DeleteUtf8(path);
  }
  return TRUE;
}

}  // namespace

void InstallInterruptHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_cleaned_up = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int sig : {SIGINT, SIGBREAK, SIGTERM}) std::signal(sig, OnRuntimeSignal);
  // Registered after the runtime's own console handler, so called first.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool InterruptPending() { return g_signal.load() != 0; }

void ExitForInterrupt() {
  int sig = g_signal.load();
  if (sig == 0) sig = kInterrupt;
  std::vector<Cleanup> cleanups;
  {
    std::lock_guard<std::mutex> lock(ListsMutex());
    cleanups = std::exchange(Cleanups(), {});
  }
  // A cleanup may unregister itself while it runs: the list is taken first.
  for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) it->fn(it->arg);
  {
    std::lock_guard<std::mutex> lock(ListsMutex());
    for (const std::string& path : TempFiles()) DeleteUtf8(path);
    TempFiles().clear();
  }
  if (g_cleaned_up != nullptr) SetEvent(g_cleaned_up);
  std::exit(128 + sig);
}

void RegisterCleanup(void (*fn)(void*), void* arg) {
  std::lock_guard<std::mutex> lock(ListsMutex());
  Cleanups().push_back({fn, arg});
}

void UnregisterCleanup(void (*fn)(void*), void* arg) {
  std::lock_guard<std::mutex> lock(ListsMutex());
  auto& list = Cleanups();
  list.erase(std::remove(list.begin(), list.end(), Cleanup{fn, arg}), list.end());
}

void RegisterTempFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(ListsMutex());
  TempFiles().push_back(path);
}

void UnregisterTempFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(ListsMutex());
  auto& list = TempFiles();
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

}  // namespace kavinta
