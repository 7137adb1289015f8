// The Windows console: console key events read as the same PC keys as the
// POSIX decoder's, and the console over pipes and files (a scripted run),
// where keys are bytes and the screen goes out as the POSIX terminal's
// bytes. A real console window is driven by the end-to-end run under Wine.
#include "console/terminal_win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "console/cp857.h"

namespace kavinta {
namespace {

struct KeyEventCase {
  const char* what;
  WORD virtual_key;
  wchar_t ch;
  DWORD modifiers;
  std::vector<int> reads;
  bool down = true;
  WORD repeat = 1;
};

constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

TEST(ConsoleKeyEventTest, KeysReadAsOnAPcKeyboard) {
  const std::vector<KeyEventCase> cases = {
      // Characters: ASCII as it is, Turkish letters as their CP857 bytes.
      {"a", 'A', L'a', 0, {'a'}},
      {"A", 'A', L'A', kShift, {'A'}},
      {"g breve", 0xDE, L'ğ', 0, {0xA7}},
      {"G breve", 0xDE, L'Ğ', kShift, {0xA6}},
      {"dotless i", 'I', L'ı', 0, {0x8D}},
      {"dotted I", 0xDE, L'İ', kShift, {0x98}},
      {"s cedilla", 0xBA, L'ş', 0, {0x9F}},
      {"AltGr q", 'Q', L'@', kAltGr, {'@'}},
      {"Ctrl-A", 'A', 1, kCtrl, {1}},
      {"Tab", VK_TAB, L'\t', 0, {9}},
      // Keys with a PC code of their own.
      {"Enter", VK_RETURN, L'\r', 0, {kKeyEnter}},
      {"Backspace", VK_BACK, 8, 0, {kKeyBackspace}},
      {"Ctrl-Backspace", VK_BACK, 0x7F, kCtrl, {kKeyBackspace}},
      {"Esc", VK_ESCAPE, 27, 0, {kKeyEsc}},
      // Keys without a character: 0, then the scan code for the modifier.
      {"Up", VK_UP, 0, 0, {0, kScanUp}},
      {"Down", VK_DOWN, 0, ENHANCED_KEY, {0, kScanDown}},
      {"Left", VK_LEFT, 0, 0, {0, kScanLeft}},
      {"Right", VK_RIGHT, 0, 0, {0, kScanRight}},
      {"Home", VK_HOME, 0, 0, {0, kScanHome}},
      {"End", VK_END, 0, 0, {0, kScanEnd}},
      {"Delete", VK_DELETE, 0, 0, {0, kScanDelete}},
      {"Page Up", VK_PRIOR, 0, 0, {0, kScanPageUp}},
      {"Page Down", VK_NEXT, 0, 0, {0, kScanPageDown}},
      {"Insert", VK_INSERT, 0, 0, {0, 82}},
      {"F1", VK_F1, 0, 0, {0, kScanF1}},
      {"F10", VK_F10, 0, 0, {0, kScanF1 + 9}},
      {"F11", VK_F11, 0, 0, {0, 133}},
      {"Shift-F1", VK_F1, 0, kShift, {0, 84}},
      {"Ctrl-Left", VK_LEFT, 0, kCtrl, {0, 115}},
      {"Ctrl-Home", VK_HOME, 0, RIGHT_CTRL_PRESSED, {0, 119}},
      {"Alt-Up", VK_UP, 0, kAlt | ENHANCED_KEY, {0, 152}},
      {"Alt over Ctrl", VK_END, 0, kAlt | kCtrl | ENHANCED_KEY, {0, 159}},
      {"keypad Up", VK_UP, 0, 0, {0, kScanUp}},
      {"Shift-Tab", VK_TAB, L'\t', kShift, {0, 15}},
      // Nothing at all.
      {"Shift alone", VK_SHIFT, 0, kShift, {}},
      {"Caps Lock", VK_CAPITAL, 0, CAPSLOCK_ON, {}},
      {"a let go", 'A', L'a', 0, {}, false},
      {"Up let go", VK_UP, 0, 0, {}, false},
      {"no CP857 letter", 'E', L'€', kAltGr, {}},
      {"a surrogate half", 0, 0xD83D, 0, {}},
      // Alt and a number on the keypad: the digits are no keys (with Num
      // Lock off they arrive as the keypad's arrows and the like), the
      // character comes as Alt is let go.
      {"Alt and keypad 2", VK_NUMPAD2, 0, kAlt, {}},
      {"Alt and keypad End", VK_END, 0, kAlt, {}},
      {"Alt+0254 let go", VK_MENU, L'ş', 0, {0x9F}, false},
      // A key held down.
      {"x three times", 'X', L'x', 0, {'x', 'x', 'x'}, true, 3},
      {"Right twice", VK_RIGHT, 0, 0, {0, kScanRight, 0, kScanRight}, true, 2},
  };
  for (const KeyEventCase& c : cases) {
    KEY_EVENT_RECORD key{};
    key.bKeyDown = c.down;
    key.wRepeatCount = c.repeat;
    key.wVirtualKeyCode = c.virtual_key;
    key.uChar.UnicodeChar = c.ch;
    key.dwControlKeyState = c.modifiers;
    std::deque<int> reads = {-7};  // reads are appended after what is there
    AppendKeyEventReads(key, reads);
    std::vector<int> expected = {-7};
    expected.insert(expected.end(), c.reads.begin(), c.reads.end());
    EXPECT_EQ(std::vector<int>(reads.begin(), reads.end()), expected) << c.what;
  }
}

struct Pipe {
  Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16)); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void Send(const std::string& s) {
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(write, s.data(), static_cast<DWORD>(s.size()), &put, nullptr));
    ASSERT_EQ(put, s.size());
  }
  void CloseRead() {
    if (read) CloseHandle(read);
    read = nullptr;
  }
  void CloseWrite() {
    if (write) CloseHandle(write);
    write = nullptr;
  }
  /// Everything written so far (the writer has written all it will).
  std::string Drain() {
    std::string out;
    DWORD available = 0;
    while (PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string chunk(available, '\0');
      DWORD got = 0;
      if (!ReadFile(read, chunk.data(), available, &got, nullptr)) break;
      out.append(chunk, 0, got);
    }
    return out;
  }
  HANDLE read = nullptr, write = nullptr;
};

