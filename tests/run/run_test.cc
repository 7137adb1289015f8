// Golden screens of the interactive run, both programs driven through the
// in-memory console and file system: the banner, the name prompt, the count
// question, the screens that end a run early, and the working screen with
// its phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/cp857.h"
#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "os/large_memory.h"
#include "run/interactive_run.h"
#include "run/screens.h"
#include "tests/golden_screen.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

const std::string kClosing = "Çıkmak için her hangi bir tuşa basınız.";

std::string Track() {
  std::string track;
  for (int i = 0; i < 49; ++i) track += "▀";
  return track;
}

/// A row's foregrounds: `rest` everywhere, `c` on columns from..to.
std::string Span(char rest, int from, int to, char c) {
  std::string s(80, rest);
  for (int i = from; i <= to; ++i) s[static_cast<size_t>(i - 1)] = c;
  return s;
}

TEST(RunTest, BannerIsYellowOnCyanAndWaitsSixSeconds) {
  const struct {
    const Program* program;
    const char* title;
    const char* first_line;
  } cases[] = {
      {&kIndexProgram, "Kavinta 2.3", "Türkçe metinler için sözcük dizini;"},
      {&kFrequencyProgram, "Kavinta 2.0a", "Türkçe metinler için sıklık listesi;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    MemoryConsole console;
    MemoryFileSystem fs;
    RunState state(console, fs);
    ShowBanner(*c.program, state);
    ExpectScreen(console, {
                              {8, 25, c.title, kYellow},
                              {10, 27, c.first_line, kYellow},
                              {11, 27, "eski Türkçe metinlerin çeviriyazısı için", kYellow},
                              {12, 27, "Türk abecesine göre sıralar, harfleri", kYellow},
                              {13, 27, "Türkçe kurallarıyla küçültür.", kYellow},
                              {14, 27, "Windows-1254 ve UTF-8 metinleri okur, yazar.", kYellow},
                              {16, 27, "Kavinta projesi", kYellow},
                              {18, 25, "Başlamak için lütfen bekleyiniz...", kYellow},
                          });
    EXPECT_EQ(console.delays(), std::vector<int>{6000});
    EXPECT_FALSE(console.screen().cursor_visible());
    EXPECT_TRUE(fs.log.empty());
  }
}

TEST(RunTest, NotFoundScreenWithItsSuggestionsInRed) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem fs;
    // No count question for an input that is not there.
    ProgramRun run(*p.program, fs, "yok\rx");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state->outcome, Outcome::kNotFound);
    ExpectScreen(run.console,
                 {
                     {8, 20, "İşleme başlanamıyor.", kRed},
                     {10, 20, "\"yok\" adlı dosya bulunamadı.", kRed},
                     {12, 20, "Öneri:", kRed},
                     {13, 20, "1. Dosya adında Türkçeye özgü harfleri kullanmayınız.", kRed},
                     {14, 20, "2. Dosyayı düz metin olarak kaydediniz.", kRed},
                     {15, 20, "3. Dosyayı programın bulunduğu klasöre taşıyınız.", kRed},
                     {16, 20, "4. Dosya adını doğru yazınız.", kRed},
                     {21, 25, kClosing, kRed},
                 });
    EXPECT_FALSE(run.console.screen().cursor_visible());
    // The key that ended the wait is still pending: it was never read.
    EXPECT_EQ(run.console.keys_left(), 1u);
    EXPECT_EQ(fs.log, (std::vector<std::string>{"open kavinta.ini", "open yok.txt"}));
  }
}

TEST(RunTest, ANameTypedWithTxtNamesTheTextItself) {
  struct Case {
    std::string typed;
    std::vector<std::string> files;  // present before the run
    std::string read;                // the text opened; empty: not found
    std::string index;               // the index written
  };
  const Case cases[] = {
      {"a", {"a.txt"}, "a.txt", "aDizin.txt"},
      {"a.txt", {"a.txt"}, "a.txt", "aDizin.txt"},
      {"a.TXT", {"a.TXT"}, "a.TXT", "aDizin.txt"},
      // A text once saved with ".txt" twice is still found as before.
      {"a.txt", {"a.txt", "a.txt.txt"}, "a.txt.txt", "a.txtDizin.txt"},
      {"", {"a.txt"}, "", ""},
      {"b.txt", {"a.txt"}, "", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.typed);
    MemoryFileSystem fs;
    for (const std::string& file : test.files) fs.files[file] = "001 ev\r\n";
    ProgramRun run(kIndexProgram, fs, test.typed + "\rhx");
    if (test.read.empty()) {
      EXPECT_EQ(run.state->outcome, Outcome::kNotFound);
      // The screen names the file as it was typed.
      EXPECT_EQ(run.console.Text(10),
                std::string(19, ' ') + "\"" + test.typed + "\" adlı dosya bulunamadı.");
      continue;
    }
    EXPECT_EQ(run.state->outcome, Outcome::kGoOn);
    EXPECT_NE(std::find(fs.log.begin(), fs.log.end(), "open " + test.read), fs.log.end());
    EXPECT_EQ(fs.files.count(test.index), 1u);
    EXPECT_NE(fs.files[test.index].find("\r\nev"), std::string::npos);
  }
}

