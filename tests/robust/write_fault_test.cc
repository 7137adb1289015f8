// Both programs when an output cannot be written: it cannot be created, the
// disk fills while it is written or closed, or the finished file cannot be
// renamed into place. Each run must end with the failure in red where
// "İşlem bitti." would stand, the reason and what became of the earlier
// files below it, the closing prompt in red and status 0; no final name is
// touched except by the renames that succeeded before a failed one, nothing
// is removed, and no temporary file is left. The faults are injected over
// the in-memory file system; the failures of a real (POSIX) disk follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "index/kavinta23.h"
#include "tests/golden_screen.h"
#include "tests/harness.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kavinta {
namespace {

const std::string kClosing = "Çıkmak için her hangi bir tuşa basınız.";

/// The files a run with the base name "x" writes, in the order they are put
/// in place.
std::vector<std::string> Outputs(const ProgramCase& p) {
  if (p.program->asks_count_question) return {"xDizin.txt", "xSorun.txt", "MBS.txt"};
  return {"xDizin.txt"};
}

/// An input that gives both programs records, and the index invalid words
/// (so that all three of its files are written).
const std::string kSmallInput = "001 ev gel.di gel\r\n010 gel-ecek .de gel.di-yor\r\n";

/// The final screen of a run whose output `name` failed for `reason`.
void ExpectFailureScreen(const ProgramRun& run, const ProgramCase& p, const std::string& name,
                         const std::string& reason, const std::string& earlier_files) {
  ExpectScreen(run.console, {
                                {9, 25, std::string(p.program->title), kYellow},
                                {11, 25, "Giriş dosyası: x", kYellow},
                                {12, 25, "Çıkış dosyası: xDizin", kYellow},
                                {17, 25, "Çıkış dosyası yazılamadı: " + name, kRed},
                                {18, 25, "(" + reason + ")", kRed},
                                {19, 25, earlier_files, kRed},
                                {21, 25, kClosing, kRed},
                            });
}

TEST(WriteFaultTest, EveryOutputOfEveryProgramUnderEveryFault) {
  const struct {
    Fault fault;
    const char* reason;
  } faults[] = {
      {Fault::kCreate, "yazma izni yok"},
      {Fault::kWrite, "diskte yer yok"},
      {Fault::kClose, "diskte yer yok"},
      {Fault::kRename, "yeniden adlandırılamadı"},
  };
  for (const ProgramCase& p : kBothPrograms) {
    const std::vector<std::string> outputs = Outputs(p);
    for (size_t k = 0; k < outputs.size(); ++k) {
      for (const auto& f : faults) {
        const std::string& failing = outputs[k];
        SCOPED_TRACE(std::string(p.name) + ": " + FaultName(f.fault) + " of " + failing);
        MemoryFileSystem memory;
        memory.files["x.txt"] = kSmallInput;
        for (const std::string& name : outputs) memory.files[name] = "earlier " + name;
        FaultFileSystem fs(memory);
        fs.Fail(failing, f.fault);
        ProgramRun run(*p.program, fs, RunKeys(p, "x"));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.state->outcome, Outcome::kGoOn);

        // Every file is checked before any is put in place; a file that
        // cannot be put in place comes after those before it, which go back.
        const std::vector<std::string> renamed(
            outputs.begin(), outputs.begin() + (f.fault == Fault::kRename ? k : 0));
        EXPECT_EQ(memory.Logged("commit"), renamed);
        EXPECT_EQ(memory.Logged("undo"),
                  std::vector<std::string>(renamed.rbegin(), renamed.rend()));
        EXPECT_TRUE(memory.Logged("remove").empty());
        std::map<std::string, std::string> want = {{"x.txt", kSmallInput}};
        for (const std::string& name : outputs) want[name] = "earlier " + name;
        EXPECT_EQ(memory.files, want);

        ExpectFailureScreen(run, p, failing, f.reason, "Önceki dosyalar olduğu gibi kaldı.");
      }
    }
  }
}