std::vector<int> ReadAll(Console& c) {
  std::vector<int> reads;
  for (int k; (k = c.ReadKey()) != kNoMoreKeys;) reads.push_back(k);
  return reads;
}

TEST(WindowsConsoleTest, KeysFromAPipeAreOneBytePerKeyUntilItEnds) {
  Pipe in, out;
  in.Send("ab\nğ\x1b[A\x7f\r");
  in.CloseWrite();
  auto console = WindowsConsole::Open(in.read, out.write);
  EXPECT_FALSE(console->keys_from_console());
  EXPECT_EQ(console->output(), WindowsConsole::Output::kBytes);
  EXPECT_EQ(console->screen().cols(), 80);
  EXPECT_EQ(console->screen().rows(), 25);
  EXPECT_FALSE(console->InputEnded());
  EXPECT_EQ(ReadAll(*console), (std::vector<int>{'a', 'b', 13, 0xA7, 27, '[', 'A', 8, 13}));
  EXPECT_TRUE(console->InputEnded());
  EXPECT_FALSE(console->KeyPending());
  EXPECT_EQ(console->ReadKey(), kNoMoreKeys);
  EXPECT_EQ(console->WindowSize(), (CellSize{80, 25}));
}

TEST(WindowsConsoleTest, AKeyArrivingWhileIdleIsPendingAndKeptForTheRead) {
  Pipe in, out;
  auto console = WindowsConsole::Open(in.read, out.write);
  EXPECT_FALSE(console->KeyPending());
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    in.Send("x");
  });
  const auto start = std::chrono::steady_clock::now();
  int idles = 0;
  while (!console->KeyPending() && idles < 100) {
    console->Idle();
    ++idles;
  }
  typist.join();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(console->KeyPending());
  // The idling slept: a busy loop would have come round far more often.
  EXPECT_LT(idles, 40) << "after " << std::chrono::duration<double>(waited).count() << " s";
  EXPECT_FALSE(console->InputEnded());
  EXPECT_EQ(console->ReadKey(), 'x');
  in.CloseWrite();
  EXPECT_EQ(console->ReadKey(), kNoMoreKeys);
}

