// Standard output and standard error for the command line: whether one is a
// terminal (the progress line is shown only there), and writing UTF-8 text
// to them (on a Windows console it is shown through the console's own
// calls, so that Turkish letters come out right). And the console window a
// Windows program started from Explorer has to itself, which closes as the
// program ends: the command line waits there for a key before it ends.
#pragma once

#include <string_view>

namespace kavinta {

enum class StandardStream { kOutput, kError };

bool IsTerminal(StandardStream stream);

/// Writes UTF-8 text; a failure (a closed pipe) is ignored.
void WriteText(StandardStream stream, std::string_view utf8);

/// True when the process is alone on a console window that closes as it
/// ends (Windows started it in a console of its own: a double-click, a text
/// dropped on the program) and both standard input and output are that
/// console. False in a command prompt or PowerShell, which share their
/// console, when either stream is redirected, and always on POSIX, where a
/// terminal outlives the programs run in it.
bool ConsoleOfItsOwn();

/// Waits for one key pressed on the console of standard input; keys typed
/// before the wait do not count, nor do Shift, Ctrl, Alt and the lock keys
/// alone. Returns at once when standard input is no console (and on POSIX,
/// which has no window to keep open). An interrupt (Ctrl-C, a closed window)
/// ends the process through ExitForInterrupt.
void WaitForKey();

}  // namespace kavinta
