// The frequency list writer, through whole kavinta20a runs: the lines and
// totals it writes for inputs that show the counting and the order, when an
// earlier list of the same name is replaced or left alone, and an
// interrupted write; and written in two halves at once, against one writer.
// (Lists that cannot be written: tests/robust/write_fault_test.cc.)
#include "freq/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "freq/kavinta20a.h"
#include "os/interrupt.h"
#include "os/large_memory.h"
#include "run/bar_cells.h"
#include "run/interactive_run.h"
#include "tests/harness.h"
#include "words/stop_list.h"

namespace kavinta {
namespace {

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

/// A frequency list as it should be written: the word lines (UTF-8, as
/// "word<TAB>count"), the empty line and the two totals.
std::string ListFile(std::vector<std::string> lines, int total, int distinct) {
  lines.push_back("");
  lines.push_back("Toplam kelime:\t" + std::to_string(total));
  lines.push_back("Madde başı:\t" + std::to_string(distinct));
  return CrLfFile(lines);
}

class FrequencyListTest : public ::testing::Test {
 protected:
  /// Runs kavinta20a on `input` (UTF-8, given as Windows-1254 metin.txt)
  /// and returns metinDizin.txt.
  std::string ListOf(const std::string& input_utf8) {
    MemoryFileSystem fs;
    fs.files["metin.txt"] = Windows1254Text(input_utf8);
    ProgramRun run(kFrequencyProgram, fs, "metin\rx");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state->outcome, Outcome::kGoOn) << run.console.Dump();
    EXPECT_EQ(run.From25(17), "İşlem bitti.") << run.console.Dump();
    return fs.files["metinDizin.txt"];
  }
};

TEST_F(FrequencyListTest, CountsAndOrdersTheWords) {
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> lines;
    int total, distinct;
  } cases[] = {
      {"one word", "ev", {"ev\t1"}, 1, 1},
      {"one word many times", "ev EV\tev\r\nEv\n" + Repeat("ev ", 996), {"ev\t1000"}, 1000, 1},
      // A word before its extensions; a digit before "+", "+" before "-",
      // "-" before every letter.
      {"su order",
       "sua su-yu su+a su1 su",
       {"su\t1", "su1\t1", "su+a\t1", "su-yu\t1", "sua\t1"},
       5,
       5},
      // The Turkish letters after the words of their base letter.
      {"alphabet",
       "ilik ılık huy cz ca ç d oz ö p",
       {"ca\t1", "cz\t1", "ç\t1", "d\t1", "huy\t1", "ılık\t1", "ilik\t1", "oz\t1", "ö\t1", "p\t1"},
       10,
       10},
      // A code spelt in plain letters is the letter it codes.
      {"czzz is ç", "czzz ç", {"ç\t2"}, 2, 1},
      {"uzzzlke is ülke", "ülke uzzzlke", {"ülke\t2"}, 2, 1},
      // Cut at 120 bytes inside the code of the 30th ç: the code's first
      // three bytes stay as letters.
      {"40 ç", "a" + Repeat("ç", 40), {"a" + Repeat("ç", 29) + "czz\t1"}, 1, 1},
      // Two long words that agree in their first 120 bytes are one word.
      {"long words",
       Repeat("a", 130) + " " + Repeat("a", 121) + "b",
       {Repeat("a", 120) + "\t2"},
       2,
       1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListOf(c.input), ListFile(c.lines, c.total, c.distinct)) << c.name;
  }
}

TEST_F(FrequencyListTest, ALargeListIsWrittenWhole) {
  // More lines than one block of the writer holds: every distinct word once.
  std::string input;
  std::vector<std::string> lines;
  for (int i = 10000; i < 30000; ++i) {
    std::string word = std::to_string(i);
    word.insert(0, 1, 'k');
    input += word + " " + word + "\n";
    lines.push_back(word + "\t2");
  }
  EXPECT_EQ(ListOf(input), ListFile(lines, 40000, 20000));
}

TEST_F(FrequencyListTest, AnEarlierListIsReplacedOnlyByACompleteRun) {
  const std::string earlier = "eski liste\r\n";
  const struct {
    const char* name;
    const char* input;      // metin.txt, or null for none
    long read_fails_after;  // bytes, or -1
    bool replaced;
    Outcome outcome;
  } cases[] = {
      {"complete run", "ev ev", -1, true, Outcome::kGoOn},
      {"input not found", nullptr, -1, false, Outcome::kNotFound},
      {"no records", ".,; '\r\n \t\r\n", -1, false, Outcome::kNoRecords},
      {"empty input", "", -1, false, Outcome::kNoRecords},
      {"read error", "ev ev\r\nsu su\r\n", 9, false, Outcome::kReadError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory;
    if (c.input) memory.files["metin.txt"] = c.input;
    memory.files["metinDizin.txt"] = earlier;
    FaultFileSystem faults(memory);
    if (c.read_fails_after >= 0) faults.Fail("metin.txt", Fault::kRead, c.read_fails_after);
    ProgramRun run(kFrequencyProgram, faults, "metin\rx");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state->outcome, c.outcome);
    EXPECT_EQ(memory.files["metinDizin.txt"], c.replaced ? ListFile({"ev\t2"}, 2, 1) : earlier);
    EXPECT_EQ(memory.Logged("create").size(), c.replaced ? 1u : 0u);
    EXPECT_EQ(run.From25(17) == "İşlem bitti.", c.replaced) << run.console.Dump();
  }
}