TEST(WindowsConsoleTest, TheScreenGoesToAPipeAsTheTerminalsBytesAndEndsUsable) {
  Pipe in, out;
  in.CloseWrite();
  auto console = WindowsConsole::Open(in.read, out.write);
  console->SetBackground(kCyan);
  console->SetForeground(kYellow);
  console->ClearScreen();
  console->MoveCursor(25, 9);
  console->Write(Utf8ToCp857("Giriş dosyası: ğüşıöç"));
  console->CursorOff();
  console->Present();
  const std::string frame = out.Drain();
  EXPECT_NE(frame.find("\x1b[9;25HGiriş"), std::string::npos);
  EXPECT_NE(frame.find("\x1b[93;46m"), std::string::npos);
  // Blanks the clearing frame painted already are not painted again.
  for (const char* word : {"Giriş", "dosyası:", "ğüşıöç"}) {
    EXPECT_NE(frame.find(word), std::string::npos) << word;
  }
  EXPECT_NE(frame.find("\x1b[?25l"), std::string::npos);

  console->Present();
  EXPECT_EQ(out.Drain(), "") << "an unchanged screen is presented again";

  console->Finish();
  const std::string tail = out.Drain();
  EXPECT_EQ(tail.rfind("\x1b[0m", 0), 0u);
  EXPECT_NE(tail.find("\x1b[25;1H\r\n"), std::string::npos);  // below the cyan screen
  EXPECT_EQ(tail.substr(tail.size() - 6), "\x1b[?25h");
  console->Finish();
  EXPECT_EQ(out.Drain(), "") << "a second Finish wrote again";
}

TEST(WindowsConsoleTest, TheScreenGoesToAFileAndKeysFromAFile) {
  wchar_t folder[MAX_PATH], keys_name[MAX_PATH], screen_name[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"kvk", 0, keys_name), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"kvs", 0, screen_name), 0u);
  HANDLE keys = CreateFileW(keys_name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  HANDLE screen = CreateFileW(screen_name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(keys, INVALID_HANDLE_VALUE);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  DWORD put;
  ASSERT_TRUE(WriteFile(keys, "ornek\r\nE", 8, &put, nullptr));
  SetFilePointer(keys, 0, nullptr, FILE_BEGIN);
  {
    auto console = WindowsConsole::Open(keys, screen);
    EXPECT_EQ(console->output(), WindowsConsole::Output::kBytes);
    EXPECT_EQ(ReadAll(*console), (std::vector<int>{'o', 'r', 'n', 'e', 'k', 13, 13, 'E'}));
    console->Write("ornek");
    console->Finish();
  }
  char bytes[4096];
  DWORD got = 0;
  SetFilePointer(screen, 0, nullptr, FILE_BEGIN);
  ASSERT_TRUE(ReadFile(screen, bytes, sizeof bytes, &got, nullptr));
  const std::string written(bytes, got);
  EXPECT_NE(written.find("ornek"), std::string::npos);
  EXPECT_EQ(written.substr(written.size() - 6), "\x1b[?25h");
  CloseHandle(keys);
  CloseHandle(screen);
}

}  // namespace
}  // namespace kavinta
