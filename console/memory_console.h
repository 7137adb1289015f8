// A console in memory for tests: the screen model, a scripted queue of key
// reads and a log of delays (a delay returns at once). Tests drive whole
// program runs through it and compare the screen row by row, with colours.
// The window the screen shows in has a size of its own that a test sets, and
// things that happen while the run idles (the window resized, a key typed)
// can be scripted for the n-th idle.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace kavinta {

class MemoryConsole : public Console {
 public:
  explicit MemoryConsole(int cols = 80, int rows = 25) : Console(cols, rows) {}

  /// Queues key reads: each byte is one read (0 then a scan code for keys
  /// without a character).
  void Type(std::string_view bytes);
  /// Queues the two reads of a key without a character.
  void TypeScan(int scan);
  /// Texts are given in UTF-8 and queued as CP857 bytes.
  void TypeText(std::string_view utf8);

  /// The window's size from now on (the screen's size until set).
  void SetWindowSize(CellSize size) { window_ = size; }
  /// Runs `action` during the n-th call of Idle from now (n >= 1).
  void AtIdle(int n, std::function<void(MemoryConsole&)> action);
  /// Runs `action` once, right after the screen operation that first makes
  /// some row show `utf8` (a phase's label, a prompt).
  void WhenShown(std::string_view utf8, std::function<void(MemoryConsole&)> action);

  int ReadKey() override;
  bool KeyPending() override { return !keys_.empty(); }
  /// No key queued and none scripted to come.
  bool InputEnded() override { return keys_.empty() && at_idle_.empty(); }
  void Idle() override;
  void Delay(int ms) override { delays_.push_back(ms); }
  CellSize WindowSize() override;

  const std::vector<int>& delays() const { return delays_; }
  int idles() const { return idles_; }
  size_t keys_left() const { return keys_.size(); }

  /// Row r as UTF-8 text with trailing blanks removed.
  std::string Text(int row) const;
  /// Row r's colours, one character per cell: the foreground as a hex digit.
  std::string Foregrounds(int row) const;
  /// Row r's backgrounds, one hex digit per cell.
  std::string Backgrounds(int row) const;
  /// How many cells a UTF-8 text takes on the screen (one per character).
  static size_t Cells(std::string_view utf8);
  /// The whole screen as text rows (for failure messages).
  std::string Dump() const;

 protected:
  void Changed() override;

 private:
  std::deque<int> keys_;
  std::vector<int> delays_;
  CellSize window_{};  ///< {0, 0}: the screen's size
  int idles_ = 0;
  std::multimap<int, std::function<void(MemoryConsole&)>> at_idle_;  ///< by idle number
  std::vector<std::pair<std::string, std::function<void(MemoryConsole&)>>> when_shown_;  ///< CP857
};

}  // namespace kavinta
