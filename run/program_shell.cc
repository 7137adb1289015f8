#include "run/program_shell.h"

#include <memory>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "os/interrupt.h"
#include "os/large_memory.h"
#include "os/standard_streams.h"
#include "run/command_line.h"
#include "run/interactive_run.h"

namespace kavinta {
namespace {

/// The command line's texts on the process's standard output and error.
class StandardOutput : public CommandLineOutput {
 public:
  void Out(std::string_view utf8) override { WriteText(StandardStream::kOutput, utf8); }
  void Err(std::string_view utf8) override { WriteText(StandardStream::kError, utf8); }
  bool ErrIsTerminal() override { return IsTerminal(StandardStream::kError); }
  void Poll() override {
    // Temporary files go and the process ends with 128 + the signal.
    if (InterruptPending()) ExitForInterrupt();
  }
};

}  // namespace

int ProgramMain(const Program& program, int argc, char** argv) {
  ShareOneHeapArena();
  InstallInterruptHandlers();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  const CommandLine command_line = ParseCommandLine(program, args);
  RealFileSystem fs;
  if (command_line.action != CommandLine::Action::kInteractive) {
    // A text dropped on the program in Explorer runs in a window that
    // closes as the program ends: it stays until a key is pressed, so that
    // what became of the text can be read. So does a usage error, which a
    // file of the wrong kind dropped on the program gives.
    const bool own_console = ConsoleOfItsOwn();
    StandardOutput output;
    const int status = RunCommandLine(program, command_line, fs, output);
    if (own_console) {
      WriteText(StandardStream::kOutput, "Pencereyi kapatmak için bir tuşa basın.\n");
      WaitForKey();
    }
    return status;
  }
  std::unique_ptr<Console> console = OpenTerminal();
  RunState state(*console, fs);
  return RunInteractive(program, state);
}

}  // namespace kavinta
