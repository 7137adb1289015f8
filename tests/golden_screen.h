// The golden-screen check of the unit tests: the whole in-memory screen
// against the texts and colours it must show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"

namespace kavinta {

/// One text expected on the screen: `text` (UTF-8) stands at (col, row) in
/// foreground `fg` on background `bg` (PC colours).
struct ScreenText {
  int row;
  int col;
  std::string text;
  int fg;
  int bg = 3;
};

/// Expects the screen to show exactly these texts: each at its place and in
/// its colours, nothing else on its row, every other row blank, and every
/// cell of the screen on background `screen_bg`.
inline void ExpectScreen(const MemoryConsole& console, const std::vector<ScreenText>& texts,
                         int screen_bg = 3) {
  const char* hex = "0123456789abcdef";
  for (int row = 1; row <= console.screen().rows(); ++row) {
    std::string want;
    for (const ScreenText& t : texts) {
      if (t.row != row) continue;
      if (want.size() < static_cast<size_t>(t.col - 1)) want.resize(t.col - 1, ' ');
      want = want.substr(0, t.col - 1) + t.text;
    }
    EXPECT_EQ(console.Text(row), want) << "row " << row << "\n" << console.Dump();
    std::string bg = console.Backgrounds(row);
    for (const ScreenText& t : texts) {
      if (t.row != row) continue;
      // The text's cells: its characters, counted as the screen holds them.
      const size_t cells = MemoryConsole::Cells(t.text);
      EXPECT_EQ(console.Foregrounds(row).substr(t.col - 1, cells), std::string(cells, hex[t.fg]))
          << "foreground of row " << row << " from column " << t.col;
      EXPECT_EQ(bg.substr(t.col - 1, cells), std::string(cells, hex[t.bg]))
          << "background of row " << row << " from column " << t.col;
      bg.replace(t.col - 1, cells, cells, hex[screen_bg]);
    }
    EXPECT_EQ(bg, std::string(bg.size(), hex[screen_bg])) << "background of row " << row;
  }
}

}  // namespace kavinta