TEST(RunTest, TheNameIsTypedInCp857AndOpenedInUtf8) {
  // Keys typed during the banner are the name's first characters; the input
  // ending takes the line as if Enter had been pressed.
  MemoryConsole console;
  MemoryFileSystem fs;
  RunState state(console, fs);
  console.TypeText("ağaç");
  ShowBanner(kIndexProgram, state);
  ReadInput(kIndexProgram, state);
  EXPECT_EQ(state.base_name, Utf8ToCp857("ağaç"));
  EXPECT_EQ(state.outcome, Outcome::kNotFound);
  EXPECT_EQ(console.Text(10), std::string(19, ' ') + "\"ağaç\" adlı dosya bulunamadı.");
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open kavinta.ini", "open ağaç.txt"}));
}

TEST(RunTest, PromptEchoesTheNameFromColumnForty) {
  MemoryConsole console;
  console.TypeText("ad\x1b");  // Esc clears what was typed
  console.TypeText("ağaç\r");
  EXPECT_EQ(PromptForName(console), Utf8ToCp857("ağaç"));
  ExpectScreen(console, {{11, 25, "Giriş dosyası: ağaç", 7, 0}}, 0);
  EXPECT_EQ(console.screen().cursor_row(), 12);
  EXPECT_FALSE(console.screen().cursor_visible());
}

TEST(RunTest, CountQuestionTakesOnlyEOrHAndUpIsH) {
  const struct {
    std::string keys;
    bool with_counts;
  } cases[] = {
      {"x1 e", true},
      {"E", true},
      {"qh", false},
      {std::string("\0H", 2), false},       // Up arrives as 0, 72: the second read is "H"
      {std::string("\0P", 2) + "E", true},  // Down: 0, 80
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    MemoryConsole console;
    MemoryFileSystem fs;
    fs.files["metin.txt"] = "001 ev\r\n";
    RunState state(console, fs);
    state.with_counts = !c.with_counts;
    console.Type("metin\r" + c.keys);
    ReadInput(kIndexProgram, state);
    EXPECT_FALSE(state.keys_ran_out);
    EXPECT_EQ(state.with_counts, c.with_counts);
    EXPECT_EQ(state.outcome, Outcome::kGoOn);
  }
}

TEST(RunTest, KeysThatRunOutDuringTheCountQuestionEndTheRunThere) {
  MemoryFileSystem fs;
  fs.files["metin.txt"] = "001 ev\r\n";
  ProgramRun run(kIndexProgram, fs, "metin\rxyz");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.state->keys_ran_out);
  // The ignored keys show nothing; the question stays alone on the screen.
  ExpectScreen(run.console,
               {{11, 10, "Her madde başından sonra kaç defa geçtiği yazılsın mı? (E/H)", kYellow}});
  EXPECT_EQ(fs.log, (std::vector<std::string>{"open kavinta.ini", "open metin.txt"}));
}

TEST(RunTest, AnInputWithoutRecordsEndsAtTheNoRecordsScreenInRed) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem fs;
    fs.files["metin.txt"] = "";
    ProgramRun run(*p.program, fs, RunKeys(p, "metin"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state->outcome, Outcome::kNoRecords);
    ExpectScreen(run.console, {
                                  {12, 25, "İşleme devam edilemiyor.", kRed},
                                  {14, 25, "\"metin\" adlı dosyada,", kRed},
                                  {15, 25, "dizin için uygun kayıt bulunamadı.", kRed},
                                  {21, 25, kClosing, kRed},
                              });
    EXPECT_EQ(fs.log, (std::vector<std::string>{"open kavinta.ini", "open metin.txt"}));
  }
}

