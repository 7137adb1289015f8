// Interrupts on Windows: the run's exit after an interrupt runs the cleanups
// newest first, removes the temporary files still registered and ends with
// the status a POSIX run has for the signal (here the C runtime's SIGTERM).
// The console events themselves need a console window: the end-to-end run
// under Wine presses Ctrl-C in one.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "os/interrupt.h"

namespace kavinta {
namespace {

void Say(void* word) {
  std::string text = std::string(static_cast<const char*>(word)) + ",";
  DWORD put;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &put,
            nullptr);
}

void MustNotRun(void*) { ExitProcess(99); }

TEST(InterruptDeathTest, ExitRunsCleanupsInReverseRemovesTempFilesAndReportsCtrlC) {
  namespace fs = std::filesystem;
  // The death test's child runs this test again from its start: the folder
  // must have the same name in both processes.
  const fs::path dir = fs::path(testing::TempDir()) / "kavinta_interrupt_win32";
  fs::create_directories(dir);
  const std::string temp = (dir / "out.tmp").string();
  const std::string kept = (dir / "kept.tmp").string();
  std::ofstream(temp) << "half";
  std::ofstream(kept) << "done";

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
        if (InterruptPending()) ExitProcess(98);
        raise(SIGTERM);  // noted, as a POSIX signal would be
        if (!InterruptPending()) ExitProcess(97);
        ExitForInterrupt();
      },
      testing::ExitedWithCode(128 + 15), "second,first,");

  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(kept));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kavinta
