// The manual pages name what each program's description holds: its own
// switches, the options every program takes, and the files it writes; the
// help text does too.
#include <gtest/gtest.h>

#include <string>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "run/command_line.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

/// A name as troff writes it on a page: each "-" escaped.
std::string Troff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

TEST(ManualTest, EachPageNamesTheSwitchesOptionsAndFilesOfItsProgram) {
  for (const Program* program : {&kIndexProgram, &kFrequencyProgram}) {
    SCOPED_TRACE(std::string(program->command));
    const std::string page = SourceBytes("man/" + std::string(program->command) + ".1");
    const std::string help = HelpText(*program);
    for (const ProgramSwitch& s : program->switches) {
      const std::string flag = std::string("-") + s.short_name;
      const std::string long_flag = "--" + std::string(s.long_name);
      EXPECT_NE(page.find(".BR " + Troff(flag) + " \", \" " + Troff(long_flag)), std::string::npos)
          << long_flag;
      EXPECT_NE(page.find(".RB [ " + Troff(flag) + " ]"), std::string::npos) << flag;
      EXPECT_NE(help.find(flag + ", " + long_flag), std::string::npos) << flag;
    }
    for (const char* option : {"output", "threads", "quiet", "help", "version"}) {
      EXPECT_NE(page.find(Troff(std::string("--") + option)), std::string::npos) << option;
      EXPECT_NE(help.find(std::string("--") + option), std::string::npos) << option;
    }
    for (const OutputSpec& output : program->outputs) {
      EXPECT_NE(page.find(std::string(output.suffix.substr(0, output.suffix.size() - 4))),
                std::string::npos)
          << output.suffix;
      EXPECT_NE(help.find(std::string(output.suffix) + " "), std::string::npos) << output.suffix;
      EXPECT_NE(help.find(std::string(output.help)), std::string::npos) << output.suffix;
    }
  }
}

}  // namespace
}  // namespace kavinta
