// The index writer through the run's write phase: the layout of the three
// files for the records that change it, fed straight into the record list,
// the problem file of an earlier run, and the progress cells.
#include "index/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "index/kavinta23.h"
#include "os/large_memory.h"
#include "run/interactive_run.h"
#include "run/progress_bar.h"
#include "run/reading_loop.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

using Strings = std::vector<std::string>;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const Strings kHeader = {
    "Dizin", "", "Sıra: a b c ç d D e é f g ğ h ı i j k l m n ñ N o ö p q r s ş t u ü v w x y z",
    ""};

struct Totals {
  int words, invalid, sub_entries, heads;
};

std::string IndexFile(const Strings& body, Totals t) {
  Strings lines = kHeader;
  lines.insert(lines.end(), body.begin(), body.end());
  for (const std::string& total : {
           "Toplam kelime:\t" + std::to_string(t.words),
           "Geçerli kelime:\t" + std::to_string(t.words - t.invalid),
           "Geçersiz kelime:\t" + std::to_string(t.invalid),
           "Alt madde:\t" + std::to_string(t.sub_entries),
           "Madde başı:\t" + std::to_string(t.heads),
       }) {
    lines.push_back(total);
  }
  return CrLfFile(lines);
}

class WriterTest : public ::testing::Test {
 protected:
  /// Stores the records (UTF-8, as the reader would have stored them, in
  /// sorted order) and runs the write phase for the base name "t".
  RunState& Write(const Strings& records, bool with_counts) {
    console_ = std::make_unique<MemoryConsole>();
    state_ = std::make_unique<RunState>(*console_, fs_, 1000);
    state_->base_name = "t";
    state_->with_counts = with_counts;
    for (const std::string& r : records) state_->records.Append(Windows1254Text(r));
    for (int32_t i = 2; i <= state_->records.size(); ++i) {
      EXPECT_LE(state_->records.ToString(i - 1), state_->records.ToString(i))
          << "records out of order";
    }
    WriteOutput(kIndexProgram, *state_);
    return *state_;
  }

  MemoryFileSystem fs_;
  std::unique_ptr<MemoryConsole> console_;
  std::unique_ptr<RunState> state_;
};

