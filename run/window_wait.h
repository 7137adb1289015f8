// The screens of both programs take an area of 80 by 25 cells. In a smaller
// window they would come out cut off and jumbled, so before the banner a
// run in a smaller window shows one line asking for a larger one (with the
// window's size now) and waits: as soon as the window is large enough the
// run goes on with the screens drawn as usual; a key pressed meanwhile ends
// the run. A window made too small later, in any phase, shows the same
// request and waits again, and the run's screen then comes back whole. A
// console without a window to enlarge (the screen goes to a file, the keys
// come from a script) never waits.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

namespace kavinta {

/// The window size the screens need.
constexpr CellSize kNeededWindow{80, 25};

/// Waits until the console's window is at least kNeededWindow; then the
/// screen takes the window's size, blank, and the answer is true. False when
/// a key ended the wait (the key is left pending); the run then ends without
/// writing anything.
bool WaitForLargeEnoughWindow(Console& console);

/// The request for a larger window, in CP857, broken at blanks into lines
/// that fit a window `cols` wide (a word longer than a line is cut).
std::vector<std::string> TooSmallLines(CellSize window);

/// For a window made too small in the middle of a run: shows the request
/// and waits until the window is large enough again. Keys pressed
/// meanwhile stay for the run; a signal ends the run; a console no one can
/// enlarge (its input has ended) goes on at once.
void WaitWhileTooSmall(Console& console);

}  // namespace kavinta
