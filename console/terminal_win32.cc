#include "console/terminal_win32.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/cp857.h"
#include "console/key_decoder.h"
#include "os/interrupt.h"

namespace kavinta {
namespace {

// A change presents only when the last frame is at least this old.
constexpr auto kPresentInterval = std::chrono::milliseconds(40);
// Stream input: a UTF-8 character cut short counts as paused after this long.
constexpr int kPauseMs = 50;
// The longest a wait sleeps before it looks at the interrupt flag again.
constexpr int kWaitSliceMs = 100;
// An empty pipe cannot be waited on; it is looked at this often.
constexpr int kPipePollMs = 20;

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif
#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
constexpr DWORD ENABLE_VIRTUAL_TERMINAL_INPUT = 0x0200;
#endif

// The console's state to put back, kept outside the console object so that
// an exit that skips the destructor (std::exit from anywhere) still
// restores it.
struct SavedConsole {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  bool in_saved = false;
  bool out_saved = false;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
  bool virtual_terminal = false;
  bool active = false;
};
SavedConsole g_saved;

void RestoreSaved() {
  if (!g_saved.active) return;
  g_saved.active = false;
  if (g_saved.in_saved) SetConsoleMode(g_saved.in, g_saved.in_mode);
  if (g_saved.out_saved) {
    SetConsoleTextAttribute(g_saved.out, g_saved.attributes);
    SetConsoleCursorInfo(g_saved.out, &g_saved.cursor);
    SetConsoleMode(g_saved.out, g_saved.out_mode);
  }
}

void WriteWide(HANDLE out, const std::wstring& text) {
  size_t done = 0;
  while (done < text.size()) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1 << 15));
    if (!WriteConsoleW(out, text.data() + done, chunk, &put, nullptr) || put == 0) return;
    done += put;
  }
}

void RestoreAtExit() {
  if (!g_saved.active) return;
  // The console's own Finish did not run: colours and cursor too.
  if (g_saved.out_saved && g_saved.virtual_terminal) {
    WriteWide(g_saved.out, L"\x1b[0m\x1b[?25h\r\n");
  } else if (g_saved.out_saved) {
    SetConsoleTextAttribute(g_saved.out, g_saved.attributes);
    WriteWide(g_saved.out, L"\r\n");
  }
  RestoreSaved();
}

void RegisterRestoreAtExit() {
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(RestoreAtExit);
  }
}

std::wstring Utf8ToWide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

// Some consoles accept the virtual-terminal mode without acting on it (Wine's
// shows the sequences as text): a harmless sequence is written, and the
// mode counts only when the cursor did not move. Text it left is blanked.
bool ConsoleTakesSequences(HANDLE out) {
  static const wchar_t kProbe[] = L"\x1b[0m";
  constexpr DWORD kProbeLength = sizeof kProbe / sizeof kProbe[0] - 1;
  CONSOLE_SCREEN_BUFFER_INFO before, after;
  DWORD put = 0;
  if (!GetConsoleScreenBufferInfo(out, &before) ||
      !WriteConsoleW(out, kProbe, kProbeLength, &put, nullptr) ||
      !GetConsoleScreenBufferInfo(out, &after)) {
    return false;
  }
  if (after.dwCursorPosition.X == before.dwCursorPosition.X &&
      after.dwCursorPosition.Y == before.dwCursorPosition.Y) {
    return true;
  }
  FillConsoleOutputCharacterW(out, L' ', kProbeLength, before.dwCursorPosition, &put);
  SetConsoleCursorPosition(out, before.dwCursorPosition);
  return false;
}

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR &&
         GetConsoleMode(h, &mode);
}

CellSize VisibleSize(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return {info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
}

NamedKey NamedKeyOf(WORD virtual_key) {
  switch (virtual_key) {
    case VK_UP:
      return NamedKey::kUp;
    case VK_DOWN:
      return NamedKey::kDown;
    case VK_RIGHT:
      return NamedKey::kRight;
    case VK_LEFT:
      return NamedKey::kLeft;
    case VK_HOME:
      return NamedKey::kHome;
    case VK_END:
      return NamedKey::kEnd;
    case VK_INSERT:
      return NamedKey::kInsert;
    case VK_DELETE:
      return NamedKey::kDelete;
    case VK_PRIOR:
      return NamedKey::kPageUp;
    case VK_NEXT:
      return NamedKey::kPageDown;
    default:
      break;
  }
  if (virtual_key >= VK_F1 && virtual_key <= VK_F12) {
    return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (virtual_key - VK_F1));
  }
  return NamedKey::kNoKey;
}

