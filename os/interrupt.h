// Ctrl-C, SIGTERM and SIGHUP (on Windows: Ctrl-C, Ctrl-Break, a closed
// window, logoff and shutdown) end a run in an orderly way. The handlers only
// note the first signal; the run's own thread looks at the note whenever the
// screen changes or waits, at each step of a phase on the command line,
// where a read or write of a file is interrupted, and while it waits for a
// second thread, and then calls ExitForInterrupt, which leaves the terminal
// usable and removes half-written output before the process ends. A second
// thread (os/thread.h) blocks the signals, so that only the run's own
// thread reacts.
//
// Further signals, arriving before the run has reacted to the first, change
// nothing: ending the process at once would leave the terminal raw.
#pragma once

#include <string>

namespace kavinta {

/// Installs the SIGINT, SIGTERM and SIGHUP handlers (once); they only set a flag.
void InstallInterruptHandlers();

/// True once one of those signals has arrived.
bool InterruptPending();

/// Runs the registered cleanups in reverse order, removes registered temporary
/// files, and exits with 128 + the signal number.
[[noreturn]] void ExitForInterrupt();

/// Cleanup run by ExitForInterrupt (the terminal restores itself here).
void RegisterCleanup(void (*fn)(void*), void* arg);
void UnregisterCleanup(void (*fn)(void*), void* arg);

/// A temporary output file to remove if the run is interrupted.
void RegisterTempFile(const std::string& path);
void UnregisterTempFile(const std::string& path);

}  // namespace kavinta
