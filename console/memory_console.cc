/*
 * Implements the test console over a deque of key reads that Type, TypeScan and TypeText fill and
 * ReadKey drains, ending with kNoMoreKeys when empty. Idle counts its calls and runs the actions
 * AtIdle scheduled for that count. Changed, called after each screen operation, fires at most one
 * pending WhenShown action whose text some row now holds.
 */
#include "console/memory_console.h"

#include <utility>
#include <vector>

#include "console/cp857.h"

namespace kavinta {

void MemoryConsole::Type(std::string_view bytes) {
  for (char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

void MemoryConsole::TypeScan(int scan) {
  keys_.push_back(0);
  keys_.push_back(scan);
}

void MemoryConsole::TypeText(std::string_view utf8) { Type(Utf8ToCp857(utf8)); }

void MemoryConsole::AtIdle(int n, std::function<void(MemoryConsole&)> action) {
  // The key is an absolute idle number: with idles_ at 3, AtIdle(2, f) runs f during the fifth
  // Idle; several actions may share one number.
  at_idle_.emplace(idles_ + n, std::move(action));
}

void MemoryConsole::Idle() {
  ++idles_;
  auto [first, last] = at_idle_.equal_range(idles_);
  // The due actions are moved out and erased before any runs, so an action that schedules more or
  // calls Idle again leaves the range untouched.
  std::vector<std::function<void(MemoryConsole&)>> due;
  for (auto it = first; it != last; ++it) due.push_back(std::move(it->second));
  at_idle_.erase(first, last);
  for (auto& action : due) action(*this);
}

void MemoryConsole::WhenShown(std::string_view utf8, std::function<void(MemoryConsole&)> action) {
  when_shown_.emplace_back(Utf8ToCp857(utf8), std::move(action));
}

void MemoryConsole::Changed() {
  for (size_t k = 0; k < when_shown_.size(); ++k) {
    for (int row = 1; row <= screen().rows(); ++row) {
      if (screen().RowBytes(row).find(when_shown_[k].first) == std::string::npos) continue;
      // Taken out of the list before it runs, so it fires once; the return limits each screen
      // operation to one action.
      auto action = std::move(when_shown_[k].second);
      when_shown_.erase(when_shown_.begin() + static_cast<long>(k));
      action(*this);
      return;
    }
  }
}

CellSize MemoryConsole::WindowSize() {
  // A zero column count means no size was set.
  if (window_.cols == 0) return {screen().cols(), screen().rows()};
  return window_;
}

int MemoryConsole::ReadKey() {
  if (keys_.empty()) return kNoMoreKeys;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

std::string MemoryConsole::Text(int row) const {
  std::string bytes = screen().RowBytes(row);
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return Cp857ToUtf8(bytes);
}

static char Hex(int v) { return "0123456789abcdef"[v & 15]; }

std::string MemoryConsole::Foregrounds(int row) const {
  std::string out;
  for (int c = 1; c <= screen().cols(); ++c) out.push_back(Hex(screen().at(c, row).fg));
  return out;
}

std::string MemoryConsole::Backgrounds(int row) const {
  std::string out;
  for (int c = 1; c <= screen().cols(); ++c) out.push_back(Hex(screen().at(c, row).bg));
  return out;
}

size_t MemoryConsole::Cells(std::string_view utf8) {
  size_t n = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others are counted: "é" is
  // two bytes, one cell.
  for (char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string MemoryConsole::Dump() const {
  std::string out;
  for (int r = 1; r <= screen().rows(); ++r) {
    out += std::to_string(r) + "|" + Text(r) + "\n";
  }
  return out;
}

}  // namespace kavinta
