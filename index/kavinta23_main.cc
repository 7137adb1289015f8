// kavinta23: builds the word index of a transcription.
#include "index/kavinta23.h"
#include "run/program_shell.h"

int main(int argc, char** argv) { return kavinta::ProgramMain(kavinta::kIndexProgram, argc, argv); }