// Where an earlier file cannot be put back after a later output failed, the
// screen and the command line name each file that changed all the same.
TEST(WriteFaultTest, AFileThatCannotBePutBackIsNamed) {
  const ProgramCase& p = kBothPrograms[0];
  // Earlier files under every output's name; the last output cannot be put
  // in place, and the index's earlier file cannot be put back.
  auto fill = [&p](MemoryFileSystem& disk, FaultFileSystem& faulty) {
    disk.files["x.txt"] = kSmallInput;
    for (const std::string& name : Outputs(p)) disk.files[name] = "earlier " + name;
    faulty.Fail("xDizin.txt", Fault::kUndo);
    faulty.Fail("MBS.txt", Fault::kRename);
  };
  MemoryFileSystem memory;
  FaultFileSystem fs(memory);
  fill(memory, fs);
  ProgramRun run(*p.program, fs, RunKeys(p, "x"));
  EXPECT_EQ(memory.Logged("undo"), std::vector<std::string>{"xSorun.txt"});
  EXPECT_NE(memory.files["xDizin.txt"], "earlier xDizin.txt");
  EXPECT_EQ(memory.files["xSorun.txt"], "earlier xSorun.txt");
  EXPECT_EQ(memory.files["MBS.txt"], "earlier MBS.txt");
  EXPECT_EQ(run.From25(19), "Eskisi geri konamayan dosyalar:");
  EXPECT_EQ(run.From25(20), "  xDizin.txt");

  MemoryFileSystem again;
  FaultFileSystem faulty(again);
  fill(again, faulty);
  CapturedOutput output;
  const std::vector<std::string> args = {"-q", "x"};
  EXPECT_EQ(RunCommandLine(kIndexProgram, ParseCommandLine(kIndexProgram, args), faulty, output),
            kExitOutputFailed);
  EXPECT_EQ(output.err,
            "kavinta23: çıkış dosyası yazılamadı: MBS.txt (yeniden adlandırılamadı); eskisi geri "
            "konamayan dosyalar: xDizin.txt\n");
}

// Without an invalid word the index leaves its problem file out and removes
// an earlier one, but only after a run whose files are all in place.
TEST(WriteFaultTest, TheEarlierProblemFileSurvivesAFailedRunWithoutInvalidWords) {
  MemoryFileSystem memory;
  memory.files["x.txt"] = "1 ev\r\n";
  memory.files["xSorun.txt"] = "earlier xSorun.txt";
  FaultFileSystem fs(memory);
  fs.Fail("MBS.txt", Fault::kCreate);
  ProgramRun run(kIndexProgram, fs, "x\rHx");
  EXPECT_EQ(run.From25(17), "Çıkış dosyası yazılamadı: MBS.txt");
  EXPECT_EQ(memory.files["xSorun.txt"], "earlier xSorun.txt");
  EXPECT_TRUE(memory.Logged("remove").empty());
  EXPECT_TRUE(memory.Logged("commit").empty());
}

#ifndef _WIN32

/// An input whose index and frequency list run to more than a megabyte.
std::string LargeInput() {
  std::string text;
  for (int i = 0; i < 40000; ++i) {
    const std::string n = std::to_string(i);
    text += n + " w" + n + " v" + n + "\r\n";
  }
  return text;
}

