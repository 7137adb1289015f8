#include "console/console.h"

#include <algorithm>
#include <utility>

#include "console/line_editor.h"

namespace kavinta {

void Console::ClearScreen() {
  screen_.Clear();
  Touch();
}

void Console::MoveCursor(int col, int row) {
  screen_.Move(col, row);
  Touch();
}

void Console::ResizeScreen(CellSize size) {
  Screen resized(size.cols, size.rows);
  resized.SetForeground(screen_.fg());
  resized.SetBackground(screen_.bg());
  resized.SetCursorVisible(screen_.cursor_visible());
  resized.Clear();
  screen_ = std::move(resized);
  ScreenResized();
  Touch();
}

void Console::FollowWindow(CellSize needed, std::function<void(Console&)> too_small) {
  following_ = true;
  needed_ = needed;
  too_small_ = std::move(too_small);
  followed_ = WindowSize();
}

bool Console::CheckWindow() {
  if (!following_ || checking_) return false;
  CellSize now = WindowSize();
  if (now == followed_) return false;
  checking_ = true;
  Screen run_screen = screen_;
  if ((now.cols < needed_.cols || now.rows < needed_.rows) && too_small_) {
    too_small_(*this);
    now = WindowSize();
  }
  // The run's screen again: what its top left holds stays, the cursor too
  // where it still fits. It never grows: a window that grew shows it whole
  // as it is (the screens take 80 by 25 cells), and no report of a size
  // larger than the window can make a paint run past the window's edge.
  now = {std::min(now.cols, run_screen.cols()), std::min(now.rows, run_screen.rows())};
  Screen resized(now.cols, now.rows);
  resized.SetForeground(run_screen.fg());
  resized.SetBackground(run_screen.bg());
  resized.SetCursorVisible(run_screen.cursor_visible());
  resized.Clear();
  resized.CopyFrom(run_screen);
  screen_ = std::move(resized);
  followed_ = now;
  ScreenResized();
  ++generation_;
  Changed();
  checking_ = false;
  return true;
}

void Console::SetForeground(int fg) { screen_.SetForeground(fg); }

void Console::SetBackground(int bg) { screen_.SetBackground(bg); }

void Console::Write(std::string_view text) {
  screen_.Write(text);
  Touch();
}

void Console::WriteLine(std::string_view text) {
  screen_.Write(text);
  screen_.Write("\r\n");
  Touch();
}

void Console::DeleteLine() {
  screen_.DeleteLine();
  Touch();
}

void Console::CursorOn() {
  screen_.SetCursorVisible(true);
  Touch();
}

void Console::CursorOff() {
  screen_.SetCursorVisible(false);
  Touch();
}

std::string Console::ReadLine() {
  LineEditor editor;
  int cols = screen_.cols();
  // Linear cell index of the line's first character; it moves up a row when
  // the echo scrolls the screen.
  int start = (screen_.cursor_row() - 1) * cols + (screen_.cursor_col() - 1);
  auto move_to = [&](int pos) {
    int lin = start + pos;
    if (lin >= 0) screen_.Move(lin % cols + 1, lin / cols + 1);
  };
  for (;;) {
    int key = ReadKey();
    bool extended = false;
    if (key == 0) {
      key = ReadKey();
      extended = true;
    }
    // The window may have changed size while the key was awaited: the line
    // keeps its row and column in a screen of another width.
    if (screen_.cols() != cols) {
      const int row = start >= 0 ? start / cols : -((-start + cols - 1) / cols);
      const int col = start - row * cols;
      cols = screen_.cols();
      start = row * cols + col;
    }
    if (key == kNoMoreKeys) break;
    switch (editor.Feed(key, extended)) {
      case LineEditor::Action::kNone:
        continue;
      case LineEditor::Action::kInserted: {
        screen_.Write(std::string_view(&editor.text().back(), 1));
        int actual = (screen_.cursor_row() - 1) * cols + (screen_.cursor_col() - 1);
        start = actual - editor.pos();
        break;
      }
      case LineEditor::Action::kOverwrote:
        move_to(editor.pos() - 1);
        screen_.Write(std::string_view(&editor.text()[editor.pos() - 1], 1));
        move_to(editor.pos());
        break;
      case LineEditor::Action::kErased:
        move_to(editor.pos());
        screen_.Write(" ");
        move_to(editor.pos());
        break;
      case LineEditor::Action::kCleared:
        move_to(0);
        screen_.Write(std::string(editor.old_size(), ' '));
        move_to(0);
        break;
      case LineEditor::Action::kMoved:
        move_to(editor.pos());
        break;
      case LineEditor::Action::kDone:
        screen_.Write("\r\n");
        Touch();
        return editor.text();
    }
    Touch();
  }
  // The input ended: take the line as if Enter had been pressed.
  screen_.Write("\r\n");
  Touch();
  return editor.text();
}

}  // namespace kavinta
