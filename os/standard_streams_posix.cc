#include <errno.h>
#include <unistd.h>

#include "os/standard_streams.h"

namespace kavinta {
namespace {

int Descriptor(StandardStream stream) { return stream == StandardStream::kOutput ? 1 : 2; }

}  // namespace

bool IsTerminal(StandardStream stream) { return isatty(Descriptor(stream)) == 1; }

void WriteText(StandardStream stream, std::string_view utf8) {
  const int fd = Descriptor(stream);
  while (!utf8.empty()) {
    ssize_t n = write(fd, utf8.data(), utf8.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    utf8.remove_prefix(static_cast<size_t>(n));
  }
}

// A terminal is not closed with the program: there is nothing to keep open.
bool ConsoleOfItsOwn() { return false; }

void WaitForKey() {}

}  // namespace kavinta