// The keys of the numeric keypad as they arrive with Num Lock off (the
// grey keys of the same names come with ENHANCED_KEY).
bool IsKeypadKey(WORD virtual_key) {
  switch (virtual_key) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
      return true;
    default:
      return virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9;
  }
}

}  // namespace

void AppendKeyEventReads(const KEY_EVENT_RECORD& key, std::deque<int>& reads) {
  const wchar_t ch = key.uChar.UnicodeChar;
  const DWORD state = key.dwControlKeyState;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  DecodedKey decoded;
  if (!key.bKeyDown) {
    // A character typed as Alt and its number on the keypad arrives when
    // Alt is let go; every other release is no key.
    if (key.wVirtualKeyCode != VK_MENU || ch == 0) return;
    decoded = DecodeCharacterKey(ch);
  } else if (alt && (state & ENHANCED_KEY) == 0 && IsKeypadKey(key.wVirtualKeyCode)) {
    return;  // a digit of a character typed as Alt and its number
  } else if (NamedKey named = NamedKeyOf(key.wVirtualKeyCode); named != NamedKey::kNoKey) {
    decoded = DecodeNamedKey(named, shift, ctrl, alt);
  } else if (ch == L'\t' && shift) {
    decoded = DecodeNamedKey(NamedKey::kBackTab, shift, ctrl, alt);
  } else if (ch != 0 && (ch < 0xD800 || ch > 0xDFFF)) {
    decoded = DecodeCharacterKey(ch);
  } else {
    return;  // Shift, Ctrl, Caps Lock and the like; characters beyond CP857
  }
  if (decoded.status != DecodedKey::Status::kKey) return;
  for (int i = 0; i < std::max<int>(key.wRepeatCount, 1); ++i) {
    for (int k = 0; k < decoded.count; ++k) reads.push_back(decoded.reads[k]);
  }
}

std::unique_ptr<WindowsConsole> WindowsConsole::Open(HANDLE in, HANDLE out,
                                                     bool allow_virtual_terminal) {
  SavedConsole saved;
  const bool in_is_console = IsConsole(in);
  if (in_is_console && GetConsoleMode(in, &saved.in_mode)) {
    // Keys one by one without echo; Ctrl-C stays the system's (an
    // interrupt), a window that changes size reports it.
    DWORD raw = (saved.in_mode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT) &
                ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    saved.in = in;
    saved.in_saved = SetConsoleMode(in, raw) != 0;
    // Wine's console in a Unix terminal leaves the terminal echoing its
    // lines until the program first looks at its input: keys typed during
    // the banner would be drawn over it. One look, before anything is drawn,
    // makes the console take the keys (kept for the next read) without echo.
    INPUT_RECORD ignored;
    DWORD count = 0;
    PeekConsoleInputW(in, &ignored, 1, &count);
  }

  Output output = Output::kBytes;
  CellSize size{80, 25};
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (IsConsole(out) && GetConsoleScreenBufferInfo(out, &info) &&
      GetConsoleMode(out, &saved.out_mode)) {
    saved.out = out;
    saved.out_saved = true;
    saved.attributes = info.wAttributes;
    GetConsoleCursorInfo(out, &saved.cursor);
    size = VisibleSize(info);
    output = Output::kCells;
    // No wrapping: a cell written in the last column must not scroll the
    // window; every frame moves the cursor where it writes next.
    const DWORD vt =
        (saved.out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &
        ~ENABLE_WRAP_AT_EOL_OUTPUT;
    if (allow_virtual_terminal && SetConsoleMode(out, vt)) {
      if (ConsoleTakesSequences(out)) {
        output = Output::kVirtualTerminal;
        saved.virtual_terminal = true;
      } else {
        SetConsoleMode(out, saved.out_mode);
      }
    }
  }
  if (saved.in_saved || saved.out_saved) {
    saved.active = true;
    g_saved = saved;
    RegisterRestoreAtExit();
  }
  return std::unique_ptr<WindowsConsole>(new WindowsConsole(in, out, in_is_console, output, size));
}

WindowsConsole::WindowsConsole(HANDLE in, HANDLE out, bool in_is_console, Output output,
                               CellSize size)
    : Console(size.cols, size.rows),
      in_(in),
      out_(out),
      in_is_console_(in_is_console),
      output_(output),
      front_(screen().cols(), screen().rows()) {
  RegisterCleanup(FinishThunk, this);
}

WindowsConsole::~WindowsConsole() { Finish(); }

void WindowsConsole::FinishThunk(void* self) { static_cast<WindowsConsole*>(self)->Finish(); }

void WindowsConsole::CheckInterrupt() {
  if (InterruptPending()) ExitForInterrupt();
}

void WindowsConsole::Changed() {
  CheckInterrupt();
  if (Clock::now() - last_present_ >= kPresentInterval) Present();
}

void WindowsConsole::ScreenResized() { front_ = Frame(screen().cols(), screen().rows()); }

void WindowsConsole::FollowWindowNow() {
  if (CheckWindow()) Present();
}

CellSize WindowsConsole::WindowSize() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (output_ == Output::kBytes || !in_is_console_ || input_ended_ ||
      !GetConsoleScreenBufferInfo(out_, &info)) {
    return {screen().cols(), screen().rows()};
  }
  return VisibleSize(info);
}