// An open that fails for another reason than a missing file in an existing
// folder reads as an input without lines: the index still asks its question,
// and the run ends at the no-records screen.
TEST(RunTest, AnInputThatCannotBeOpenedCountsAsEmpty) {
  for (const ProgramCase& p : kBothPrograms) {
    for (const char* typed : {"klasor", "yok/x"}) {
      SCOPED_TRACE(std::string(p.name) + " " + typed);
      MemoryFileSystem fs;
      fs.folders.insert("klasor.txt");
      ProgramRun run(*p.program, fs, RunKeys(p, typed));
      EXPECT_EQ(run.state->outcome, Outcome::kNoRecords);
      EXPECT_EQ(run.From25(14), std::string("\"") + typed + "\" adlı dosyada,");
      EXPECT_EQ(run.console.keys_left(), 1u) << "the answer was taken, the closing key was not";
      EXPECT_EQ(fs.log.size(), 2u);  // the settings file, then the text
    }
  }
}

TEST(RunTest, ReadErrorIsNotPresentedAsSuccess) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem memory;
    memory.files["metin.txt"] = "001 ev\r\n002 su\r\n";
    FaultFileSystem fs(memory);
    fs.Fail("metin.txt", Fault::kRead, 9);
    ProgramRun run(*p.program, fs, RunKeys(p, "metin"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state->outcome, Outcome::kReadError);
    ExpectScreen(run.console,
                 {
                     {12, 25, "İşleme devam edilemiyor.", kRed},
                     {14, 25, "\"metin.txt\" adlı dosya okunamadı.", kRed},
                     {15, 25, "Dizin yazılmadı; önceki dosyalar olduğu gibi kaldı.", kRed},
                     {21, 25, kClosing, kRed},
                 });
    EXPECT_EQ(memory.log, (std::vector<std::string>{"open kavinta.ini", "open metin.txt"}))
        << "nothing is written";
  }
}

// A read error while the full list only looks for a further word loses
// nothing the screen does not tell: once a word was refused, the run goes
// on as if the input had ended there, with the capacity note. (The first
// line's "ç" shows at once that the text is no UTF-8, so the encoding is
// told before the error is reached.)
TEST(RunTest, AReadErrorAfterTheListFilledEndsTheRunWithTheCapacityNote) {
  const struct {
    const ProgramCase* p;
    std::string input;
    long fails_after;  // in the second line, after its first word
    const char* file;
    std::string written;
  } cases[] = {
      {&kBothPrograms[0], Windows1254Text("1 a b ç\r\n2 d e f\r\n"), 14, "MBS.txt",
       CrLfFile({"a\t1", "b\t1", "ç\t1"})},
      {&kBothPrograms[1], Windows1254Text("a b ç\r\nd e f\r\n"), 10, "xDizin.txt",
       CrLfFile({"a\t1", "b\t1", "ç\t1", "", "Toplam kelime:\t3", "Madde başı:\t3"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p->name);
    MemoryFileSystem memory;
    memory.files["x.txt"] = c.input;
    FaultFileSystem fs(memory);
    fs.Fail("x.txt", Fault::kRead, c.fails_after);
    ProgramRun run(*c.p->program, fs, RunKeys(*c.p, "x"), /*capacity=*/3);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.state->outcome, Outcome::kGoOn);
    EXPECT_TRUE(run.state->records.refused());
    EXPECT_EQ(memory.files[c.file], c.written);
    ExpectScreen(run.console, {
                                  {9, 25, std::string(c.p->program->title), kYellow},
                                  {11, 25, "Giriş dosyası: x", kYellow},
                                  {12, 25, "Çıkış dosyası: xDizin", kYellow},
                                  {17, 25, "İşlem bitti.", kBlue},
                                  {18, 25, "Yalnızca ilk 3 kelime alındı; gerisi okunmadı.", kBlue},
                                  {21, 25, kClosing, kBlue},
                              });
  }
}

// When the record list cannot have memory for its first record, the run
// says so in red, touches no file and ends normally.
TEST(RunTest, WhenTheRecordListGetsNoMemoryNoFileIsTouched) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem fs;
    fs.files["x.txt"] = "1 ev su\r\n2 gel\r\n";
    std::unique_ptr<ProgramRun> run;
    {
      LargeMemoryFaults plan;
      plan.this_thread.from = 1;
      ScopedLargeMemoryFaults faults(plan);
      run = std::make_unique<ProgramRun>(*p.program, fs, RunKeys(p, "x"));
    }
    EXPECT_EQ(run->status, 0);
    EXPECT_EQ(run->state->outcome, Outcome::kOutOfMemory);
    EXPECT_EQ(run->state->records.size(), 0);
    ExpectScreen(run->console, {
                                   {12, 25, "İşleme devam edilemiyor.", kRed},
                                   {14, 25, "Bellek yetmedi: kelimeler için yer ayrılamadı.", kRed},
                                   {15, 25, "Hiçbir dosyaya dokunulmadı.", kRed},
                                   {21, 25, kClosing, kRed},
                               });
    EXPECT_EQ(fs.log, (std::vector<std::string>{"open kavinta.ini", "open x.txt"}));
    EXPECT_EQ(run->console.keys_left(), 1u);
  }
}