/// A console that raises SIGINT as soon as the write phase shows its label,
/// and reacts to it at the next screen change as the terminal does.
class InterruptInWritePhase : public MemoryConsole {
 protected:
  void Changed() override {
    if (!raised_ && Text(15).find("3/3") != std::string::npos) {
      raised_ = true;
      std::raise(SIGINT);
    }
    if (InterruptPending()) ExitForInterrupt();
  }

 private:
  bool raised_ = false;
};

// On the real disk: the signal ends the run with the list's temporary file
// open, and the interrupt's cleanup must remove it.
struct Written {
  std::string list;
  WriteResult result;
  int failed_reservations = 0;
  std::vector<int> cells;  // the bar's cells, in the order shown
};

/// On `threads` threads, any list split in two where there are two; with
/// `second_half_memory` false, the second half gets no memory.
Written WriteInMemory(const RecordList& sorted, const WriteOptions& options, int threads,
                      bool second_half_memory = true) {
  ScopedThreading threading(threads, kSplitAll);
  LargeMemoryFaults plan;
  if (!second_half_memory) plan.other_threads.from = 1;
  ScopedLargeMemoryFaults faults(plan);
  GatheredOutput gathered;
  StepLog progress;
  Written w;
  {
    TextOutput output(&gathered, options.encoding);
    TextOutput* files[1] = {&output};
    w.result = WriteFrequencyList(sorted, options, files, progress);
  }
  w.list = gathered.Text();
  w.failed_reservations = faults.failed();
  for (int64_t at : progress.done) w.cells.push_back(BarOffset(at, sorted.size()));
  w.cells.erase(std::unique(w.cells.begin(), w.cells.end()), w.cells.end());
  return w;
}

// Written in two halves at once, the list is that of one writer byte for
// byte, also where the second half gets no memory, with and without a stop
// list (which may leave out the runs on either side of the cut), in both
// encodings, over lists of many short runs and of one long run; and the
// bar shows the same cells.
TEST(FrequencyWriteInTwoTest, TheListIsThatOfOneWriter) {
  std::mt19937 rng(47);
  const char* pieces[] = {"a", "ab", "ç", "ı", "D", "N", "â", "e", "ler", "de", "z", "İ"};
  std::string error;
  const std::unique_ptr<StopList> stop_list =
      StopList::Parse("ab\nde\nz\na\n", Alphabet::BuiltIn(), false, error);
  ASSERT_NE(stop_list, nullptr) << error;
  for (int round = 0; round < 30; ++round) {
    const bool one_word = round % 10 == 9;
    std::string text;
    for (int w = 20 + static_cast<int>(rng() % 3000); w > 0; --w) {
      if (one_word) {
        text += "ev";
      } else {
        for (int p = 1 + static_cast<int>(rng() % 3); p > 0; --p) text += pieces[rng() % 12];
      }
      text += rng() % 8 == 0 ? "\r\n" : " ";
    }
    const std::unique_ptr<RecordList> records = SortedRecordsOf(kFrequencyProgram, text);
    WriteOptions options;
    options.encoding = round % 2 == 0 ? TextEncoding::kUtf8WithBom : TextEncoding::kWindows1254;
    options.stop_list = round % 3 == 0 ? stop_list.get() : nullptr;
    const Written one = WriteInMemory(*records, options, 1);
    const Written two = WriteInMemory(*records, options, 2);
    const Written starved = WriteInMemory(*records, options, 2, false);
    ASSERT_EQ(two.list, one.list) << round;
    ASSERT_EQ(starved.list, one.list) << round << ", no memory";
    // A list of one word has no second half; every other one has.
    EXPECT_EQ(starved.failed_reservations > 0, !one_word) << round;
    EXPECT_EQ(two.result.heads, one.result.heads) << round;
    EXPECT_EQ(two.cells, one.cells) << round;
    EXPECT_EQ(starved.cells, one.cells) << round;
  }
}

TEST(FrequencyListInterruptTest, AnInterruptedWriteLeavesTheEarlierList) {
  // The child is forked and shares this folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  ScopedTempDir dir;
  WriteFileBytes("metin.txt", Repeat("ev su\r\n", 200));
  WriteFileBytes("metinDizin.txt", "eski liste\r\n");
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        InterruptInWritePhase console;
        RealFileSystem fs;
        RunState state(console, fs, 1000);
        console.Type("metin\rx");
        RunInteractive(kFrequencyProgram, state);
      },
      ::testing::ExitedWithCode(128 + SIGINT), "");
  EXPECT_EQ(ReadFileBytes("metinDizin.txt"), "eski liste\r\n");
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"metin.txt", "metinDizin.txt"}));
}

}  // namespace
}  // namespace kavinta
