// The console the screens and the progress bar talk to: the ten operations of
// a PC text console (clear, move, colours, write, read line, read key, key
// pending, delay, delete line, cursor on/off). The screen operations work on
// a Screen model held here; an implementation supplies the keys, the delays
// and, for a real terminal, the presenting of changed cells.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace kavinta {

/// PC key codes as Read key returns them. A key without a character arrives
/// as two reads: 0, then its scan code.
enum KeyCode : int {
  kKeyBackspace = 8,
  kKeyEnter = 13,
  kKeyEsc = 27,
  kScanF1 = 59,  // F1-F10: 59-68
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanDelete = 83,
};

/// Read key's answer when the input has ended (a script or pipe ran out).
constexpr int kNoMoreKeys = -1;

/// The longest line Read line accepts.
constexpr int kMaxLineChars = 254;

/// A size in character cells.
struct CellSize {
  int cols = 0;
  int rows = 0;
  bool operator==(const CellSize&) const = default;
};

class Console {
 public:
  Console(int cols, int rows) : screen_(cols, rows) {}
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen operations; texts are code-page 857 bytes.
  void ClearScreen();
  void MoveCursor(int col, int row);
  void SetForeground(int fg);
  void SetBackground(int bg);
  void Write(std::string_view text);
  /// Writes the text followed by 13 10.
  void WriteLine(std::string_view text);
  void DeleteLine();
  void CursorOn();
  void CursorOff();

  /// The echoing line editor: at most 254 characters, Backspace at the end
  /// only, Left/Right/Home/End move and typing there overwrites, Esc clears,
  /// Enter writes 13 10 and returns the line. When the input ends, returns
  /// what it holds as if Enter had been pressed.
  std::string ReadLine();

  /// Waits for a key and returns its code (see KeyCode), or kNoMoreKeys.
  virtual int ReadKey() = 0;
  /// True at once if a key is pending; never waits.
  virtual bool KeyPending() = 0;
  /// True when no key can ever arrive again (a script or pipe has ended).
  virtual bool InputEnded() = 0;
  /// Waits a little (for the closing wait between Key pending polls) without
  /// spending processor time; returns early when input arrives.
  virtual void Idle() = 0;
  virtual void Delay(int ms) = 0;
  /// Shows the screen now (a terminal throttles presenting otherwise).
  virtual void Present() {}
  /// Called by a long phase between its reads while it may draw nothing for
  /// a long time (one huge line, an input of unknown size): a terminal shows
  /// a change it held back and ends the run when a signal has arrived.
  virtual void Tick() {}
  /// The run is over: a terminal is left usable; the screen stays as it is.
  virtual void Finish() {}

  /// The size of the window the screen shows in, now. A console whose
  /// window the user cannot be waiting at (the screen goes to a file, the
  /// keys come from a script or have ended) answers the screen's size.
  virtual CellSize WindowSize() { return {screen_.cols(), screen_.rows()}; }
  /// Gives the screen a new size (for a window that has changed size): every
  /// cell blank in the current colours, the cursor at (1, 1); the colours and
  /// whether the cursor shows stay.
  void ResizeScreen(CellSize size);

  /// From now on the console follows its window. When the window's size
  /// changes, a terminal paints all of the screen again (what the terminal
  /// showed is lost in a resize); a screen larger than the window shrinks
  /// to it, keeping what its top left holds. A window smaller than `needed` calls
  /// `too_small` first, which shows what it likes on a screen of the
  /// window's size and returns once the window is large enough again (or
  /// no one can enlarge it); the run's screen then comes back whole.
  void FollowWindow(CellSize needed, std::function<void(Console&)> too_small);

  const Screen& screen() const { return screen_; }
  /// Counts screen operations; the progress bar skips a cell that would
  /// change nothing because nothing was drawn since it was last drawn.
  uint64_t generation() const { return generation_; }

 protected:
  /// Called after every screen operation.
  virtual void Changed() {}
  /// Looks at the window's size, for a console that follows it (see
  /// FollowWindow); true when the screen changed with it. Every screen
  /// operation calls it; a console calls it where it waits too.
  bool CheckWindow();
  /// Called when the screen has a new size, before the Changed that follows:
  /// a terminal no longer knows what it shows.
  virtual void ScreenResized() {}

 private:
  void Touch() {
    ++generation_;
    Changed();
    CheckWindow();
  }

  Screen screen_;
  uint64_t generation_ = 0;
  // Following the window: the size it had when last looked at.
  bool following_ = false;
  bool checking_ = false;
  CellSize followed_{};
  CellSize needed_{};
  std::function<void(Console&)> too_small_;
};

}  // namespace kavinta
