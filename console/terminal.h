// The console of the terminal (or console window) the program runs in, over
// its standard input and output; each platform has its implementation
// (terminal_posix.cc, terminal_win32.cc).
#pragma once

#include <memory>

#include "console/console.h"

namespace kavinta {

/// Opens the console: raw keys when standard input is a terminal, keys as
/// bytes when it is a pipe or file; the screen presented on standard output.
/// The terminal is left usable by Finish, at exit and on an interrupt.
std::unique_ptr<Console> OpenTerminal();

}  // namespace kavinta
