// The one harness of the tests, fuzz targets and benchmarks: Windows-1254
// text from UTF-8 literals, files of the source tree, a temporary working
// folder, inputs held in memory, an in-memory file system that records what
// was opened, created, put in place and removed, a file system that injects
// faults, a limit on the size of files (POSIX), split sizes that split all
// work, a log of a phase's progress steps and of a sort's, and whole runs of
// either program in-process on the in-memory console or on its command
// line. (Memory faults are the large memory layer's own:
// os/large_memory.h.) The golden-screen check, which needs GoogleTest, is in
// golden_screen.h.
#pragma once

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_console.h"
#include "os/file_system.h"
#include "records/two_threads.h"
#include "run/bar_cells.h"
#include "run/command_line.h"
#include "run/interactive_run.h"
#include "run/program.h"
#include "run/run_state.h"

namespace kavinta {

// --- Text and files ------------------------------------------------------

/// UTF-8 text as Windows-1254 bytes (Turkish letters and Latin-1 marks).
std::string Windows1254Text(std::string_view utf8);

/// Lines (UTF-8) as the bytes of a Windows-1254 text file, each line ending
/// in CR LF.
std::string CrLfFile(const std::vector<std::string>& utf8_lines);

/// Valid UTF-8 as UTF-16 in either byte order, without a byte order mark
/// (as Notepad saves "Unicode" after its mark).
std::string Utf8ToUtf16(std::string_view utf8, bool big_endian);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

/// A file of the source tree, e.g. "examples/ornek.txt".
std::string SourceFile(const std::string& relative);
/// The bytes of a file of the source tree.
std::string SourceBytes(const std::string& relative);

/// A fresh temporary folder that is the current folder while the object
/// lives; the previous folder is restored and the temporary one removed.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_, old_cwd_;
};

/// The names in the current folder.
std::set<std::string> FolderNames();

// --- Inputs and file systems ---------------------------------------------

/// An opened input over bytes in memory that hands out at most `chunk`
/// bytes per read, so that line ends can fall across the reading loop's
/// blocks.
class StringInput : public InputFile {
 public:
  explicit StringInput(std::string bytes, size_t chunk = 1 << 20)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  long Read(uint8_t* buf, size_t n) override {
    size_t k = std::min({n, chunk_, bytes_.size() - pos_});
    if (k > 0) std::memcpy(buf, bytes_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  bool Rewind() override {
    pos_ = 0;
    return true;
  }
  std::unique_ptr<InputFile> Part(int64_t from) override {
    auto part = std::make_unique<StringInput>(bytes_, chunk_);
    part->pos_ = std::min(static_cast<size_t>(from), bytes_.size());
    return part;
  }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t pos_ = 0;
};

/// An input over bytes in memory that cannot go back and has no size or
/// parts, as a pipe.
class PipeInput : public StringInput {
 public:
  using StringInput::StringInput;
  int64_t Size() override { return -1; }
  bool Rewind() override { return false; }
  std::unique_ptr<InputFile> Part(int64_t) override { return nullptr; }
};

/// A file system held in memory: files are byte strings under their names
/// (UTF-8, as the programs pass them); an output reaches its name only when
/// it is committed, and an undone output puts back what the name held. A
/// name in `read_only` that holds a file is never replaced, and a name
/// that is a folder is never committed over. Opening a name in a folder
/// that does not exist, or a folder, fails as "another failure", as on a
/// real disk. Records every operation in `log`, one line each: "open NAME",
/// "create NAME", "commit NAME", "undo NAME", "remove NAME".
class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders = {"."};
  std::set<std::string> read_only;
  std::vector<std::string> log;
  /// The most bytes one read of an input hands out.
  size_t read_chunk = 1 << 20;
  /// How often a name's identity was looked up.
  int64_t identity_lookups = 0;
  /// What standard input holds, read as a pipe; none when empty.
  std::optional<std::string> standard_input;

  std::unique_ptr<InputFile> OpenRead(const std::string& name, OpenStatus* status) override;
  std::unique_ptr<InputFile> OpenStandardInput() override {
    if (!standard_input) return nullptr;
    log.push_back("open -");
    return std::make_unique<PipeInput>(*standard_input, read_chunk);
  }
  std::unique_ptr<OutputFile> Create(const std::string& name, std::string* error) override;
  bool Remove(const std::string& name) override;
  bool Identity(const std::string& name, std::string* id) override;
  bool IsFolder(const std::string& name) override { return folders.count(name) != 0; }

  /// The log lines that begin with `what` ("create", "commit", ...).
  std::vector<std::string> Logged(std::string_view what) const;
};

/// A fault a test asks for.
enum class Fault { kCreate, kWrite, kClose, kRename, kRemove, kRead, kUndo };
const char* FaultName(Fault f);

/// Passes everything to another file system, except the faults a test asks
/// for: for a chosen name, creating, writing, closing or renaming the output
/// fails the way a read-only folder or a full disk makes it fail, putting
/// back its earlier file fails, removing it fails, or reading the input
/// stops with an error after some bytes.
class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& inner) : inner_(inner) {}

  /// From now on, `fault` happens to the file `name`. For kRead, the input
  /// delivers `after` bytes, then fails.
  void Fail(const std::string& name, Fault fault, long after = 0) {
    faults_[name] = {fault, after};
  }
  const std::vector<std::string>& removed() const { return removed_; }

  std::unique_ptr<InputFile> OpenRead(const std::string& name, OpenStatus* status) override;
  std::unique_ptr<OutputFile> Create(const std::string& name, std::string* error) override;
  bool Remove(const std::string& name) override;
  bool Identity(const std::string& name, std::string* id) override {
    return inner_.Identity(name, id);
  }
  bool IsFolder(const std::string& name) override { return inner_.IsFolder(name); }

 private:
  struct Entry {
    Fault fault;
    long after;
  };
  bool Has(const std::string& name, Fault f) const;

  FileSystem& inner_;
  std::map<std::string, Entry> faults_;
  std::vector<std::string> removed_;
};

