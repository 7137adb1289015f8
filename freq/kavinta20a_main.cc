// kavinta20a: builds the word-frequency list of a text.
#include "freq/kavinta20a.h"
#include "run/program_shell.h"

int main(int argc, char** argv) {
  return kavinta::ProgramMain(kavinta::kFrequencyProgram, argc, argv);
}
