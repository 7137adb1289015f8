// Whole runs of kavinta20a on the in-memory console: the worked example from
// the typed name to the closing prompt, file and final screen, and the
// capacity of the record list.
#include "freq/kavinta20a.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/golden_screen.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

std::string Fixture(const std::string& name) { return SourceBytes("tests/freq/fixtures/" + name); }

/// A frequency list as it should be written: the word lines (UTF-8, as
/// "word<TAB>count"), the empty line and the two totals.
std::string ListFile(std::vector<std::string> lines, int total, int distinct) {
  lines.push_back("");
  lines.push_back("Toplam kelime:\t" + std::to_string(total));
  lines.push_back("Madde başı:\t" + std::to_string(distinct));
  return CrLfFile(lines);
}

TEST(Kavinta20aTest, WorkedExampleGivesTheListAndTheFinalScreen) {
  const std::string want = Fixture("ornekDizin.txt");
  ASSERT_EQ(want.size(), 92u);
  MemoryFileSystem fs;
  fs.files["ornek.txt"] = Fixture("ornek.txt");
  ProgramRun run(kFrequencyProgram, fs, "ornek\rx");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.state->outcome, Outcome::kGoOn);
  EXPECT_EQ(run.state->records.size(), 9);
  EXPECT_EQ(fs.files["ornekDizin.txt"], want);
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open kavinta.ini", "open ornek.txt",
                                              "create ornekDizin.txt", "commit ornekDizin.txt"}));

  // Yellow: the title, the prompt row as the prompt left it (this program
  // writes no input line of its own) and the output line; blue: the end of
  // the run and the closing prompt. Every other cell is blank, on cyan.
  ExpectScreen(run.console, {
                                {9, 25, "Kavinta 2.0a", kYellow},
                                {11, 25, "Giriş dosyası: ornek", kYellow},
                                {12, 25, "Çıkış dosyası: ornekDizin", kYellow},
                                {17, 25, "İşlem bitti.", kBlue},
                                {21, 25, "Çıkmak için her hangi bir tuşa basınız.", kBlue},
                            });
  EXPECT_FALSE(run.console.screen().cursor_visible());
  // The key that ended the closing wait was never read.
  EXPECT_EQ(run.console.keys_left(), 1u);
}

TEST(Kavinta20aTest, WordsBeyondTheCapacityAreNotDroppedSilently) {
  MemoryFileSystem fs;
  fs.files["metin.txt"] = "a b c d\r\ne\r\n";
  ProgramRun run(kFrequencyProgram, fs, "metin\rx", /*capacity=*/3);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(fs.files["metinDizin.txt"], ListFile({"a\t1", "b\t1", "c\t1"}, 3, 3));
  EXPECT_EQ(run.From25(17), "İşlem bitti.") << run.console.Dump();
  EXPECT_EQ(run.From25(18), "Yalnızca ilk 3 kelime alındı; gerisi okunmadı.");
}

TEST(Kavinta20aTest, TheCapacityLineOnlyWhenAWordWasDropped) {
  // The list fills exactly at the end of a line; what follows decides.
  const struct {
    const char* input;
    bool note;
  } cases[] = {
      {"a b\r\nc\r\n", false},               // nothing follows
      {"a b\r\nc\r\n\r\n , ; \r\n", false},  // only blank and wordless lines follow
      {"a b\r\nc\r\n\x1A"
       "d\r\n",
       false},                           // the input ends before the word
      {"a b\r\nc\r\n\r\n,\r\nd", true},  // a word in a later line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    MemoryFileSystem fs;
    fs.files["metin.txt"] = c.input;
    ProgramRun run(kFrequencyProgram, fs, "metin\rx", /*capacity=*/3);
    EXPECT_EQ(fs.files["metinDizin.txt"], ListFile({"a\t1", "b\t1", "c\t1"}, 3, 3));
    EXPECT_EQ(run.From25(18), c.note ? "Yalnızca ilk 3 kelime alındı; gerisi okunmadı." : "");
  }
}

}  // namespace
}  // namespace kavinta