void WindowsConsole::Present() {
  if (finished_ || output_broken_) return;
  last_present_ = Clock::now();
  if (output_ == Output::kCells) {
    PresentCells();
    return;
  }
  std::string frame = RenderFrame(screen(), front_);
  if (!frame.empty()) WriteText(frame);
}

void WindowsConsole::WriteText(const std::string& utf8) {
  if (output_broken_) return;
  if (output_ != Output::kBytes) {
    const std::wstring wide = Utf8ToWide(utf8);
    size_t done = 0;
    while (done < wide.size()) {
      DWORD put = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 1 << 15));
      if (!WriteConsoleW(out_, wide.data() + done, chunk, &put, nullptr) || put == 0) {
        output_broken_ = true;  // the window is gone; the run goes on unseen
        return;
      }
      done += put;
    }
    return;
  }
  size_t done = 0;
  while (done < utf8.size()) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(utf8.size() - done, 1 << 20));
    if (!WriteFile(out_, utf8.data() + done, chunk, &put, nullptr) || put == 0) {
      output_broken_ = true;  // a closed pipe or a full disk
      return;
    }
    done += put;
  }
}

// Without virtual-terminal sequences the changed cells of each row go to the
// window's visible area as one run of character cells, colours included.
void WindowsConsole::PresentCells() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) {
    output_broken_ = true;
    return;
  }
  const Screen& s = screen();
  const SHORT left = info.srWindow.Left, top = info.srWindow.Top;
  // Scrolled since the last frame: what shows is not what the frame knows.
  if (left != shown_left_ || top != shown_top_) {
    front_ = Frame(s.cols(), s.rows());
    shown_left_ = left;
    shown_top_ = top;
  }
  std::vector<CHAR_INFO> run;
  for (int r = 1; r <= s.rows(); ++r) {
    Cell* shown = &front_.cells[static_cast<size_t>(r - 1) * front_.cols];
    int first = 0, last = 0;
    for (int c = 1; c <= s.cols(); ++c) {
      if (s.at(c, r) == shown[c - 1]) continue;
      if (first == 0) first = c;
      last = c;
    }
    if (first == 0) continue;
    run.clear();
    for (int c = first; c <= last; ++c) {
      const Cell& cell = s.at(c, r);
      CHAR_INFO ci;
      ci.Char.UnicodeChar = static_cast<WCHAR>(Cp857ToUnicode(cell.ch));
      ci.Attributes = static_cast<WORD>((cell.bg & 7) << 4 | (cell.fg & 15));
      run.push_back(ci);
      shown[c - 1] = cell;
    }
    SMALL_RECT area{static_cast<SHORT>(left + first - 1), static_cast<SHORT>(top + r - 1),
                    static_cast<SHORT>(left + last - 1), static_cast<SHORT>(top + r - 1)};
    WriteConsoleOutputW(out_, run.data(), COORD{static_cast<SHORT>(run.size()), 1}, COORD{0, 0},
                        &area);
  }
  const int visible = s.cursor_visible() ? 1 : 0;
  if (visible && (front_.col != s.cursor_col() || front_.row != s.cursor_row())) {
    SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left + s.cursor_col() - 1),
                                         static_cast<SHORT>(top + s.cursor_row() - 1)});
    front_.col = s.cursor_col();
    front_.row = s.cursor_row();
  }
  if (front_.cursor_shown != visible) {
    CONSOLE_CURSOR_INFO cursor = g_saved.cursor;
    if (cursor.dwSize == 0) cursor.dwSize = 25;
    cursor.bVisible = visible;
    SetConsoleCursorInfo(out_, &cursor);
    front_.cursor_shown = visible;
  }
}

int WindowsConsole::PauseLeft() const {
  auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_input_);
  return std::max(0, kPauseMs - static_cast<int>(std::min<int64_t>(quiet.count(), kPauseMs)));
}

