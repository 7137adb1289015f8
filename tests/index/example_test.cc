// The sample transcription run through the whole of kavinta23 in-process:
// its three files byte for byte for both answers, and the final screen.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "index/kavinta23.h"
#include "tests/golden_screen.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

// The expected bytes of an output, read from the index test fixtures of the source tree.
std::string Fixture(const std::string& name) { return SourceBytes("tests/index/fixtures/" + name); }

// The name of every file the memory file system holds, so a test sees that no other file was left
// behind.
std::set<std::string> Names(const MemoryFileSystem& fs) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : fs.files) names.insert(name);
  return names;
}

// The other tests feed this sample as their input, so its bytes are pinned here as five CR LF
// lines in Windows-1254.
TEST(ExampleTest, SampleTranscriptionHoldsTheFiveLines) {
  EXPECT_EQ(SourceBytes("examples/ornek.txt"),
            CrLfFile({"001 ev gel.di gel", "002 gel ev.de çay", "010 gel.di gel-ecek .de",
                      "011 gel.di-yor ev.de", "012 gel-"}));
}

TEST(ExampleTest, BothAnswersGiveTheFilesByteForByte) {
  // Upper and lower case of each answer give the same index file, and only the answer decides
  // whether counts are kept.
  const struct {
    const char* answer;
    const char* index_fixture;
    bool with_counts;
  } cases[] = {{"E", "ornekDizin.E.txt", true},
               {"e", "ornekDizin.E.txt", true},
               {"H", "ornekDizin.H.txt", false},
               {"h", "ornekDizin.H.txt", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    MemoryFileSystem fs;
    fs.files["ornek.txt"] = SourceBytes("examples/ornek.txt");
    // Typed ahead: the input name, Enter, the count answer, then "x" for the closing wait.
    ProgramRun run(kIndexProgram, fs, std::string("ornek\r") + c.answer + "x");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state->outcome, Outcome::kGoOn);
    EXPECT_EQ(run.state->with_counts, c.with_counts);
    // The words after each location are 3, 3, 3, 2 and 1 on the five lines, 12 in all; the
    // location itself is not a word.
    EXPECT_EQ(run.state->records.size(), 12);
    EXPECT_EQ(fs.files["ornekDizin.txt"], Fixture(c.index_fixture));
    // The problem and head-count files do not depend on the answer, so each has one fixture.
    EXPECT_EQ(fs.files["ornekSorun.txt"], Fixture("ornekSorun.txt"));
    EXPECT_EQ(fs.files["MBS.txt"], Fixture("MBS.txt"));
    EXPECT_EQ(Names(fs),
              (std::set<std::string>{"ornek.txt", "ornekDizin.txt", "ornekSorun.txt", "MBS.txt"}));
    // Each file created, then all put in place together, in the order of
    // the program's files.
    EXPECT_EQ(fs.log, (std::vector<std::string>{"open kavinta.ini", "open ornek.txt",
                                                "create ornekDizin.txt", "create ornekSorun.txt",
                                                "create MBS.txt", "commit ornekDizin.txt",
                                                "commit ornekSorun.txt", "commit MBS.txt"}));
    // The closing key is still pending: it was never read.
    EXPECT_EQ(run.console.keys_left(), 1u);
  }
}

TEST(ExampleTest, FinalScreenAfterACompleteRun) {
  MemoryFileSystem fs;
  fs.files["ornek.txt"] = SourceBytes("examples/ornek.txt");
  ProgramRun run(kIndexProgram, fs, "ornek\rEx");
  ExpectScreen(run.console, {
                                {9, 25, "Kavinta 2.3", kYellow},
                                {11, 25, "Giriş dosyası: ornek", kYellow},
                                {12, 25, "Çıkış dosyası: ornekDizin", kYellow},
                                {17, 25, "İşlem bitti.", kBlue},
                                {21, 25, "Çıkmak için her hangi bir tuşa basınız.", kBlue},
                            });
  // The final screen leaves the cursor hidden while it waits for the closing key.
  EXPECT_FALSE(run.console.screen().cursor_visible());
}

}  // namespace
}  // namespace kavinta
