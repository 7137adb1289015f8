// What kavinta23 does when its input is the head-count file itself, when the
// input cannot be read or holds no record, when the record list fills, and
// when an earlier problem file cannot be removed: the files of an earlier
// run stay as they were unless the run completes, and the screen says what
// happened. (Outputs that cannot be written: tests/robust/write_fault_test.cc.)
#include <gtest/gtest.h>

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
  Earlier(Windows1254Text("12\r\n  ,; 'x\r\n.. \t\r\n"));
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
