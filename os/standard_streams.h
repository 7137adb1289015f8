// Standard output and standard error for the command line: whether one is a
// terminal (the progress line is shown only there), and writing UTF-8 text
// to them (on a Windows console it is shown through the console's own
// calls, so that Turkish letters come out right).
#pragma once

#include <string_view>

namespace kavinta {

enum class StandardStream { kOutput, kError };

bool IsTerminal(StandardStream stream);

/// Writes UTF-8 text; a failure (a closed pipe) is ignored.
void WriteText(StandardStream stream, std::string_view utf8);

}  // namespace kavinta