// --- Limits of the process (POSIX) ----------------------------------------

#ifndef _WIN32

/// While it lives, a file may grow to `bytes` only: a write beyond fails
/// with EFBIG (SIGXFSZ is ignored), as a full disk or FAT32's 4 GB make it
/// fail in the middle of a file.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};
#endif  // _WIN32

// --- Phases ---------------------------------------------------------------

/// Split sizes that split every piece of work that can be split, however
/// small: with ScopedThreading(2, kSplitAll) a test takes every two-thread
/// path on a small input, with ScopedThreading(1, kSplitAll) none. A piece
/// of a part that the thread done first would take from the other's stays
/// as large as in a run (what is taken depends on the threads' pace): the
/// reading's own tests take it on small texts, in a set order.
inline constexpr SplitSizes kSplitAll = {1, 1, 1, 1};

/// Every progress step a phase reports, in order, with the total of the
/// last one, and the ticks between them.
class StepLog : public PhaseProgress {
 public:
  std::vector<int64_t> done;
  int64_t total = 0;
  int ticks = 0;
  void Tick() override { ++ticks; }

 protected:
  int64_t Show(int64_t step, int64_t of) override {
    done.push_back(step);
    total = of;
    return step + 1;
  }
};

/// Every position a sort of n records shows as steps of its phase, repeats
/// included, through what a run shows them with (SortSteps).
class SortCellLog : public SortProgress {
 public:
  explicit SortCellLog(int32_t n) : steps_(log_, n) {}
  void Cell(int32_t i) override { steps_.Cell(i); }
  bool TakesShares(int32_t n) const override { return steps_.TakesShares(n); }
  void Share(int done, int total) override { steps_.Share(done, total); }
  const std::vector<int64_t>& cells() const { return log_.cells; }

 private:
  struct AllSteps : PhaseProgress {
    std::vector<int64_t> cells;
    int64_t Show(int64_t done, int64_t) override {
      cells.push_back(done);
      return done;
    }
  } log_;
  SortSteps steps_;
};

// --- Whole runs ----------------------------------------------------------

/// What a command-line run printed; standard error counts as a terminal
/// when `terminal` is set.
struct CapturedOutput : CommandLineOutput {
  void Out(std::string_view s) override { out += s; }
  void Err(std::string_view s) override { err += s; }
  bool ErrIsTerminal() override { return terminal; }
  std::string out, err;
  bool terminal = false;
};

/// One interactive run of a program in-process on the in-memory console:
/// `keys` (UTF-8, typed as CP857) are queued before it starts, so they are
/// typed ahead: the name, "\r", the count answer, then a key for the
/// closing wait.
struct ProgramRun {
  ProgramRun(const Program& program, FileSystem& fs, std::string_view keys,
             int32_t capacity = RecordList::kCapacity);
  /// Row r from column 25 on (the column most texts start at).
  std::string From25(int row) const;

  MemoryConsole console;
  std::unique_ptr<RunState> state;
  int status = -1;
};

/// One of the two programs as the tests that feed both the same input run
/// it: its name, and what a run types after the name (the index's count
/// answer).
struct ProgramCase {
  const char* name;
  const Program* program;
  const char* answer;
};

/// kavinta23 (answering E) and kavinta20a.
extern const ProgramCase kBothPrograms[2];

/// What one command-line call of a program gave: its exit status and what
/// it wrote to standard output and standard error.
struct Call {
  int status;
  std::string out, err;
};

/// Runs a program in-process with `args` as its command line over `fs`:
/// parsed, then run; standard error counts as a terminal when `terminal`
/// is set.
Call CallProgram(const Program& program, FileSystem& fs, std::vector<std::string> args,
                 bool terminal = false, int32_t capacity = RecordList::kCapacity);

/// The records `program` reads from `text_utf8` (given as its Windows-1254
/// bytes), sorted; at most 100,000 of them.
std::unique_ptr<RecordList> SortedRecordsOf(const Program& program, std::string_view text_utf8);

/// An alphabet file parsed; throws, failing the test, where it does not
/// parse.
std::unique_ptr<Alphabet> ParsedAlphabet(std::string_view file);

/// The keys of a whole run: `typed` (UTF-8), Enter, the program's answer and
/// a key for the closing wait.
std::string RunKeys(const ProgramCase& p, std::string_view typed);

}  // namespace kavinta
