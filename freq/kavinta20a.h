// kavinta20a, the frequency-list program: its title, its line sink and its
// writer.
#pragma once

#include "run/program.h"

namespace kavinta {

extern const Program kFrequencyProgram;

}  // namespace kavinta