TEST_F(WriterTest, LayoutOfTheThreeFiles) {
  const std::string a119(119, 'a');
  struct Case {
    const char* what;
    bool with_counts;
    Strings records;  // as stored: encoded words and locations
    Strings body;     // the index between its header and its totals
    Totals totals;
    Strings problems;  // empty: no problem file
    Strings counts;
  } cases[] = {
      {"every record invalid, with counts",
       true,
       {".de 010", "@zzzzde 1", "gel.di@zzzzyor 011"},
       {"", "\t[=0]", "", ""},
       {3, 3, 0, 0},
       {".de 010", "-de 1", "gel.di-yor 011", "", "Geçersiz kelime:\t3"},
       {"\t0"}},
      {"every record invalid, without counts",
       false,
       {".de 010", "gel.di@zzzzyor 011"},
       {"", ""},
       {2, 2, 0, 0},
       {".de 010", "gel.di-yor 011", "", "Geçersiz kelime:\t2"},
       {"\t0"}},
      {"no invalid record",
       true,
       {"ev 1"},
       {"ev", "\te. 1", "\t[=1]", "", ""},
       {1, 0, 1, 1},
       {},
       {"ev\t1"}},
      {"bare word before its . forms",
       false,
       {"gel 001", "gel 002", "gel.di 001"},
       {"", "gel", "\tg. 1, 2", "\tg.+di 1", ""},
       {3, 0, 2, 1},
       {},
       {"gel\t3"}},
      {"head ending in -",
       true,
       {"gel@zzzz 012", "gel@zzzzecek 010"},
       {"gel-", "\tg. 12", "\tg.-ecek 10", "\t[=2]", "", ""},
       {2, 0, 2, 1},
       {},
       {"gel-\t2"}},
      {"several marks in one word",
       false,
       {"gel.di.ler 001", "gel@zzzzdi@zzzzler 002"},
       {"", "gel", "\tg.+di.ler 1", "gel-", "\tg.-di-ler 2", ""},
       {2, 0, 2, 2},
       {},
       {"gel\t1", "gel-\t1"}},
      {"( continues a head",
       true,
       {"gel 001", "gel(i) 002", "gel.di 003"},
       {"gel", "\tg. 1", "\t[=1]", "gel(i)", "\tg. 2", "\t[=1]", "gel", "\tg.+di 3", "\t[=1]", "",
        ""},
       {3, 0, 3, 3},
       {},
       {"gel\t1", "gel(i)\t1", "gel\t1"}},
      {"same word twice at one location",
       false,
       {"ev 1", "ev 1"},
       {"", "ev", "\te. 1, 1", ""},
       {2, 0, 1, 1},
       {},
       {"ev\t2"}},
      // A location loses its leading zeros, down to its last byte; zeros
      // inside it stay.
      {"leading zeros of locations",
       false,
       {"ev 000", "ev 0012", "ev 0a", "ev 100", "ev 10a/03"},
       {"", "ev", "\te. 0, 12, a, 100, 10a/03", ""},
       {5, 0, 1, 1},
       {},
       {"ev\t5"}},
      {"letters and locations decoded",
       false,
       {"czzzzay 1@zzzz2", "hzzzzlhzzzzk 7"},
       {"", "çay", "\tç. 1-2", "ılık", "\tı. 7", ""},
       {2, 0, 2, 2},
       {},
       {"çay\t1", "ılık\t1"}},
      {"an invalid record inside a head",
       true,
       {"ev 1", "ev.a@zzzzb 1", "ev.b 2"},
       {"ev", "\te. 1", "\te.+b 2", "\t[=2]", "", ""},
       {3, 1, 2, 1},
       {"ev.a-b 1", "", "Geçersiz kelime:\t1"},
       {"ev\t2"}},
      {"a word repeated: codes in its locations",
       false,
       {"czzzzay 0001@zzzz2", "czzzzay 3@zzzz4", "czzzzay 3@zzzz4"},
       {"", "çay", "\tç. 1-2, 3-4, 3-4", ""},
       {3, 0, 1, 1},
       {},
       {"çay\t3"}},
      {"an invalid word repeated",
       true,
       {"ev 1", "gel.di@zzzzyor 011", "gel.di@zzzzyor 1@zzzz2"},
       {"ev", "\te. 1", "\t[=1]", "", ""},
       {3, 2, 1, 1},
       {"gel.di-yor 011", "gel.di-yor 1-2", "", "Geçersiz kelime:\t2"},
       {"ev\t1"}},
      {"records without a space repeated",
       true,
       {Repeat("czzzz", 24), Repeat("czzzz", 24)},
       {std::string(", ") + Repeat("ç", 24) + ", " + Repeat("ç", 24), "\t[=2]", "", ""},
       {2, 0, 0, 0},
       {},
       {"\t2"}},
      {"a record ending with its space repeated",
       true,
       {a119 + " ", a119 + " "},
       {a119, "\ta. , ", "\t[=2]", "", ""},
       {2, 0, 1, 1},
       {},
       {a119 + "\t2"}},
      {"first record without a space, with counts",
       true,
       {Repeat("czzzz", 24), "ev 1"},
       {std::string(", ") + Repeat("ç", 24), "\t[=1]", "ev", "\te. 1", "\t[=1]", "", ""},
       {2, 0, 1, 1},
       {},
       {"\t1", "ev\t1"}},
      {"first record without a space, without counts",
       false,
       {Repeat("czzzz", 24), "ev 1"},
       {std::string(", ") + Repeat("ç", 24), "ev", "\te. 1", ""},
       {2, 0, 1, 1},
       {},
       {"\t1", "ev\t1"}},
      {"later record without a space, cut inside a code",
       true,
       {"ev 1", std::string("ev") + Repeat("czzzz", 23) + "cz"},
       {"ev", "\te. 1", "\t[=1]", "", std::string("\t. ev") + Repeat("ç", 23) + "cz", "\t[=1]", "",
        ""},
       {2, 0, 2, 2},
       {},
       {"ev\t1", "\t1"}},
      {"record ending with its space",
       false,
       {a119 + " "},
       {"", a119, "\ta. ", ""},
       {1, 0, 1, 1},
       {},
       {a119 + "\t1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs_ = MemoryFileSystem();
    Write(c.records, c.with_counts);
    EXPECT_EQ(fs_.files["tDizin.txt"], IndexFile(c.body, c.totals));
    if (c.problems.empty()) {
      EXPECT_EQ(fs_.files.count("tSorun.txt"), 0u);
    } else {
      EXPECT_EQ(fs_.files["tSorun.txt"], CrLfFile(c.problems));
    }
    EXPECT_EQ(fs_.files["MBS.txt"], CrLfFile(c.counts));
    EXPECT_TRUE(state_->failure.empty());
    EXPECT_TRUE(state_->notes.empty());
  }
}

TEST_F(WriterTest, NoInvalidRecordRemovesAnEarlierProblemFile) {
  fs_.files["tSorun.txt"] = "eski\r\n";
  fs_.files["tDizin.txt"] = "eski\r\n";
  Write({"ev 1"}, false);
  EXPECT_EQ(fs_.files.count("tSorun.txt"), 0u);
  EXPECT_EQ(fs_.files["tDizin.txt"], IndexFile({"", "ev", "\te. 1", ""}, {1, 0, 1, 1}));
  // Removed only once the other files are in place.
  EXPECT_EQ(fs_.log, (Strings{"create tDizin.txt", "create tSorun.txt", "create MBS.txt",
                              "commit tDizin.txt", "commit MBS.txt", "remove tSorun.txt"}));
  // With an invalid record it is replaced.
  Write({".x 1"}, false);
  EXPECT_EQ(fs_.files["tSorun.txt"], CrLfFile({".x 1", "", "Geçersiz kelime:\t1"}));
}

TEST_F(WriterTest, NamesAreCutAt255Bytes) {
  console_ = std::make_unique<MemoryConsole>();
  state_ = std::make_unique<RunState>(*console_, fs_, 10);
  // 250 bytes of base name leave room for "Dizin" and "Sorun" only.
  state_->base_name = std::string(250, 'n');
  state_->records.Append(".x 1");
  WriteOutput(kIndexProgram, *state_);
  EXPECT_TRUE(state_->failure.empty()) << state_->failure;
  EXPECT_EQ(fs_.Logged("commit"),
            (Strings{std::string(250, 'n') + "Dizin", std::string(250, 'n') + "Sorun", "MBS.txt"}));
}

/// Watches the track during the write phase: the cells that turned blue one
/// at a time (the progress cells), and whether it was drawn full.
class TrackWatch : public MemoryConsole {
 public:
  std::vector<int> cells;
  bool full = false;

 protected:
  void Changed() override {
    if (Text(15).find("3/3") == std::string::npos) return;
    std::string now = Foregrounds(17);
    if (!last_.empty()) {
      std::vector<int> turned;
      for (int col = 16; col <= 64; ++col) {
        if (last_[col - 1] != '1' && now[col - 1] == '1') turned.push_back(col - 16);
      }
      // A progress cell is one block written just left of the cursor; the
      // full track may also turn a single cell, but ends at column 65.
      if (turned.size() == 1 && screen().cursor_col() == 16 + turned[0] + 1) {
        cells.push_back(turned[0]);
      }
    }
    full = now.substr(15, 49) == std::string(49, '1');
    last_ = now;
  }

 private:
  std::string last_;
};

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

TEST_F(WriterTest, ProgressCellsOfEveryOffsetReachedThenTheFullTrack) {
  struct Case {
    int records;
    std::vector<int> offsets;  // the cells drawn: record i of n at i * 50 div n, at most 48
  } cases[] = {
      {1, {48}},
      {7, {7, 14, 21, 28, 35, 42, 48}},
      {10, {5, 10, 15, 20, 25, 30, 35, 40, 45, 48}},
      {50, Range(1, 48)},  // the first cell is offset 0 only from 51 records on
      {51, Range(0, 48)},
      {333, Range(0, 48)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    TrackWatch watch;
    MemoryFileSystem fs;
    RunState s(watch, fs, 1000);
    s.base_name = "t";
    watch.SetForeground(kYellow);
    watch.ClearScreen();
    for (int i = 0; i < c.records; ++i) s.records.Append("ev " + std::to_string(1000 + i));
    WriteOutput(kIndexProgram, s);
    EXPECT_EQ(watch.cells, c.offsets);
    EXPECT_TRUE(watch.full);
    // The phase ends with "İşlem bitti." where the track was.
    EXPECT_EQ(watch.Text(17), std::string(24, ' ') + "İşlem bitti.");
    EXPECT_EQ(watch.Text(15), "");
  }
}

/// The three files WriteIndex writes for a sorted list, and its result.
struct Written {
  std::string files[3];
  WriteResult result;
  int64_t failed_reservations = 0;
};

/// On `threads` threads, any list split in two where there are two; with
/// `second_half_memory` false, the second half gets no memory.
Written WriteInMemory(const RecordList& sorted, const WriteOptions& options, int threads,
                      StepLog& progress, bool decode_locations_first = true,
                      bool second_half_memory = true) {
  ScopedThreading threading(threads, kSplitAll);
  LargeMemoryFaults plan;
  if (!second_half_memory) plan.other_threads.from = 1;
  ScopedLargeMemoryFaults faults(plan);
  GatheredOutput gathered[3];
  Written w;
  {
    std::unique_ptr<TextOutput> outputs[3];
    TextOutput* files[3];
    for (int k = 0; k < 3; ++k) {
      outputs[k] = std::make_unique<TextOutput>(&gathered[k], options.encoding);
      files[k] = outputs[k].get();
    }
    w.result = WriteIndex(sorted, options, files, progress, decode_locations_first);
  }
  for (int k = 0; k < 3; ++k) {
    w.files[k] = gathered[k].Text();
  }
  w.failed_reservations = faults.failed();
  return w;
}

// Written in two halves at once, the files are those of one writer byte
// for byte, also where the second half gets no memory, with and without counts, in both encodings,
// over lists with invalid words, suffixes after "." and "-", letters written as codes and heads of
// one record or many; and the bar shows the same cells. So are they with each location decoded
// where it is written (as for a list of very many locations) instead of once beforehand.
TEST(WriteInTwoTest, TheFilesAreThoseOfOneWriter) {
  std::mt19937 rng(43);
  const char* pieces[] = {"a", "ab", "ç", "ı", "D", "N", "â", "e", ".", "-", "ler", "de", "z"};
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int lines = 50 + static_cast<int>(rng() % 400);
    for (int line = 0; line < lines; ++line) {
      text += std::to_string(rng() % 300) + " ";
      for (int w = 1 + static_cast<int>(rng() % 8); w > 0; --w) {
        for (int p = 1 + static_cast<int>(rng() % 4); p > 0; --p) text += pieces[rng() % 13];
        text += " ";
      }
      text += "\r\n";
    }
    RecordList records(100'000);
    {
      std::unique_ptr<LineSink> sink =
          kIndexProgram.make_line_sink(records, ReadingOf(kIndexProgram, Alphabet::BuiltIn()));
      StringInput input(Windows1254Text(text));
      StepLog reading;
      int64_t bytes_read = 0;
      ReadLines(&input, *sink, records, input.Size(), bytes_read, reading);
    }
    records.Sort(1, records.size(), nullptr);
    WriteOptions options;
    options.with_counts = round % 2 == 0;
    options.encoding = round % 3 == 0 ? TextEncoding::kUtf8WithBom : TextEncoding::kWindows1254;
    StepLog one_progress, two_progress;
    const Written one = WriteInMemory(records, options, 1, one_progress);
    const Written two = WriteInMemory(records, options, 2, two_progress);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(two.files[k], one.files[k]) << round << " file " << k;
    // Without memory for the second half, the first writer goes on with it.
    StepLog starved_progress;
    const Written starved = WriteInMemory(records, options, 2, starved_progress, true, false);
    ASSERT_GT(starved.failed_reservations, 0) << round;
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(starved.files[k], one.files[k]) << round << " file " << k << ", no memory";
    }
    for (int threads : {1, 2}) {
      StepLog plain_progress;
      const Written plain = WriteInMemory(records, options, threads, plain_progress, false);
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(plain.files[k], one.files[k])
            << round << " file " << k << " decoded in place, " << threads << " threads";
      }
    }
    EXPECT_EQ(two.result.keep[kProblemFile], one.result.keep[kProblemFile]);
    EXPECT_EQ(two.result.heads, one.result.heads);
    std::vector<int> one_cells, two_cells;
    for (int64_t at : one_progress.done) one_cells.push_back(BarOffset(at, records.size()));
    for (int64_t at : two_progress.done) two_cells.push_back(BarOffset(at, records.size()));
    one_cells.erase(std::unique(one_cells.begin(), one_cells.end()), one_cells.end());
    two_cells.erase(std::unique(two_cells.begin(), two_cells.end()), two_cells.end());
    EXPECT_EQ(two_cells, one_cells) << round;
  }
}

}  // namespace
}  // namespace kavinta
