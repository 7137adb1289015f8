// kavinta23, the index program: its title, its line sink and its writer.
#pragma once

#include "run/program.h"

namespace kavinta {

extern const Program kIndexProgram;

}  // namespace kavinta
