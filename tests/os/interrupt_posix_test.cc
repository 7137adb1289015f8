/*
 * A death test of the interrupt module on POSIX. A child process installs the handlers, registers
 * cleanups and temporary files, withdraws one of each, raises SIGTERM and calls ExitForInterrupt.
 * The parent then checks the exit status, the order of the cleanups' words on stderr, and which of
 * the two temporary files survived.
 */
#include "os/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kavinta {
namespace {

// Writes straight to descriptor 2 with write, not through a stream, so the word reaches stderr
// unbuffered before the process ends; the comma after each word lets the expected output fix the
// order.
void Say(void* word) {
  std::string text = std::string(static_cast<const char*>(word)) + ",";
  ssize_t ignored = write(2, text.data(), text.size());
  (void)ignored;
}

// Exit code 99 would fail the expected exit status, so a run that ends as expected shows
// UnregisterCleanup took this cleanup out.
void MustNotRun(void*) { _exit(99); }

TEST(InterruptDeathTest, ExitRunsCleanupsInReverseRemovesTempFilesAndReportsTheSignal) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::path(testing::TempDir()) / ("kavinta_interrupt_" + std::to_string(getpid()));
  // The files are made before EXPECT_EXIT, so the child finds them and the parent can check them
  // afterwards.
  fs::create_directories(dir);
  const std::string temp = (dir / "out.tmp").string();
  const std::string kept = (dir / "kept.tmp").string();
  std::ofstream(temp) << "half";
  std::ofstream(kept) << "done";

  // Exit codes 98 and 97 tell apart a flag pending before the signal and a signal that was never
  // noted; the expected status 128 + SIGTERM is the usual shell code for a death by that signal.
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        InstallInterruptHandlers();  // a second call changes nothing
        RegisterCleanup(Say, const_cast<char*>("first"));
        RegisterCleanup(MustNotRun, nullptr);
        RegisterCleanup(Say, const_cast<char*>("second"));
        UnregisterCleanup(MustNotRun, nullptr);
        RegisterTempFile(temp);
        RegisterTempFile(kept);
        UnregisterTempFile(kept);
        if (InterruptPending()) _exit(98);
        raise(SIGTERM);
        if (!InterruptPending()) _exit(97);
        ExitForInterrupt();
      },
      testing::ExitedWithCode(128 + SIGTERM), "second,first,");

  // Checked in the parent after the child ended: the still registered file was removed by the
  // child's exit, the withdrawn one was not.
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(kept));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kavinta
