// What kavinta23 does when its files cannot be written or read, when the
// input is the head-count file itself, when the record list fills, and when
// an earlier problem file cannot be removed: the files of an earlier run stay
// as they were unless the run completes, and the screen says what happened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "index/kavinta23.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

std::string Fixture(const std::string& name) { return SourceBytes("tests/index/fixtures/" + name); }

class FailureTest : public ::testing::Test {
 protected:
  /// The input and the three files of an earlier run.
  void Earlier(const std::string& input) {
    memory_.files["ornek.txt"] = input;
    for (const char* name : {"ornekDizin.txt", "ornekSorun.txt", "MBS.txt"}) {
      memory_.files[name] = std::string("earlier ") + name + "\r\n";
    }
    before_ = memory_.files;
  }
  void ExpectEarlierFilesKept() {
    EXPECT_EQ(memory_.files, before_);
    EXPECT_TRUE(memory_.Logged("commit").empty());
    EXPECT_TRUE(memory_.Logged("remove").empty());
  }

  MemoryFileSystem memory_;
  FaultFileSystem fs_{memory_};
  std::map<std::string, std::string> before_;
  const std::string sample_ = SourceBytes("examples/ornek.txt");
};

TEST_F(FailureTest, AFileThatCannotBeWrittenLeavesEveryEarlierFile) {
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {
      {"ornekDizin.txt", Fault::kCreate}, {"ornekSorun.txt", Fault::kCreate},
      {"MBS.txt", Fault::kCreate},        {"ornekDizin.txt", Fault::kWrite},
      {"ornekSorun.txt", Fault::kWrite},  {"MBS.txt", Fault::kWrite},
      {"ornekDizin.txt", Fault::kClose},  {"MBS.txt", Fault::kClose},
      {"ornekDizin.txt", Fault::kRename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + FaultName(c.fault));
    memory_ = MemoryFileSystem();
    Earlier(sample_);
    FaultFileSystem fs(memory_);
    fs.Fail(c.name, c.fault);
    ProgramRun run(kIndexProgram, fs, "ornek\rEx");
    EXPECT_EQ(run.status, 0);
    // The earlier problem file is not removed either.
    ExpectEarlierFilesKept();
    const MemoryConsole& con = run.console;
    EXPECT_EQ(run.From25(17), std::string("Çıkış dosyası yazılamadı: ") + c.name) << con.Dump();
    EXPECT_EQ(run.From25(19), "Önceki dosyalar olduğu gibi kaldı.");
    EXPECT_EQ(run.From25(21), "Çıkmak için her hangi bir tuşa basınız.");
    EXPECT_EQ(con.Foregrounds(17).substr(24, 10), std::string(10, '4'));
    EXPECT_EQ(con.Foregrounds(21).substr(24, 39), std::string(39, '4'));
  }
}

TEST_F(FailureTest, ALateRenameFailureSaysWhichFilesWereRenewed) {
  // The index and the problem file are already in place when the head-count
  // file cannot be renamed: the screen must not claim that nothing changed.
  Earlier(sample_);
  fs_.Fail("MBS.txt", Fault::kRename);
  ProgramRun run(kIndexProgram, fs_, "ornek\rEx");
  EXPECT_EQ(memory_.files["ornekDizin.txt"], Fixture("ornekDizin.E.txt"));
  EXPECT_EQ(memory_.files["MBS.txt"], "earlier MBS.txt\r\n");
  EXPECT_EQ(run.From25(17), "Çıkış dosyası yazılamadı: MBS.txt");
  EXPECT_EQ(run.From25(19), "Bundan önceki çıkış dosyaları yenilendi.");
  EXPECT_EQ(memory_.Logged("commit"),
            (std::vector<std::string>{"ornekDizin.txt", "ornekSorun.txt"}));
}

TEST_F(FailureTest, EarlierProblemFileSurvivesAFailedRunWithoutInvalidWords) {
  Earlier("1 ev\r\n");
  fs_.Fail("ornekDizin.txt", Fault::kCreate);
  ProgramRun run(kIndexProgram, fs_, "ornek\rHx");
  ExpectEarlierFilesKept();
  EXPECT_FALSE(run.state->failure.empty());
}

