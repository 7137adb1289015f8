// The code page on its way to a real terminal: every Turkish letter, the
// circumflex vowels and the progress track's block, written to the terminal
// console as CP857 bytes, come out of its output as their UTF-8 characters.
// The console writes to a pipe here; what it wrote is read back whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/terminal_posix.h"

namespace kavinta {
namespace {

/// Everything the other end of `fd` wrote before it was closed.
std::string ReadToEnd(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

/// The terminal's output for `cp857` written at (5, 3), up to the end of
/// the run.
std::string TerminalOutput(const std::string& cp857) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  close(in[1]);  // no keys
  auto console = TerminalConsole::Open(in[0], out[1]);
  console->MoveCursor(5, 3);
  console->Write(cp857);
  console->Finish();
  console.reset();
  close(in[0]);
  close(out[1]);
  std::string written = ReadToEnd(out[0]);
  close(out[0]);
  return written;
}

TEST(CodePageTest, TurkishLettersAndTheTrackBlockReachTheTerminalAsUtf8) {
  // The CP857 bytes as code page 857 assigns them.
  const struct {
    const char* cp857;
    const char* utf8;
  } letters[] = {
      {"\x87", "ç"}, {"\xA7", "ğ"}, {"\x8D", "ı"}, {"\x98", "İ"}, {"\x94", "ö"},
      {"\x9F", "ş"}, {"\x81", "ü"}, {"\x80", "Ç"}, {"\xA6", "Ğ"}, {"\x99", "Ö"},
      {"\x9E", "Ş"}, {"\x9A", "Ü"}, {"\x83", "â"}, {"\x8C", "î"}, {"\x96", "û"},
      {"\xB6", "Â"}, {"\xD7", "Î"}, {"\xEA", "Û"}, {"\xDF", "▀"},  // upper half block
  };
  std::string cp857, utf8;
  for (const auto& l : letters) {
    SCOPED_TRACE(l.utf8);
    // Each alone, so that a wrong byte names its letter...
    const std::string alone = TerminalOutput(std::string("x") + l.cp857 + "x");
    EXPECT_NE(alone.find(std::string("x") + l.utf8 + "x"), std::string::npos)
        << testing::PrintToString(alone);
    cp857 += l.cp857;
    utf8 += l.utf8;
  }
  // ...and all in a row: one character each, nothing between them.
  const std::string row = TerminalOutput(cp857);
  EXPECT_NE(row.find(utf8), std::string::npos) << testing::PrintToString(row);
}

}  // namespace
}  // namespace kavinta
