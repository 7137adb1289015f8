#include "run/program_shell.h"

#include <memory>

#include "console/terminal.h"
#include "os/interrupt.h"
#include "run/interactive_run.h"

namespace kavinta {

int ProgramMain(const Program& program, int argc, char** argv) {
  InstallInterruptHandlers();
  std::unique_ptr<Console> console = OpenTerminal();
  RealFileSystem fs;
  RunState state(*console, fs);
  return RunInteractive(program, state);
}

}  // namespace kavinta