void WindowsConsole::TakeConsoleInput() {
  DWORD count = 0;
  while (GetNumberOfConsoleInputEvents(in_, &count) && count > 0) {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(in_, records, std::min<DWORD>(count, 64), &got) || got == 0) {
      input_ended_ = true;
      return;
    }
    for (DWORD i = 0; i < got; ++i) {
      // A window that changed size (a buffer size event) needs nothing
      // here: the event has woken the wait, which follows the window
      // (FollowWindowNow), and WindowSize asks the console every time.
      if (records[i].EventType == KEY_EVENT) {
        AppendKeyEventReads(records[i].Event.KeyEvent, reads_);
      }
    }
  }
}

void WindowsConsole::TakeStreamInput(int timeout_ms) {
  DWORD want = 1024;
  if (GetFileType(in_) == FILE_TYPE_PIPE) {
    // An anonymous pipe has nothing to wait on: look, then sleep a little.
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    DWORD available = 0;
    for (;;) {
      if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) {
          input_ended_ = true;
          return;
        }
        break;  // a pipe that cannot be looked at: read it as a file
      }
      if (available > 0) {
        want = std::min<DWORD>(available, want);
        break;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return;
      Sleep(static_cast<DWORD>(std::min<int64_t>(left, kPipePollMs)));
      if (InterruptPending()) return;
    }
  }
  char buf[1024];
  DWORD got = 0;
  if (ReadFile(in_, buf, want, &got, nullptr) && got > 0) {
    pending_.append(buf, got);
    last_input_ = Clock::now();
  } else {
    input_ended_ = true;  // the end of a pipe or file, or no input at all
  }
}

void WindowsConsole::Pump(int timeout_ms) {
  if (!input_ended_) {
    if (in_is_console_) {
      DWORD waited = WaitForSingleObject(in_, static_cast<DWORD>(timeout_ms));
      if (waited == WAIT_OBJECT_0) {
        TakeConsoleInput();
      } else if (waited == WAIT_FAILED) {
        input_ended_ = true;
      }
    } else {
      TakeStreamInput(timeout_ms);
    }
  }
  DecodePending();
}

void WindowsConsole::DecodePending() {
  const bool paused = input_ended_ || PauseLeft() == 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pending_.data());
  const int size = static_cast<int>(pending_.size());
  int used = 0;
  while (used < size) {
    DecodedKey key = DecodeKey(bytes + used, size - used, KeySource::kStream, paused);
    if (key.status == DecodedKey::Status::kNeedMore) break;
    for (int i = 0; i < key.count; ++i) reads_.push_back(key.reads[i]);
    used += key.length;
  }
  pending_.erase(0, static_cast<size_t>(used));
}

int WindowsConsole::ReadKey() {
  CheckInterrupt();
  Present();
  while (reads_.empty()) {
    if (input_ended_) {
      DecodePending();
      if (reads_.empty()) return kNoMoreKeys;
      break;
    }
    Pump(pending_.empty() ? kWaitSliceMs : PauseLeft());
    CheckInterrupt();
    FollowWindowNow();
  }
  int key = reads_.front();
  reads_.pop_front();
  return key;
}

bool WindowsConsole::KeyPending() {
  CheckInterrupt();
  if (Clock::now() - last_present_ >= kPresentInterval) Present();
  if (reads_.empty()) Pump(0);
  return !reads_.empty();
}

bool WindowsConsole::InputEnded() { return input_ended_ && pending_.empty() && reads_.empty(); }

void WindowsConsole::Idle() {
  CheckInterrupt();
  Present();
  if (!reads_.empty()) return;
  if (input_ended_) {
    Sleep(kWaitSliceMs);
  } else {
    // Keys that arrive meanwhile are taken and kept for the next read.
    Pump(pending_.empty() ? kWaitSliceMs : PauseLeft());
  }
  CheckInterrupt();
  FollowWindowNow();
}

void WindowsConsole::Delay(int ms) {
  CheckInterrupt();
  Present();
  // Keys typed meanwhile stay with the console until the next read.
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    Sleep(static_cast<DWORD>(std::min<int64_t>(left, kWaitSliceMs)));
    CheckInterrupt();
    FollowWindowNow();
  }
}

void WindowsConsole::Finish() {
  if (finished_) return;
  Present();
  finished_ = true;
  UnregisterCleanup(FinishThunk, this);
  if (output_ == Output::kCells) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!output_broken_ && GetConsoleScreenBufferInfo(out_, &info)) {
      SetConsoleTextAttribute(out_, g_saved.attributes);
      const int last = LastContentRow(screen());
      SetConsoleCursorPosition(
          out_,
          COORD{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + std::max(last, 1) - 1)});
      if (last > 0) WriteWide(out_, L"\r\n");
    }
  } else {
    WriteText(RenderFinish(screen()));
  }
  if (g_saved.out == out_ || g_saved.in == in_) RestoreSaved();
}

std::unique_ptr<Console> OpenTerminal() {
  return WindowsConsole::Open(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace kavinta