/// Notes, at each change of the phase label, the label and the track's
/// foregrounds at that moment. (The final texts take the label's row away
/// with the track, which moves up over it.)
class PhaseWatch : public MemoryConsole {
 public:
  struct Change {
    std::string label;
    std::string track;
  };
  std::vector<Change> changes;

 protected:
  void Changed() override {
    const std::string label = Text(15);
    if (label.find("/3: ") == std::string::npos) return;
    if (!changes.empty() && changes.back().label == label) return;
    changes.push_back({label, Foregrounds(17).substr(15, 49)});
  }
};

TEST(RunTest, EachPhaseShowsItsLabelOverAFreshTrackAndEndsWithItFull) {
  PhaseWatch console;
  MemoryFileSystem fs;
  fs.files["metin.txt"] = "1 ev\r\n2 at\r\n";
  RunState state(console, fs);
  console.Type("metin\re");
  ShowBanner(kIndexProgram, state);
  ReadInput(kIndexProgram, state);
  ASSERT_EQ(state.outcome, Outcome::kGoOn);
  ExpectScreen(console, {
                            {9, 25, "Kavinta 2.3", kYellow},
                            {11, 25, "Giriş dosyası: metin", kYellow},
                            {12, 25, "Çıkış dosyası: metinDizin", kYellow},
                            {15, 25, "1/3: Okunuyor...", kYellow},
                            {17, 16, Track(), kBlue},
                        });
  SortRecords(state);
  EXPECT_EQ(console.Text(15), std::string(24, ' ') + "2/3: Sıralanıyor...");
  EXPECT_EQ(console.Foregrounds(17), Span('e', 16, 64, '1'));
  EXPECT_EQ(state.records.ToString(1), "at 2");
  WriteOutput(kIndexProgram, state);
  DrawClosingPrompt(console);
  ExpectScreen(console, {
                            {9, 25, "Kavinta 2.3", kYellow},
                            {11, 25, "Giriş dosyası: metin", kYellow},
                            {12, 25, "Çıkış dosyası: metinDizin", kYellow},
                            {17, 25, "İşlem bitti.", kBlue},
                            {21, 25, kClosing, kBlue},
                        });
  // Every label came over a track drawn fresh in yellow.
  const std::string yellow(49, 'e');
  ASSERT_EQ(console.changes.size(), 3u);
  EXPECT_EQ(console.changes[0].label, std::string(24, ' ') + "1/3: Okunuyor...");
  EXPECT_EQ(console.changes[1].label, std::string(24, ' ') + "2/3: Sıralanıyor...");
  EXPECT_EQ(console.changes[2].label, std::string(24, ' ') + "3/3: Yazılıyor...");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(console.changes[k].track, yellow) << k;
}

TEST(RunTest, TheWriteLabelCoversTheLongerSortLabel) {
  MemoryConsole console;
  DrawPhaseLabel(console, Phase::kSorting);
  DrawPhaseLabel(console, Phase::kWriting);
  EXPECT_EQ(console.screen().RowBytes(15).substr(24, 20), Utf8ToCp857("3/3: Yazılıyor...   "));
  EXPECT_EQ(console.Text(15), std::string(24, ' ') + "3/3: Yazılıyor...");
}

TEST(RunTest, FrequencyProgramKeepsThePromptRow) {
  MemoryConsole console;
  MemoryFileSystem fs;
  fs.files["metin.txt"] = "ev";
  RunState state(console, fs);
  console.Type("metin\r");
  ShowBanner(kFrequencyProgram, state);
  ReadInput(kFrequencyProgram, state);
  // The prompt row stays as typed: the cursor went on to the next row.
  ExpectScreen(console, {
                            {9, 25, "Kavinta 2.0a", kYellow},
                            {11, 25, "Giriş dosyası: metin", kYellow},
                            {12, 25, "Çıkış dosyası: metinDizin", kYellow},
                            {15, 25, "1/3: Okunuyor...", kYellow},
                            {17, 16, Track(), kBlue},
                        });
}

}  // namespace
}  // namespace kavinta