TEST_F(FailureTest, ReadOnlyFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ScopedTempDir dir;
  WriteFileBytes("ornek.txt", sample_);
  for (const char* name : {"ornekDizin.txt", "ornekSorun.txt", "MBS.txt"}) {
    WriteFileBytes(name, std::string("earlier ") + name + "\r\n");
  }
  std::filesystem::permissions(".", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  RealFileSystem real;
  ProgramRun run(kIndexProgram, real, "ornek\rEx");
  std::filesystem::permissions(".", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  for (const char* name : {"ornekDizin.txt", "ornekSorun.txt", "MBS.txt"}) {
    EXPECT_EQ(ReadFileBytes(name), std::string("earlier ") + name + "\r\n") << name;
  }
  EXPECT_EQ(FolderNames(),
            (std::set<std::string>{"ornek.txt", "ornekDizin.txt", "ornekSorun.txt", "MBS.txt"}));
  EXPECT_EQ(run.From25(17), "Çıkış dosyası yazılamadı: ornekDizin.txt");
}

TEST_F(FailureTest, AProblemFileThatCannotBeRemovedIsNamed) {
  Earlier("1 ev\r\n");
  fs_.Fail("ornekSorun.txt", Fault::kRemove);
  ProgramRun run(kIndexProgram, fs_, "ornek\rHx");
  EXPECT_EQ(run.From25(17), "İşlem bitti.");
  EXPECT_EQ(run.From25(18), "Eski sorun dosyası silinemedi: ornekSorun.txt");
  EXPECT_EQ(memory_.files["MBS.txt"], "ev\t1\r\n");
  EXPECT_EQ(memory_.files["ornekSorun.txt"], "earlier ornekSorun.txt\r\n");
}

// The head-count file has a fixed name in the current folder; when that is
// the input itself, however it was typed, the input is left alone.
TEST_F(FailureTest, TheHeadCountFileIsNotWrittenOverItsOwnInput) {
  for (const char* typed : {"MBS", "./MBS"}) {
    SCOPED_TRACE(typed);
    ScopedTempDir dir;
    WriteFileBytes("MBS.txt", sample_);
    RealFileSystem fs;
    ProgramRun run(kIndexProgram, fs, std::string(typed) + "\rEx");
    EXPECT_EQ(ReadFileBytes("MBS.txt"), sample_);
    EXPECT_EQ(ReadFileBytes("MBSDizin.txt"), Fixture("ornekDizin.E.txt"));
    EXPECT_EQ(ReadFileBytes("MBSSorun.txt"), Fixture("ornekSorun.txt"));
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"MBS.txt", "MBSDizin.txt", "MBSSorun.txt"}));
    EXPECT_EQ(run.From25(17), "İşlem bitti.");
    EXPECT_EQ(run.From25(18), "MBS.txt giriş dosyası olduğu için yazılmadı.");
  }
}

TEST_F(FailureTest, AReadErrorWritesNothing) {
  Earlier(sample_);
  fs_.Fail("ornek.txt", Fault::kRead, 30);
  ProgramRun run(kIndexProgram, fs_, "ornek\rEx");
  EXPECT_EQ(run.state->outcome, Outcome::kReadError);
  ExpectEarlierFilesKept();
  EXPECT_TRUE(memory_.Logged("create").empty());
  EXPECT_EQ(run.From25(14), "\"ornek.txt\" adlı dosya okunamadı.");
}

TEST_F(FailureTest, AnInputWithoutRecordsWritesNothing) {
  Earlier(W("12\r\n  ,; 'x\r\n.. \t\r\n"));
  ProgramRun run(kIndexProgram, fs_, "ornek\rEx");
  EXPECT_EQ(run.state->outcome, Outcome::kNoRecords);
  ExpectEarlierFilesKept();
  EXPECT_TRUE(memory_.Logged("create").empty());
  EXPECT_EQ(run.From25(12), "İşleme devam edilemiyor.");
}

TEST_F(FailureTest, AFullRecordListIsToldOnTheFinalScreen) {
  Earlier(sample_);
  ProgramRun run(kIndexProgram, fs_, "ornek\rEx", 5);
  EXPECT_TRUE(run.state->records.refused());
  EXPECT_EQ(run.state->records.size(), 5);
  EXPECT_EQ(run.From25(17), "İşlem bitti.");
  EXPECT_EQ(run.From25(18), "Yalnızca ilk 5 kelime alındı; gerisi okunmadı.");
  // The files hold the five words taken: ev, gel.di and gel of line 1, gel
  // and ev.de of line 2; with no invalid word the earlier problem file goes.
  EXPECT_EQ(memory_.files["MBS.txt"], "ev\t2\r\ngel\t3\r\n");
  EXPECT_EQ(memory_.files.count("ornekSorun.txt"), 0u);
}

}  // namespace
}  // namespace kavinta
