// The command line both programs take when started with arguments:
//
//   kavinta23  [-c | --counts] [-o DIR | --output DIR] [-j N | --threads N]
//              [-q | --quiet] FILE...
//   kavinta20a [-o DIR | --output DIR] [-j N | --threads N] [-q | --quiet] FILE...
//   kavinta23 --help | -h     kavinta23 --version | -V
//
// The switches of a program's own (-c) come from its description
// (Program::switches), as do the lines of --help that name its files.
//
// Each FILE is one run, exactly as the interactive run would make it for
// its base name (the file name without ".txt"), without a screen: its
// outputs go beside it or into DIR, a progress line shows on standard error
// when that is a terminal, and one line on standard output says what was
// written. The exit status tells a script how the call went.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.h"
#include "run/program.h"
#include "run/settings.h"

namespace kavinta {

/// Exit statuses of the command line.
enum ExitStatus : int {
  kExitDone = 0,          ///< every FILE was written
  kExitInputFailed = 1,   ///< some FILE was not found, unreadable or without records
  kExitUsage = 2,         ///< a usage error: nothing was written
  kExitOutputFailed = 3,  ///< some output could not be written
};

struct CommandLine {
  enum class Action { kInteractive, kHelp, kVersion, kRun, kUsageError };
  Action action = Action::kInteractive;
  WriteOptions options;  ///< as the program's own switches set them
  bool quiet = false;
  int threads = 0;            ///< --threads: 0 as the machine allows, 1, or 2 and more
  std::string output_folder;  ///< empty: beside each input
  /// --name: the base name of the outputs of standard input ("-"); empty:
  /// "stdin".
  std::string input_name;
  /// --merge: the name of one index (or list) over all the files, given
  /// as volumes; empty: each file on its own.
  std::string merge_name;
  /// --alphabet, --as-written, --location-order: over each text's settings
  /// file.
  RunChoices choices;
  std::vector<std::string> files;  ///< "-" stands for standard input
  std::string error;               ///< the usage error, UTF-8
};

/// Reads the arguments (without the program's own name). No arguments is
/// the interactive run.
CommandLine ParseCommandLine(const Program& program, std::span<const std::string> args);

/// Where the command line's texts go.
class CommandLineOutput {
 public:
  virtual ~CommandLineOutput() = default;
  virtual void Out(std::string_view utf8) = 0;
  virtual void Err(std::string_view utf8) = 0;
  /// True when standard error is a terminal: the progress line may show.
  virtual bool ErrIsTerminal() = 0;
  /// Called often while a file is worked on: the place to end the process
  /// on an interrupt.
  virtual void Poll() {}
};

/// Runs a parsed command line of any action but kInteractive; returns the
/// exit status.
int RunCommandLine(const Program& program, const CommandLine& command_line, FileSystem& fs,
                   CommandLineOutput& output, int32_t capacity = RecordList::kCapacity);

std::string HelpText(const Program& program);
std::string VersionText(const Program& program);

}  // namespace kavinta
