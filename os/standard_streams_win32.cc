// Standard output and error on Windows: text for a console window goes
// through the console's wide calls, so that Turkish letters show whatever
// the console's code page; text for a file or a pipe is written as the UTF-8
// bytes it is. A console of the process's own is told by the processes
// attached to it, and a key is waited for as console input events.
#include <windows.h>

#include <algorithm>
#include <string>

#include "os/interrupt.h"
#include "os/standard_streams.h"

namespace kavinta {
namespace {

HANDLE Handle(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR &&
         GetConsoleMode(h, &mode);
}

// The longest the key wait sleeps before it looks at the interrupt flag.
constexpr DWORD kWaitSliceMs = 100;

// Keys that only change another key, or a lock: pressed alone, as when the
// user switches windows with Alt-Tab, they do not end the wait.
bool IsModifierKey(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsTerminal(StandardStream stream) { return IsConsole(Handle(stream)); }

void WriteText(StandardStream stream, std::string_view utf8) {
  HANDLE h = Handle(stream);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || utf8.empty()) return;
  if (IsConsole(h)) {
    const int size = static_cast<int>(utf8.size());
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    std::wstring_view left = wide;
    while (!left.empty()) {
      DWORD put = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(left.size(), 1 << 15));
      if (!WriteConsoleW(h, left.data(), chunk, &put, nullptr) || put == 0) return;
      left.remove_prefix(put);
    }
    return;
  }
  while (!utf8.empty()) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(utf8.size(), 1 << 20));
    if (!WriteFile(h, utf8.data(), chunk, &put, nullptr) || put == 0) return;
    utf8.remove_prefix(put);
  }
}

bool ConsoleOfItsOwn() {
  if (!IsConsole(GetStdHandle(STD_INPUT_HANDLE)) || !IsConsole(Handle(StandardStream::kOutput))) {
    return false;
  }
  // A command prompt that started the program is attached too; a console
  // the system made for the program alone lists it only.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKey() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!IsConsole(in) || !GetConsoleMode(in, &mode)) return;
  // Key events one by one, without echo; Ctrl-C stays an interrupt.
  SetConsoleMode(in, (mode | ENABLE_PROCESSED_INPUT) &
                         ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT));
  FlushConsoleInputBuffer(in);
  for (;;) {
    if (InterruptPending()) {
      SetConsoleMode(in, mode);
      ExitForInterrupt();
    }
    const DWORD waited = WaitForSingleObject(in, kWaitSliceMs);
    if (waited == WAIT_TIMEOUT) continue;
    INPUT_RECORD record;
    DWORD got = 0;
    if (waited != WAIT_OBJECT_0 || !ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsModifierKey(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  SetConsoleMode(in, mode);
}

}  // namespace kavinta
