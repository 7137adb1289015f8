#include "run/program_shell.h"

#include <memory>

#include "console/terminal_posix.h"
#include "os/interrupt.h"
#include "run/interactive_run.h"

namespace kavinta {

int ProgramMain(const Program& program, int argc, char** argv) {
  InstallInterruptHandlers();
  std::unique_ptr<TerminalConsole> console = TerminalConsole::Open(0, 1);
  RealFileSystem fs;
  RunState state(*console, fs);
  return RunInteractive(program, state);
}

}  // namespace kavinta