/// On the real disk: everything as before the run, names and the bytes of
/// every file, and no temporary file.
void ExpectEarlierFolder(const ProgramCase& p, const std::string& input) {
  std::map<std::string, std::string> after;
  for (const std::string& name : FolderNames()) {
    if (std::filesystem::is_regular_file(name)) after[name] = ReadFileBytes(name);
  }
  std::map<std::string, std::string> before = {{"x.txt", input}};
  for (const std::string& name : Outputs(p)) {
    if (std::filesystem::is_directory(name)) {
      EXPECT_EQ(ReadFileBytes(name + "/earlier"), "earlier");
    } else {
      before[name] = "earlier " + name;
    }
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(FolderNames().size(), Outputs(p).size() + 1);
}

// The failures the real disk gives itself, each with its reason from the
// system's error; the outputs are put in place all or none, also when the
// last of them fails after the others were put in place.
TEST(WriteFaultTest, TheRealDisksFailuresAreShownInRedAndLeaveTheEarlierFiles) {
  const struct {
    const char* what;
    std::string input;
    bool limit_file_size;
    const char* folder_under;  // an output's name that is a folder
    const char* read_only;     // an output's name whose file may not be written
    const char* failing;
    const char* reason;
  } cases[] = {
      {"the disk fills in the middle of the file", LargeInput(), true, nullptr, nullptr,
       "xDizin.txt", "dosya boyu sınırı aşıldı"},
      {"a folder stands under the final name", kSmallInput, false, "xDizin.txt", nullptr,
       "xDizin.txt", "aynı adda bir klasör var"},
      {"a folder stands under the last output's name", kSmallInput, false, "MBS.txt", nullptr,
       "MBS.txt", "aynı adda bir klasör var"},
      {"the earlier index is read-only", kSmallInput, false, nullptr, "xDizin.txt", "xDizin.txt",
       "salt okunur"},
  };
  for (const auto& c : cases) {
    for (const ProgramCase& p : kBothPrograms) {
      const std::vector<std::string> outputs = Outputs(p);
      if (std::find(outputs.begin(), outputs.end(), c.failing) == outputs.end()) continue;
      SCOPED_TRACE(std::string(p.name) + ": " + c.what);
      ScopedTempDir dir;
      WriteFileBytes("x.txt", c.input);
      for (const std::string& name : outputs) WriteFileBytes(name, "earlier " + name);
      if (c.folder_under != nullptr) {
        std::filesystem::remove(c.folder_under);
        std::filesystem::create_directory(c.folder_under);
        WriteFileBytes(std::string(c.folder_under) + "/earlier", "earlier");
      }
      if (c.read_only != nullptr) {
        std::filesystem::permissions(c.read_only, std::filesystem::perms::owner_read);
      }
      RealFileSystem fs;
      std::unique_ptr<ProgramRun> run;
      if (c.limit_file_size) {
        FileSizeLimit limit(256 << 10);
        run = std::make_unique<ProgramRun>(*p.program, fs, RunKeys(p, "x"));
      } else {
        run = std::make_unique<ProgramRun>(*p.program, fs, RunKeys(p, "x"));
      }
      EXPECT_EQ(run->status, 0);
      ExpectEarlierFolder(p, c.input);
      ExpectFailureScreen(*run, p, c.failing, c.reason, "Önceki dosyalar olduğu gibi kaldı.");
      if (c.read_only != nullptr) {
        EXPECT_EQ(std::filesystem::status(c.read_only).permissions(),
                  std::filesystem::perms::owner_read);
      }
    }
  }
}

TEST(WriteFaultTest, AReadOnlyFolderKeepsTheEarlierFiles) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    ScopedTempDir dir;
    WriteFileBytes("x.txt", kSmallInput);
    for (const std::string& name : Outputs(p)) WriteFileBytes(name, "earlier " + name);
    std::filesystem::permissions(".", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    RealFileSystem fs;
    ProgramRun run(*p.program, fs, RunKeys(p, "x"));
    std::filesystem::permissions(".", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ExpectEarlierFolder(p, kSmallInput);
    ExpectFailureScreen(run, p, "xDizin.txt", "yazma izni yok",
                        "Önceki dosyalar olduğu gibi kaldı.");
  }
}

TEST(WriteFaultTest, AnOutputNameTooLongForTheFileSystemIsShownWhole) {
  // 125 letters "ş": one byte each as typed, two in the file system's UTF-8.
  // The input's name (254 bytes) fits the 255-byte limit of a name there;
  // the output's ("...Dizin.txt", 259 bytes) does not, so its rename fails.
  std::string typed;
  for (int i = 0; i < 125; ++i) typed += "ş";
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    ScopedTempDir dir;
    WriteFileBytes(typed + ".txt", "1 ev\r\n");
    RealFileSystem fs;
    ProgramRun run(*p.program, fs, RunKeys(p, typed));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(FolderNames(), std::set<std::string>{typed + ".txt"});
    // The message runs over three rows; the notes stand below it, whole.
    const std::string message = "Çıkış dosyası yazılamadı: " + typed + "Dizin.txt";
    std::string shown = run.From25(17);
    for (int row = 18; row <= 19; ++row) shown += run.console.Text(row);
    EXPECT_EQ(shown, message) << run.console.Dump();
    EXPECT_EQ(run.console.Text(20), std::string(24, ' ') + "(ad çok uzun)");
    EXPECT_EQ(run.From25(21), kClosing);
    EXPECT_EQ(run.console.Foregrounds(19).substr(0, 10), std::string(10, '4'));
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace kavinta
