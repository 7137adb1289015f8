// The command line in-process over the in-memory file system: bad arguments,
// where the files go, one or several texts, and every exit status.
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <map>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

const std::string kSample = SourceBytes("examples/ornek.txt");
// Output names are joined with the system's separator ("\\" on Windows).
const std::string kSep(1, kPathSeparator);

TEST(CommandLineTest, NoArgumentsIsTheInteractiveRun) {
  EXPECT_EQ(ParseCommandLine(kIndexProgram, {}).action, CommandLine::Action::kInteractive);
}

TEST(CommandLineTest, BadArgumentsSayWhatIsWrongAndWriteNothing) {
  struct Case {
    const Program* program;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {&kIndexProgram, {"-x", "a"}, "kavinta23: bilinmeyen seçenek: -x"},
      {&kIndexProgram, {"--count", "a"}, "kavinta23: bilinmeyen seçenek: --count"},
      {&kFrequencyProgram, {"-c", "a"}, "kavinta20a: bilinmeyen seçenek: -c"},
      {&kIndexProgram, {"a", "-o"}, "kavinta23: -o seçeneği bir klasör adı ister"},
      {&kIndexProgram, {"--output=", "a"}, "kavinta23: --output= seçeneği bir klasör adı ister"},
      {&kIndexProgram, {"-c"}, "kavinta23: hiçbir DOSYA verilmedi"},
      {&kIndexProgram,
       {"-j", "0", "a"},
       "kavinta23: -j seçeneği 1 ya da daha büyük bir sayı ister"},
      {&kIndexProgram,
       {"a", "--threads"},
       "kavinta23: --threads seçeneği 1 ya da daha büyük bir sayı ister"},
      {&kFrequencyProgram,
       {"--threads=2x", "a"},
       "kavinta20a: --threads=2x seçeneği 1 ya da daha büyük bir sayı ister"},
      {&kFrequencyProgram,
       {"-j-1", "a"},
       "kavinta20a: -j-1 seçeneği 1 ya da daha büyük bir sayı ister"},
      {&kIndexProgram,
       {"-n", "x", "a"},
       "kavinta23: --name yalnızca - (standart giriş) ile kullanılır"},
      {&kIndexProgram, {"-", "--name"}, "kavinta23: --name seçeneği bir ad ister"},
      {&kFrequencyProgram,
       {"-", "a", "-"},
       "kavinta20a: - (standart giriş) yalnızca bir kez verilebilir"},
      {&kIndexProgram, {"-o", "yok", "a"}, "kavinta23: böyle bir klasör yok: yok"},
      {&kIndexProgram, {"-o", "a.txt", "a"}, "kavinta23: bir klasör değil: a.txt"},
      {&kIndexProgram, {"MBS"}, "kavinta23: çıkış dosyası bir girişin üzerine yazılırdı: MBS.txt"},
      {&kIndexProgram,
       {"a", "aDizin"},
       "kavinta23: çıkış dosyası bir girişin üzerine yazılırdı: aDizin.txt"},
      {&kFrequencyProgram,
       {"a", "./a.txt"},
       "kavinta20a: iki giriş aynı çıkış dosyasını yazardı: aDizin.txt"},
      {&kFrequencyProgram,
       {"a", "d/a", "-o", "d"},
       "kavinta20a: iki giriş aynı çıkış dosyasını yazardı: d" + kSep + "aDizin.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MemoryFileSystem fs;
    fs.folders.insert("d");
    fs.files["a.txt"] = kSample;
    fs.files["aDizin.txt"] = kSample;
    fs.files["MBS.txt"] = kSample;
    Call call = CallProgram(*c.program, fs, c.args);
    EXPECT_EQ(call.status, kExitUsage);
    EXPECT_EQ(call.err, std::string(c.message) +
                            "\nAyrıntılar için: " + std::string(c.program->command) + " --help\n");
    EXPECT_EQ(call.out, "");
    EXPECT_TRUE(fs.Logged("create").empty());
    EXPECT_TRUE(fs.Logged("open").empty());
  }
}

TEST(CommandLineTest, OneTextGivesTheFilesOfTheInteractiveRun) {
  // With and without ".txt", beside the input or into a folder.
  struct Case {
    std::vector<std::string> args;
    std::string folder;
    const char* index_fixture;
  } cases[] = {
      {{"-c", "metin/ornek.txt"}, "metin" + kSep, "ornekDizin.E.txt"},
      {{"metin/ornek", "-q"}, "metin" + kSep, "ornekDizin.H.txt"},
      {{"--counts", "-o", "out", "metin/ornek"}, "out" + kSep, "ornekDizin.E.txt"},
      {{"-cq", "--output=out", "metin/ornek"}, "out" + kSep, "ornekDizin.E.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    MemoryFileSystem fs;
    fs.folders = {".", "metin", "out"};
    fs.files["metin/ornek.txt"] = kSample;
    Call call = CallProgram(kIndexProgram, fs, c.args);
    EXPECT_EQ(call.status, kExitDone) << call.err;
    EXPECT_EQ(call.err, "");
    EXPECT_EQ(fs.files[c.folder + "ornekDizin.txt"],
              SourceBytes(std::string("tests/index/fixtures/") + c.index_fixture));
    EXPECT_EQ(fs.files[c.folder + "ornekSorun.txt"],
              SourceBytes("tests/index/fixtures/ornekSorun.txt"));
    EXPECT_EQ(fs.files[c.folder + "MBS.txt"], SourceBytes("tests/index/fixtures/MBS.txt"));
    EXPECT_EQ(call.out, "metin/ornek.txt: 12 kelime, 4 madde başı; yazıldı: " + c.folder +
                            "ornekDizin.txt " + c.folder + "ornekSorun.txt " + c.folder +
                            "MBS.txt\n");
  }
}

TEST(CommandLineTest, StandardInputIsReadAsAPipeAndNamedByName) {
  struct Case {
    std::vector<std::string> args;
    std::string base;  // the outputs' names, before "Dizin.txt"
    std::string head_counts;
  } cases[] = {
      {{"-"}, "stdin", "MBS.txt"},
      {{"-c", "-n", "metin/cilt1", "-"}, "metin" + kSep + "cilt1", "metin" + kSep + "MBS.txt"},
      {{"--name=cilt1", "-o", "out", "-"}, "out" + kSep + "cilt1", "out" + kSep + "MBS.txt"},
      // With another text, each takes its own head counts.
      {{"-ncilt1", "-", "metin/ornek"}, "cilt1", "cilt1MBS.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    MemoryFileSystem fs;
    fs.folders = {".", "metin", "out"};
    fs.files["metin/ornek.txt"] = kSample;
    fs.standard_input = kSample;
    fs.read_chunk = 7;
    Call call = CallProgram(kIndexProgram, fs, c.args);
    EXPECT_EQ(call.status, kExitDone) << call.err;
    const bool counts = c.args[0] == "-c";
    EXPECT_EQ(fs.files[c.base + "Dizin.txt"],
              SourceBytes(counts ? "tests/index/fixtures/ornekDizin.E.txt"
                                 : "tests/index/fixtures/ornekDizin.H.txt"));
    EXPECT_EQ(fs.files[c.head_counts], SourceBytes("tests/index/fixtures/MBS.txt"));
    EXPECT_EQ(call.out.substr(0, call.out.find('\n') + 1),
              "standart giriş: 12 kelime, 4 madde başı; yazıldı: " + c.base + "Dizin.txt " +
                  c.base + "Sorun.txt " + c.head_counts + "\n");
  }
  // No standard input to read: the run says so and goes on with the rest.
  MemoryFileSystem fs;
  fs.files["a.txt"] = kSample;
  Call call = CallProgram(kFrequencyProgram, fs, {"-", "a"});
  EXPECT_EQ(call.status, kExitInputFailed);
  EXPECT_EQ(call.err, "kavinta20a: standart giriş: dosya açılamadı\n");
  EXPECT_EQ(fs.files.count("stdinDizin.txt"), 0u);
  EXPECT_EQ(fs.files.count("aDizin.txt"), 1u);
}

TEST(CommandLineTest, LocationsThatSortOutOfTheirNumbersOrderAreTold) {
  // Numbers of different lengths at the same place of their locations sort
  // as text (10 before 9): standard error and the final screen say so. The
  // locations are looked at on one thread, and in two halves at once.
  const std::string long_word(117, 'a');
  const struct {
    std::string text;
    bool told;
  } cases[] = {
      {"001 ev\n002 su\n010 ev\n", false},
      // A word of 117 bytes leaves its location "00" of "001" in the record:
      // it is cut short, not shorter.
      {"001 " + long_word + "\n002 su\n", false},
      {"1 " + long_word + "\n10 su\n100 ev\n", true},
      {"1 ev\n2 su\n10 ev\n", true},
      {"12a/4 ev\n1a/3 su\n", true},
      {"1a/3 ev\n1a/12 su\n", true},  // the second run of digits
      {"1a/3 ev\n2b/4 su\n", false},
      {"I ev\nII su\nIII ev\n", false},
      {"1 ev\n10\n", false},  // a location without a word is in no record
  };
  for (const auto& [text, told] : cases) {
    for (int threads : {1, 2}) {
      SCOPED_TRACE(text + ", threads " + std::to_string(threads));
      ScopedThreading threading(threads, kSplitAll);
      MemoryFileSystem fs;
      fs.files["x.txt"] = text;
      Call call = CallProgram(kIndexProgram, fs, {"x"});
      EXPECT_EQ(call.status, kExitDone);
      EXPECT_EQ(call.err, told ? "kavinta23: x.txt: yer numaraları eşit uzunlukta değil ve metin "
                                 "gibi sıralandı (10, 9'dan önce); sayı sırası için 001, 002 gibi "
                                 "sıfırla doldurunuz ya da --location-order number veriniz "
                                 "(kavinta.ini: yer sırası = sayı)\n"
                               : "");
      ProgramRun run(kIndexProgram, fs, "x\rHx");
      EXPECT_EQ(run.From25(18),
                told ? "Yer numaraları metin gibi sıralandı: 001 gibi yazınız" : "");
      EXPECT_EQ(run.From25(19), told ? "ya da kavinta.ini'ye \"yer sırası = sayı\" yazınız." : "");
      // Locations in number order need no padding, and nothing is said.
      EXPECT_EQ(CallProgram(kIndexProgram, fs, {"--location-order", "number", "x"}).err, "");
      // The frequency list has no locations.
      EXPECT_EQ(CallProgram(kFrequencyProgram, fs, {"x"}).err, "");
    }
  }
}

TEST(CommandLineTest, SeveralTextsEachGetTheirOwnHeadCounts) {
  MemoryFileSystem fs;
  fs.files["cilt1.txt"] = kSample;
  fs.files["cilt2.txt"] = Windows1254Text("1 su\r\n");
  Call call = CallProgram(kIndexProgram, fs, {"cilt1", "cilt2.txt"});
  EXPECT_EQ(call.status, kExitDone);
  EXPECT_EQ(fs.files["cilt1MBS.txt"], SourceBytes("tests/index/fixtures/MBS.txt"));
  EXPECT_EQ(fs.files["cilt2MBS.txt"], "su\t1\r\n");
  EXPECT_EQ(fs.files.count("MBS.txt"), 0u);
  EXPECT_EQ(fs.files.count("cilt2Sorun.txt"), 0u);
  EXPECT_EQ(call.out,
            "cilt1.txt: 12 kelime, 4 madde başı; yazıldı: cilt1Dizin.txt cilt1Sorun.txt "
            "cilt1MBS.txt\n"
            "cilt2.txt: 1 kelime, 1 madde başı; yazıldı: cilt2Dizin.txt cilt2MBS.txt\n");
}

TEST(CommandLineTest, TheWorstOutcomeOfTheTextsIsTheExitStatus) {
  // A missing text or one without records does not stop the others.
  MemoryFileSystem fs;
  fs.files["bos.txt"] = "  ,;\r\n";
  fs.files["ornek.txt"] = kSample;
  Call call = CallProgram(kFrequencyProgram, fs, {"yok", "bos", "ornek"});
  EXPECT_EQ(call.status, kExitInputFailed);
  EXPECT_EQ(call.err,
            "kavinta20a: yok.txt: dosya bulunamadı\n"
            "kavinta20a: bos.txt: dizin için uygun kayıt bulunamadı\n");
  EXPECT_EQ(fs.files.count("ornekDizin.txt"), 1u);

  // An output that cannot be written: 3, and the earlier file stays.
  MemoryFileSystem inner;
  inner.files["ornek.txt"] = kSample;
  inner.files["ornekDizin.txt"] = "earlier";
  FaultFileSystem faulty(inner);
  faulty.Fail("ornekDizin.txt", Fault::kWrite);
  CapturedOutput output;
  const CommandLine c = ParseCommandLine(kFrequencyProgram, std::vector<std::string>{"ornek"});
  EXPECT_EQ(RunCommandLine(kFrequencyProgram, c, faulty, output), kExitOutputFailed);
  EXPECT_EQ(output.err,
            "kavinta20a: çıkış dosyası yazılamadı: ornekDizin.txt (diskte yer yok); önceki "
            "dosyalar olduğu gibi kaldı\n");
  EXPECT_EQ(inner.files["ornekDizin.txt"], "earlier");

  // A read error after a successful open: 1, nothing written.
  MemoryFileSystem read_inner;
  read_inner.files["ornek.txt"] = kSample;
  FaultFileSystem unreadable(read_inner);
  unreadable.Fail("ornek.txt", Fault::kRead, 10);
  CapturedOutput read_output;
  EXPECT_EQ(RunCommandLine(kFrequencyProgram, c, unreadable, read_output), kExitInputFailed);
  EXPECT_TRUE(read_inner.Logged("commit").empty());
}

TEST(CommandLineTest, ACapacityNoticeGoesToStandardError) {
  MemoryFileSystem fs;
  fs.files["ornek.txt"] = kSample;
  Call call = CallProgram(kFrequencyProgram, fs, {"ornek"}, false, 5);
  EXPECT_EQ(call.status, kExitDone);
  EXPECT_EQ(call.err, "kavinta20a: ornek.txt: yalnızca ilk 5 kelime alındı; gerisi okunmadı\n");
}

TEST(CommandLineTest, TheProgressLineShowsOnlyOnATerminalAndIsClearedAtTheEnd) {
  for (bool terminal : {false, true}) {
    for (const char* quiet : {"", "-q"}) {
      MemoryFileSystem fs;
      fs.files["ornek.txt"] = kSample;
      std::vector<std::string> args = {"ornek"};
      if (*quiet) args.push_back(quiet);
      Call call = CallProgram(kFrequencyProgram, fs, args, terminal);
      if (terminal && !*quiet) {
        EXPECT_NE(call.err.find("\rornek.txt  1/3 okunuyor"), std::string::npos);
        EXPECT_NE(call.err.find("\rornek.txt  3/3 yazılıyor"), std::string::npos);
        // The last thing on the line is blanks over what stood there.
        EXPECT_EQ(call.err.back(), '\r');
        EXPECT_EQ(call.err.find_first_not_of(' ', call.err.rfind('\r', call.err.size() - 2) + 1),
                  call.err.size() - 1);
      } else {
        EXPECT_EQ(call.err, "");
      }
    }
  }
}

// Thousands of texts in one call: each is checked against the others by
// looking its names up once (not once for every other text), an output
// that two of them would write is still found, and every text's files are
// written.
TEST(CommandLineTest, ThousandsOfTextsAreCheckedInLinearTime) {
  constexpr int kTexts = 3000;
  MemoryFileSystem fs;
  fs.folders.insert("a");
  fs.folders.insert("out");
  std::vector<std::string> args = {"-q", "-o", "out"};
  for (int i = 0; i < kTexts; ++i) {
    const std::string name = "a/f" + std::to_string(i) + ".txt";
    fs.files[name] = std::to_string(i) + " ev su\r\n";
    args.push_back(name);
  }
  Call call = CallProgram(kIndexProgram, fs, args);
  ASSERT_EQ(call.status, kExitDone) << call.err;
  EXPECT_LE(fs.identity_lookups, 8 * kTexts);
  EXPECT_EQ(fs.files.count("out" + kSep + "f2999Dizin.txt"), 1u);
  EXPECT_EQ(fs.files.count("out" + kSep + "f0MBS.txt"), 1u);

  // The same base name in two folders writes the same output.
  fs.folders.insert("b");
  fs.files["b/f17.txt"] = "1 ev\r\n";
  args.push_back("b/f17.txt");
  fs.log.clear();
  call = CallProgram(kIndexProgram, fs, args);
  EXPECT_EQ(call.status, kExitUsage);
  EXPECT_EQ(
      call.err.rfind("kavinta23: iki giriş aynı çıkış dosyasını yazardı: out" + kSep + "f17", 0),
      0u)
      << call.err;
  EXPECT_TRUE(fs.Logged("create").empty());
}

// --threads takes every spelling of an option with a value, and decides
// the threads the run's work may take; one thread and two write the same
// files.
TEST(CommandLineTest, ThreadsDecideTheSecondThreadAndChangeNoFile) {
  ScopedThreading restored(0, kSplitAll);
  const std::string text = kSample + Windows1254Text("12 çiçek.ler gel-di ev\r\n");
  std::map<std::string, std::string> files[2];
  for (int threads : {1, 2}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-c", "-j", std::to_string(threads), "a"},
          {"-cj" + std::to_string(threads), "a"},
          {"--threads=" + std::to_string(threads), "-c", "a"},
          {"--threads", std::to_string(threads), "-c", "a"}}) {
      MemoryFileSystem fs;
      fs.files["a.txt"] = text;
      Call call = CallProgram(kIndexProgram, fs, args);
      ASSERT_EQ(call.status, kExitDone) << call.err;
      EXPECT_EQ(ThreadCount(), threads);
      if (files[threads - 1].empty()) files[threads - 1] = fs.files;
      EXPECT_EQ(fs.files, files[threads - 1]);
    }
  }
  EXPECT_EQ(files[1], files[0]);
  MemoryFileSystem fs;
  fs.files["a.txt"] = text;
  ASSERT_EQ(CallProgram(kIndexProgram, fs, {"-j", "8", "a"}).status, kExitDone);
  EXPECT_EQ(ThreadCount(), 2);
}

TEST(CommandLineTest, HelpAndVersion) {
  MemoryFileSystem fs;
  for (const char* flag : {"-h", "--help"}) {
    Call call = CallProgram(kIndexProgram, fs, {flag, "--bogus"});
    EXPECT_EQ(call.status, kExitDone);
    EXPECT_EQ(call.out.rfind(
                  "Kullanım: kavinta23 [-c] [-a ALFABE] [-f BİÇİM] [-o KLASÖR] [-j N] [-q] [-n AD] "
                  "DOSYA...",
                  0),
              0u);
    EXPECT_NE(call.out.find("cilt1MBS.txt"), std::string::npos);
    EXPECT_NE(call.out.find("  3  bir çıkış dosyası yazılamadı"), std::string::npos);
  }
  Call help20a = CallProgram(kFrequencyProgram, fs, {"--help"});
  EXPECT_EQ(help20a.out.find("--counts"), std::string::npos);
  Call version = CallProgram(kFrequencyProgram, fs, {"-V"});
  EXPECT_EQ(version.out.rfind("kavinta20a (Kavinta 2.0a) ", 0), 0u);
}

}  // namespace
}  // namespace kavinta
