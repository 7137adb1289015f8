#include "run/window_wait.h"

#include <algorithm>

#include "console/cp857.h"
#include "run/screens.h"

namespace kavinta {
namespace {

bool LargeEnough(CellSize size) {
  return size.cols >= kNeededWindow.cols && size.rows >= kNeededWindow.rows;
}

std::string SizeText(CellSize size) {
  return std::to_string(size.cols) + " × " + std::to_string(size.rows);
}

/// The request on a cleared screen of the window's size, in the terminal's
/// own colours, from the top left; the lines that do not fit are left out.
void ShowRequest(Console& c, CellSize window) {
  c.SetForeground(kLightGrey);
  c.SetBackground(kBlack);
  c.CursorOff();
  if (c.screen().cols() != window.cols || c.screen().rows() != window.rows) {
    c.ResizeScreen(window);
  } else {
    c.ClearScreen();
  }
  const std::vector<std::string> lines = TooSmallLines(window);
  const int shown = std::min(static_cast<int>(lines.size()), window.rows);
  for (int i = 0; i < shown; ++i) WriteAt(c, 1, i + 1, lines[static_cast<size_t>(i)]);
  c.Present();
}

}  // namespace

std::vector<std::string> TooSmallLines(CellSize window) {
  const std::string text =
      Utf8ToCp857("Pencere en az " + SizeText(kNeededWindow) + " olmalı, şimdi " +
                  SizeText(window) + ". Lütfen büyütünüz; çıkmak için bir tuşa basınız.");
  // A line filling the last column would move the cursor past it, and on
  // the last row scroll the screen: lines keep that column free.
  const size_t width = static_cast<size_t>(std::max(window.cols - 1, 1));
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    while (word.size() > width) {  // too long for any line: cut
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void WaitWhileTooSmall(Console& c) {
  CellSize window = c.WindowSize();
  ShowRequest(c, window);
  while (!c.InputEnded()) {
    c.Idle();
    const CellSize now = c.WindowSize();
    if (LargeEnough(now)) return;
    if (now != window) {
      window = now;
      ShowRequest(c, window);
    }
  }
}

bool WaitForLargeEnoughWindow(Console& c) {
  CellSize window = c.WindowSize();
  if (LargeEnough(window)) return true;
  ShowRequest(c, window);
  for (;;) {
    if (c.KeyPending()) return false;
    // No key can come to end the wait, so no one is there to enlarge the
    // window either: the run goes on in the window it has.
    if (c.InputEnded()) break;
    c.Idle();
    CellSize now = c.WindowSize();
    if (LargeEnough(now)) break;
    if (now != window) {
      window = now;
      ShowRequest(c, window);
    }
  }
  c.ResizeScreen(c.WindowSize());
  return true;
}

}  // namespace kavinta
