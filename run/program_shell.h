// What both programs' main does: started without arguments, an interactive
// run on the terminal over standard input and output with the real file
// system.
#pragma once

#include "run/program.h"

namespace kavinta {

/// The program's whole life; returns its exit status.
int ProgramMain(const Program& program, int argc, char** argv);

}  // namespace kavinta
