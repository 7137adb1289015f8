// The console on Windows: a console window's input records read as PC keys,
// and the screen model presented through the console's virtual-terminal
// sequences (the ANSI output of the POSIX terminal) where the console
// understands them, or cell by cell through the console's own output calls
// where it does not (consoles before Windows 10).
//
// Presenting is throttled as on POSIX: a change presents only when the last
// frame is some tens of milliseconds old; whatever waits presents first.
//
// When standard input is not a console (a pipe or a file), keys come from it
// as bytes, one per key, as on POSIX; its end ends the input. When standard
// output is not a console, the ANSI output goes to it as bytes, as on POSIX.
// The console's modes and cursor are put back by Finish, at exit and on an
// interrupt.
#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/terminal.h"
#include "console/terminal_frame.h"

namespace kavinta {

/// Appends the PC key reads of a console key event: a character key as its
/// CP857 byte, a key without a character as 0 and its scan code (Shift, Ctrl
/// or Alt as a PC keyboard reports them), nothing for a key release or a
/// character CP857 lacks. A repeated key counts as often as it repeats.
void AppendKeyEventReads(const KEY_EVENT_RECORD& key, std::deque<int>& reads);

class WindowsConsole : public Console {
 public:
  /// How the screen reaches the user.
  enum class Output {
    kVirtualTerminal,  ///< a console that takes ANSI sequences
    kCells,            ///< a console without them: cells written directly
    kBytes,            ///< a file or a pipe: the ANSI output as UTF-8 bytes
  };

  /// A console over the given handles; the screen takes the console
  /// window's visible size (80 by 25 when the output is no console). Never
  /// fails. `allow_virtual_terminal` false keeps a console to the cells.
  static std::unique_ptr<WindowsConsole> Open(HANDLE in, HANDLE out,
                                              bool allow_virtual_terminal = true);
  ~WindowsConsole() override;

  int ReadKey() override;
  bool KeyPending() override;
  bool InputEnded() override;
  void Idle() override;
  void Delay(int ms) override;
  void Present() override;
  void Tick() override { Changed(); }
  /// Presents the last screen, then leaves the console usable: modes,
  /// colours and cursor as before, the cursor on a fresh line below the
  /// screen's content. Runs once; later calls do nothing.
  void Finish() override;
  CellSize WindowSize() override;

  Output output() const { return output_; }
  bool keys_from_console() const { return in_is_console_; }

 protected:
  void Changed() override;
  void ScreenResized() override;

 private:
  using Clock = std::chrono::steady_clock;

  WindowsConsole(HANDLE in, HANDLE out, bool in_is_console, Output output, CellSize size);
  static void FinishThunk(void* self);

  void CheckInterrupt();
  /// Where a wait may have let the window change size: the run's screen
  /// follows it (Console::FollowWindow) and shows at once.
  void FollowWindowNow();
  /// Waits up to timeout_ms for input, takes what there is and decodes it.
  void Pump(int timeout_ms);
  void TakeConsoleInput();
  void TakeStreamInput(int timeout_ms);
  void DecodePending();
  int PauseLeft() const;
  /// Waits up to timeout_ms for input without taking it.
  void WaitForInput(int timeout_ms);

  void PresentCells();
  void WriteText(const std::string& utf8);

  HANDLE in_, out_;
  bool in_is_console_;
  Output output_;
  bool finished_ = false;
  bool input_ended_ = false;
  bool output_broken_ = false;
  Frame front_;
  int shown_left_ = -1, shown_top_ = -1;  ///< the visible area's corner at the last frame
  Clock::time_point last_present_{};
  Clock::time_point last_input_{};
  std::string pending_;    ///< stream bytes not yet decoded
  std::deque<int> reads_;  ///< decoded key reads not yet taken
};

}  // namespace kavinta
