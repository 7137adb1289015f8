// Standard output and error on Windows: text for a console window goes
// through the console's wide calls, so that Turkish letters show whatever
// the console's code page; text for a file or a pipe is written as the UTF-8
// bytes it is.
#include <windows.h>

#include <algorithm>
#include <string>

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

}  // namespace kavinta
