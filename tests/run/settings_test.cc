// The settings of a run: kavinta.ini read line by line, where it is looked
// for and how the command line goes over it, alphabet files that stop a run
// before anything is read or written, the alphabet named on the screen and
// in the summary, heads as the text writes them, and locations by number.
#include "run/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

// Output names are joined with the system's separator ("\\" on Windows),
// and so are the names of the files a settings file names.
const std::string kSep(1, kPathSeparator);

// Line 3 of every index: the built-in alphabet, without its folds.
const char kBuiltInLine[] =
    "Sıra: a b c ç d D e é f g ğ h ı i j k l m n ñ N o ö p q r s ş t u ü v w x y z";
// The Turkish letters after z (written as Windows-1254 in the tests).
const char kAfterZ[] = "Sıra: a b c d e f g h i j k l m n o p q r s t u v w x y z ç ğ ı ö ş ü";
// The built-in order without D, é, ñ and N (written as UTF-8).
const char kPlain[] = "Sıra: a b c ç d e f g ğ h ı i j k l m n o ö p q r s ş t u ü v w x y z";

/// Line n (from 1) of a file of CR LF lines, without its line end.
std::string LineOf(const std::string& file, int n) {
  size_t at = 0;
  for (int k = 1; k < n && at != std::string::npos; ++k) {
    at = file.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  if (at == std::string::npos) return "<no line " + std::to_string(n) + ">";
  return file.substr(at, file.find("\r\n", at) - at);
}

/// The words a run listed, in order (Windows-1254 or UTF-8 as written):
/// the index's heads from its head counts, the frequency list's words but
/// for the location numbers it counts as words.
std::vector<std::string> ListedWords(const ProgramCase& p, MemoryFileSystem& fs,
                                     const std::string& folder, const std::string& base) {
  const bool index = p.program == &kIndexProgram;
  const std::string& file = fs.files[folder + (index ? "MBS.txt" : base + "Dizin.txt")];
  std::vector<std::string> words;
  for (size_t at = 0; at < file.size();) {
    const size_t end = file.find("\r\n", at);
    const std::string line = file.substr(at, end - at);
    if (line.empty() || end == std::string::npos) break;
    const std::string word = line.substr(0, line.find('\t'));
    if (word[0] < '0' || word[0] > '9') words.push_back(word);
    at = end + 2;
  }
  return words;
}

std::vector<std::string> Windows1254Words(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& w : utf8) out.push_back(Windows1254Text(w));
  return out;
}

// --- The settings file, line by line --------------------------------------

/// The choices a settings file made, as its lines would write them.
std::string Described(const RunChoices& c) {
  std::string s;
  if (c.alphabet) s += "alfabe=" + *c.alphabet + ";";
  if (c.as_written) s += *c.as_written ? "yazım=metindeki;" : "yazım=küçük;";
  if (c.locations_by_number) s += *c.locations_by_number ? "yer=sayı;" : "yer=metin;";
  if (c.concordance) s += *c.concordance ? "bağlam;" : "bağlam yok;";
  if (c.reverse) s += *c.reverse ? "ters;" : "ters yok;";
  if (c.by_count) s += *c.by_count ? "sıklık;" : "alfabe;";
  return s;
}

TEST(SettingsFileTest, LinesGiveChoices) {
  const struct {
    const char* what;
    std::string file;
    const char* choices;
  } cases[] = {
      {"empty", "", ""},
      {"comments and blank lines only", "# alfabe = a.txt\n; yazım = metindeki\n\n  \n", ""},
      {"all three, CR LF",
       "alfabe = osmanlica-alfabe.txt\r\nyazım = metindeki\r\nyer sırası = sayı\r\n",
       "alfabe=osmanlica-alfabe.txt;yazım=metindeki;yer=sayı;"},
      {"Turkish letters left out, no last line end", "yazim = kucuk\nyer sirasi = metin",
       "yazım=küçük;yer=metin;"},
      {"capitals and blanks", "  Yazım\t=  METİNDEKİ \r\nYER   SIRASI=Sayı\r\n",
       "yazım=metindeki;yer=sayı;"},
      {"Windows-1254", Windows1254Text("# ayarlar\r\nyazım = küçük\r\nyer sırası = sayı\r\n"),
       "yazım=küçük;yer=sayı;"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFyazım = metindeki\n", "yazım=metindeki;"},
      {"the views", "bağlam = evet\nters = Evet\nsıra = sıklık\n", "bağlam;ters;sıklık;"},
      {"the views, plainly and off", "baglam = hayir\nters = hayır\nsira = alfabe\n",
       "bağlam yok;ters yok;alfabe;"},
      {"a file name keeps its blanks and capitals", "alfabe =  Eski Alfabe.txt \t\n",
       "alfabe=Eski Alfabe.txt;"},
      {"the built-in alphabet", "alfabe=-", "alfabe=-;"},
      {"the last line of a key counts", "yazım = metindeki\nyazım = küçük\n", "yazım=küçük;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunChoices choices;
    std::string error;
    EXPECT_TRUE(ParseSettings(c.file, choices, error)) << error;
    EXPECT_EQ(Described(choices), c.choices);
  }
}

TEST(SettingsFileTest, AWrongLineIsNamedWithWhatIsWrong) {
  const struct {
    std::string file;
    const char* error;
  } cases[] = {
      {"yazım = metindeki\r\n\r\nsayfa sırası = sayı\r\n",
       "satır 3: bilinmeyen ayar: \"sayfa sırası\" (bütün ayarlar örnek kavinta.ini'de)"},
      {"ters = belki\n", "satır 1: ters için \"evet\" ya da \"hayır\" yazınız"},
      {"baglam = var\n", "satır 1: bağlam için \"evet\" ya da \"hayır\" yazınız"},
      {"sıra = sayı\n", "satır 1: sıra için \"sıklık\" ya da \"alfabe\" yazınız"},
      {Windows1254Text("# açıklama\r\nyazı = küçük\r\n"),
       "satır 2: bilinmeyen ayar: \"yazı\" (bütün ayarlar örnek kavinta.ini'de)"},
      {"yazım = büyük\n", "satır 1: yazım için \"metindeki\" ya da \"küçük\" yazınız"},
      {"# x\nyer sırası = sayfa\n", "satır 2: yer sırası için \"sayı\" ya da \"metin\" yazınız"},
      {"alfabe =\n", "satır 1: alfabe için bir dosya adı (ya da -) yazınız"},
      {"yazım = metindeki\nalfabe osmanlica.txt\n",
       "satır 2: \"anahtar = değer\" biçiminde olmalı"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RunChoices choices;
    std::string error;
    EXPECT_FALSE(ParseSettings(c.file, choices, error));
    EXPECT_EQ(error, c.error);
  }
}

// --- Where the settings come from (the command line) ----------------------

/// A text in the folder "sub" (words whose order tells the alphabet), its
/// kavinta.ini when `ini` is set, "sub/a.txt" (Windows-1254: the Turkish
/// letters after z) and, in the current folder, "b.txt" (UTF-8: the built-in
/// order without its capital letters and marked letters).
MemoryFileSystem TextInSubFolder(std::optional<std::string> ini) {
  MemoryFileSystem fs;
  fs.folders.insert("sub");
  fs.files["sub/x.txt"] = Windows1254Text("1 zil çay\r\n2 ılık ev\r\n");
  if (ini) fs.files["sub" + kSep + "kavinta.ini"] = *ini;
  fs.files["sub" + kSep + "a.txt"] = Windows1254Text(std::string(kAfterZ) + "\r\n");
  fs.files["b.txt"] = std::string(kPlain) + "\n";
  return fs;
}

TEST(SettingsSourceTest, TheAlphabetComesFromTheIniBesideTheTextOrTheCommandLine) {
  const std::vector<std::string> in_a = {"ev", "zil", "çay", "ılık"};
  const std::vector<std::string> in_b = {"çay", "ev", "ılık", "zil"};
  struct Case {
    std::optional<std::string> ini;
    std::vector<std::string> options;
    const char* line;  // the index's alphabet line
    std::vector<std::string> words;
    std::string named;  // what the summary adds after the head count
  } cases[] = {
      // Read from the ini's folder, not from the current one.
      {"alfabe = a.txt\r\n", {}, kAfterZ, in_a, ", alfabe a.txt"},
      {"# alfabe = -\nalfabe=a.txt", {}, kAfterZ, in_a, ", alfabe a.txt"},
      // The command line's file is taken from the current folder.
      {"alfabe = a.txt\r\n", {"--alphabet", "b.txt"}, kPlain, in_b, ", alfabe b.txt"},
      {std::nullopt,
       {"-a", "sub" + kSep + "a.txt"},
       kAfterZ,
       in_a,
       ", alfabe sub" + kSep + "a.txt"},
      {"alfabe = a.txt\r\n", {"--alphabet", "-"}, kBuiltInLine, in_b, ""},
      {"alfabe = -\r\n", {}, kBuiltInLine, in_b, ""},
  };
  for (const ProgramCase& p : kBothPrograms) {
    // Without any settings file: the built-in alphabet.
    MemoryFileSystem plain = TextInSubFolder(std::nullopt);
    ASSERT_EQ(CallProgram(*p.program, plain, {"sub/x.txt"}).status, kExitDone);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.name) + " " + c.ini.value_or("(no ini)") + " " +
                   (c.options.empty() ? "" : c.options[0] + " " + c.options[1]));
      MemoryFileSystem fs = TextInSubFolder(c.ini);
      std::vector<std::string> args = c.options;
      args.push_back("sub/x.txt");
      const Call call = CallProgram(*p.program, fs, args);
      ASSERT_EQ(call.status, kExitDone) << call.err;
      EXPECT_EQ(call.err, "");
      EXPECT_NE(call.out.find(" madde başı" + c.named + "; yazıldı: sub" + kSep + "xDizin.txt"),
                std::string::npos)
          << call.out;
      EXPECT_EQ(ListedWords(p, fs, "sub" + kSep, "x"), Windows1254Words(c.words));
      if (p.program == &kIndexProgram) {
        EXPECT_EQ(LineOf(fs.files["sub" + kSep + "xDizin.txt"], 3), Windows1254Text(c.line));
      }
      if (c.named.empty()) {
        // The built-in alphabet, whoever names it, writes what no settings
        // write.
        EXPECT_EQ(fs.files["sub" + kSep + "xDizin.txt"], plain.files["sub" + kSep + "xDizin.txt"]);
        EXPECT_EQ(call.out, CallProgram(*p.program, plain, {"sub/x.txt"}).out);
      }
    }
  }
}

TEST(SettingsSourceTest, HeadsAsWrittenComeFromTheIniOrTheCommandLine) {
  struct Case {
    std::optional<std::string> ini;
    std::vector<std::string> options;
    bool as_written;
  } cases[] = {
      {std::nullopt, {}, false},
      {std::nullopt, {"--as-written"}, true},
      {"yazım = metindeki\r\n", {}, true},
      {"yazim = kucuk\r\n", {}, false},
      {"yazım = küçük\r\n", {"--as-written"}, true},
  };
  for (const ProgramCase& p : kBothPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.name) + " " + c.ini.value_or("(no ini)") +
                   (c.options.empty() ? "" : c.options[0]));
      MemoryFileSystem fs;
      fs.folders.insert("sub");
      fs.files["sub/x.txt"] = Windows1254Text("1 İstanbul istanbul İstanbul\r\n");
      if (c.ini) fs.files["sub" + kSep + "kavinta.ini"] = *c.ini;
      std::vector<std::string> args = c.options;
      args.push_back("sub/x.txt");
      const Call call = CallProgram(*p.program, fs, args);
      ASSERT_EQ(call.status, kExitDone) << call.err;
      EXPECT_EQ(ListedWords(p, fs, "sub" + kSep, "x"),
                Windows1254Words({c.as_written ? "İstanbul" : "istanbul"}));
    }
    // Standard input goes by the settings file of the current folder.
    MemoryFileSystem fs;
    fs.standard_input = Windows1254Text("1 İstanbul istanbul İstanbul\r\n");
    fs.files["kavinta.ini"] = "yazım = metindeki\r\n";
    ASSERT_EQ(CallProgram(*p.program, fs, {"-"}).status, kExitDone);
    EXPECT_EQ(ListedWords(p, fs, "", "stdin"), Windows1254Words({"İstanbul"}));
  }
}

TEST(SettingsSourceTest, LocationsByNumberComeFromTheIniOrTheCommandLine) {
  const std::string padding_note =
      "kavinta23: sub/x.txt: yer numaraları eşit uzunlukta değil ve metin gibi sıralandı (10, "
      "9'dan önce); sayı sırası için 001, 002 gibi sıfırla doldurunuz ya da --location-order "
      "number veriniz (kavinta.ini: yer sırası = sayı)\n";
  struct Case {
    std::optional<std::string> ini;
    std::vector<std::string> options;
    bool by_number;
  } cases[] = {
      {std::nullopt, {}, false},
      {std::nullopt, {"--location-order", "number"}, true},
      {"yer sırası = sayı\r\n", {}, true},
      {"yer sirasi = sayi\r\n", {"--location-order", "text"}, false},
      {"yer sırası = metin\r\n", {"--location-order", "number"}, true},
  };
  const std::string text = "10 ev\r\n9 ev\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini.value_or("(no ini)") + (c.options.empty() ? "" : c.options[1]));
    MemoryFileSystem fs;
    fs.folders.insert("sub");
    fs.files["sub/x.txt"] = text;
    if (c.ini) fs.files["sub" + kSep + "kavinta.ini"] = *c.ini;
    std::vector<std::string> args = c.options;
    args.push_back("sub/x.txt");
    const Call call = CallProgram(kIndexProgram, fs, args);
    ASSERT_EQ(call.status, kExitDone) << call.err;
    EXPECT_EQ(LineOf(fs.files["sub" + kSep + "xDizin.txt"], 7),
              c.by_number ? "\te. 9, 10" : "\te. 10, 9");
    EXPECT_EQ(call.err, c.by_number ? "" : padding_note);
  }

  // The frequency list has no locations: it lets the ini's line be and
  // takes no such option.
  MemoryFileSystem plain;
  plain.folders.insert("sub");
  plain.files["sub/x.txt"] = text;
  ASSERT_EQ(CallProgram(kFrequencyProgram, plain, {"sub/x.txt"}).status, kExitDone);
  MemoryFileSystem fs = plain;
  fs.files["sub" + kSep + "kavinta.ini"] = "yer sırası = sayı\r\n";
  const Call call = CallProgram(kFrequencyProgram, fs, {"sub/x.txt"});
  EXPECT_EQ(call.status, kExitDone);
  EXPECT_EQ(call.err, "");
  EXPECT_EQ(fs.files["sub" + kSep + "xDizin.txt"], plain.files["sub" + kSep + "xDizin.txt"]);
  const Call option = CallProgram(kFrequencyProgram, fs, {"--location-order", "number", "sub/x"});
  EXPECT_EQ(option.status, kExitUsage);
  EXPECT_EQ(option.err,
            "kavinta20a: bilinmeyen seçenek: --location-order\n"
            "Ayrıntılar için: kavinta20a --help\n");
}

// --- Settings at fault -----------------------------------------------------

struct BadSettings {
  const char* what;
  std::optional<std::string> alphabet;     // sub/a.txt; none: missing
  std::string message;                     // after "<program>: "
  std::string ini = "alfabe = a.txt\r\n";  // sub/kavinta.ini
  const char* alphabet_option = nullptr;   // --alphabet
};

std::vector<BadSettings> BadSettingsCases() {
  const std::string file = "sub" + kSep + "a.txt";
  return {
      {"missing", std::nullopt, file + ": alfabe dosyası bulunamadı"},
      {"empty", "", file + ": dosya boş"},
      {"comments only", "# alfabe\r\n\r\n", file + ": \"Sıra:\" satırı yok"},
      {"letters without Sıra:", "a b c\r\n", file + ", satır 1: \"Sıra:\" ile başlamalı"},
      {"a letter twice", "Sıra: a b c a\r\n", file + ", satır 1: \"a\" iki kez yazılmış"},
      {"a digit", "Sıra: a b 1\r\n", file + ", satır 1: \"1\" harf olamaz: rakamdır"},
      {"a location sign", "Sıra: a . b\r\n",
       file + ", satır 1: \".\" harf olamaz: yer ve ek işaretidir"},
      {"a fold that is a letter too", "Sıra: a=â b â\r\n",
       file + ", satır 1: \"â\" iki kez yazılmış"},
      {"a fold twice, Windows-1254, line 2", Windows1254Text("# eski\r\nSıra: a=â b=â\r\n"),
       file + ", satır 2: \"â\" iki kez yazılmış"},
      {"neither UTF-8 nor Windows-1254", "Sıra: a b \x81\r\n",
       file + ": UTF-8 de Windows-1254 de değil"},
      {"a-z out of order", "Sıra: b a\r\n",
       file + ": a-z harfleri alfabe sırasında olmalı: \"a\", \"b\" harfinden sonra yazılmış"},
      {"a bad line of the ini", kAfterZ,
       "sub" + kSep +
           "kavinta.ini, satır 2: bilinmeyen ayar: \"sayfa sırası\" (bütün ayarlar örnek "
           "kavinta.ini'de)",
       "alfabe = a.txt\r\nsayfa sırası = sayı\r\n"},
      // The command line's file is not looked for beside the text.
      {"the command line's file missing", kAfterZ, "a.txt: alfabe dosyası bulunamadı",
       "alfabe = a.txt\r\n", "a.txt"},
  };
}

TEST(SettingsFaultTest, ABadAlphabetOrIniStopsEveryTextBeforeAnythingIsRead) {
  for (const ProgramCase& p : kBothPrograms) {
    for (const BadSettings& c : BadSettingsCases()) {
      SCOPED_TRACE(std::string(p.name) + ": " + c.what);
      MemoryFileSystem fs;
      fs.folders.insert("sub");
      // A text without settings first: it is not written either.
      fs.files["x.txt"] = "1 ev\r\n";
      fs.files["sub/x.txt"] = "1 ev\r\n";
      fs.files["sub" + kSep + "kavinta.ini"] = c.ini;
      if (c.alphabet) fs.files["sub" + kSep + "a.txt"] = *c.alphabet;
      std::vector<std::string> args;
      if (c.alphabet_option) args = {"--alphabet", c.alphabet_option};
      args.push_back("x.txt");
      args.push_back("sub/x.txt");
      const Call call = CallProgram(*p.program, fs, args);
      EXPECT_EQ(call.status, kExitUsage);
      EXPECT_EQ(call.err, std::string(p.name) + ": " + c.message + "\n");
      EXPECT_EQ(call.out, "");
      EXPECT_EQ(fs.Logged("create"), std::vector<std::string>());
      for (const std::string& opened : fs.Logged("open")) {
        EXPECT_NE(opened.substr(opened.size() - 5), "x.txt") << "a text was read";
      }
    }
  }
}

TEST(SettingsFaultTest, TheInteractiveRunShowsTheFaultOnTheRedScreen) {
  struct Case {
    std::string ini, alphabet;
    std::vector<std::string> rows;  // from row 14
    std::vector<std::string> log;
  } cases[] = {
      {"alfabe = a.txt\r\n",
       "Sıra: a b c a\r\n",
       {"a.txt, satır 1: \"a\" iki kez yazılmış"},
       {"open kavinta.ini", "open a.txt"}},
      // A long message breaks at blanks within 55 columns.
      {"alfabe = a.txt\r\nrenk = mavi\r\n",
       kAfterZ,
       {"kavinta.ini, satır 2: bilinmeyen ayar: \"renk\" (bütün", "ayarlar örnek kavinta.ini'de)"},
       {"open kavinta.ini"}},
  };
  for (const ProgramCase& p : kBothPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.name) + " " + c.rows[0]);
      MemoryFileSystem fs;
      fs.files["kavinta.ini"] = c.ini;
      fs.files["a.txt"] = c.alphabet;
      fs.files["x.txt"] = "1 ev\r\n";
      ProgramRun run(*p.program, fs, RunKeys(p, "x"));
      EXPECT_EQ(run.state->outcome, Outcome::kBadSettings);
      EXPECT_EQ(run.From25(12), "İşleme devam edilemiyor.") << run.console.Dump();
      EXPECT_EQ(run.From25(13), "");
      for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(run.From25(14 + static_cast<int>(k)), k < c.rows.size() ? c.rows[k] : "");
      }
      EXPECT_EQ(run.From25(17), "Hiçbir dosyaya dokunulmadı.");
      EXPECT_EQ(run.From25(21), "Çıkmak için her hangi bir tuşa basınız.");
      // No name was asked: every key typed ahead is left (the closing wait
      // ends on a pending key without reading it).
      EXPECT_EQ(run.console.keys_left(), RunKeys(p, "x").size());
      EXPECT_EQ(fs.log, c.log);
    }
  }
}

// --- The alphabet on the interactive run ------------------------------------

TEST(SettingsInteractiveTest, TheAlphabetOfTheIniIsNamedAndUsed) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem fs;
    fs.files["kavinta.ini"] = "alfabe = a.txt\r\n";
    fs.files["a.txt"] = Windows1254Text(std::string(kAfterZ) + "\r\n");
    fs.files["x.txt"] = Windows1254Text("1 zil çay\r\n2 ılık ev\r\n");
    ProgramRun run(*p.program, fs, RunKeys(p, "x"));
    EXPECT_EQ(run.state->outcome, Outcome::kGoOn) << run.console.Dump();
    EXPECT_EQ(run.From25(13), "Alfabe: a.txt") << run.console.Dump();
    EXPECT_EQ(ListedWords(p, fs, "", "x"), Windows1254Words({"ev", "zil", "çay", "ılık"}));
    if (p.program == &kIndexProgram) {
      EXPECT_EQ(LineOf(fs.files["xDizin.txt"], 3), Windows1254Text(kAfterZ));
    }
    // Without the settings file, no alphabet is named.
    fs.files.erase("kavinta.ini");
    ProgramRun built_in(*p.program, fs, RunKeys(p, "x"));
    EXPECT_EQ(built_in.From25(13), "");
    EXPECT_EQ(ListedWords(p, fs, "", "x"), Windows1254Words({"çay", "ev", "ılık", "zil"}));
  }
}

// --- Heads as written --------------------------------------------------------

TEST(SettingsAsWrittenTest, EachWordShowsItsMostFrequentSpelling) {
  struct Case {
    const char* text;
    std::vector<std::string> written, folded;
  } cases[] = {
      {"1 istanbul İstanbul ev\r\n2 İstanbul\r\n", {"ev", "İstanbul"}, {"ev", "istanbul"}},
      // Âlem is filed under alem, before bal.
      {"1 bal Âlem alem Âlem\r\n", {"Âlem", "bal"}, {"alem", "bal"}},
      // A tie: the spelling that comes first in the text.
      {"1 Su su\r\n2 ev Ev\r\n", {"ev", "Su"}, {"ev", "su"}},
      {"1 SU Su\r\n2 su\r\n", {"SU"}, {"su"}},
  };
  // The spellings are counted in the order of the text however the reading
  // could be split.
  for (int threads : {1, 2}) {
    ScopedThreading threading(threads, kSplitAll);
    for (const ProgramCase& p : kBothPrograms) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(p.name) + " " + std::to_string(threads) + " " + c.text);
        for (bool as_written : {true, false}) {
          MemoryFileSystem fs;
          fs.files["x.txt"] = Windows1254Text(c.text);
          std::vector<std::string> args = {"x"};
          if (as_written) args.push_back("--as-written");
          ASSERT_EQ(CallProgram(*p.program, fs, args).status, kExitDone);
          const std::vector<std::string> want = Windows1254Words(as_written ? c.written : c.folded);
          EXPECT_EQ(ListedWords(p, fs, "", "x"), want) << as_written;
          if (p.program != &kIndexProgram) continue;
          // The head's own line begins with the first letter it is shown
          // with.
          for (const std::string& head : want) {
            EXPECT_NE(fs.files["xDizin.txt"].find("\r\n" + head + "\r\n\t" + head[0] + ". "),
                      std::string::npos)
                << head;
          }
        }
      }
    }
  }
}

TEST(SettingsAsWrittenTest, AFormShowsItsSuffixAsWritten) {
  MemoryFileSystem fs;
  fs.files["x.txt"] = "1 Ev.Ye ev.ye\r\n2 ev Ev.Ye\r\n";
  for (bool as_written : {true, false}) {
    SCOPED_TRACE(as_written);
    std::vector<std::string> args = {"x"};
    if (as_written) args.push_back("--as-written");
    ASSERT_EQ(CallProgram(kIndexProgram, fs, args).status, kExitDone);
    // "ev" once as a head of its own, three times with the suffix; "Ev"
    // twice, "ev" twice: the tie goes to "Ev", the first in the text.
    const std::string& index = fs.files["xDizin.txt"];
    EXPECT_EQ(LineOf(index, 6), as_written ? "Ev" : "ev");
    EXPECT_EQ(LineOf(index, 7), as_written ? "\tE. 2" : "\te. 2");
    EXPECT_EQ(LineOf(index, 8), as_written ? "\tE.+Ye 1, 1, 2" : "\te.+ye 1, 1, 2");
    EXPECT_EQ(fs.files["MBS.txt"], as_written ? "Ev\t4\r\n" : "ev\t4\r\n");
  }
}

// --- Locations in number order ---------------------------------------------

TEST(SettingsLocationOrderTest, LocationsSortByTheirNumbersOrAsText) {
  struct Case {
    const char* text;
    const char* as_text;
    const char* by_number;
    bool unpadded;  // the note on text order
  } cases[] = {
      {"10 ev\r\n2 ev\r\n100 ev\r\n", "\te. 10, 100, 2", "\te. 2, 10, 100", true},
      {"12a ev\r\n1a ev\r\n2b ev\r\n1b ev\r\n", "\te. 12a, 1a, 1b, 2b", "\te. 1a, 1b, 2b, 12a",
       true},
      {"1a/3 ev\r\n12a/4 ev\r\n1b/1 ev\r\n12b ev\r\n", "\te. 12a/4, 12b, 1a/3, 1b/1",
       "\te. 1a/3, 1b/1, 12a/4, 12b", true},
      {"3/12 ev\r\n3/2 ev\r\n3/1 ev\r\n", "\te. 3/1, 3/12, 3/2", "\te. 3/1, 3/2, 3/12", true},
      // Leading zeros are not shown, and do not count in number order.
      {"007 ev\r\n10 ev\r\n08 ev\r\n", "\te. 7, 8, 10", "\te. 7, 8, 10", true},
      {"010 ev\r\n002 ev\r\n001 ev\r\n", "\te. 1, 2, 10", "\te. 1, 2, 10", false},
      {"0100 ev\r\n20 ev\r\n3 ev\r\n", "\te. 100, 20, 3", "\te. 3, 20, 100", true},
  };
  const std::string note =
      "kavinta23: x.txt: yer numaraları eşit uzunlukta değil ve metin gibi sıralandı (10, 9'dan "
      "önce); sayı sırası için 001, 002 gibi sıfırla doldurunuz ya da --location-order number "
      "veriniz (kavinta.ini: yer sırası = sayı)\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryFileSystem fs;
    fs.files["x.txt"] = c.text;
    const Call as_text = CallProgram(kIndexProgram, fs, {"x"});
    ASSERT_EQ(as_text.status, kExitDone);
    EXPECT_EQ(LineOf(fs.files["xDizin.txt"], 7), c.as_text);
    EXPECT_EQ(as_text.err, c.unpadded ? note : "");
    const Call by_number = CallProgram(kIndexProgram, fs, {"--location-order", "number", "x"});
    ASSERT_EQ(by_number.status, kExitDone);
    EXPECT_EQ(LineOf(fs.files["xDizin.txt"], 7), c.by_number);
    EXPECT_EQ(by_number.err, "");
  }
  // The mark of a location's letter of a "/" place is no number of it.
  MemoryFileSystem fs;
  fs.files["a.txt"] = "Sıra: a/â b e i k l m p t\r\n";
  fs.files["x.txt"] = "1â kitap\r\n2b3 kalem\r\n";
  const Call marked = CallProgram(kIndexProgram, fs, {"-a", "a.txt", "x"});
  EXPECT_EQ(marked.status, kExitDone) << marked.err;
  EXPECT_EQ(marked.err, "");
  EXPECT_EQ(LineOf(fs.files["xDizin.txt"], 8), "kitap");
  EXPECT_EQ(LineOf(fs.files["xDizin.txt"], 9), "\tk. 1â");
}

// --- Both together ----------------------------------------------------------

TEST(SettingsBothTest, AProperNameKeepsItsCapitalAndFoliosSortByNumber) {
  const std::string text = Windows1254Text("12a İstanbul\r\n2a istanbul\r\n1a İstanbul\r\n");
  const std::string want = Windows1254Text("İstanbul\r\n\tİ. 1a, 2a, 12a\r\n");
  const std::string ini = "yazım = metindeki\r\nyer sırası = sayı\r\n";
  {
    SCOPED_TRACE("the ini beside the text");
    MemoryFileSystem fs;
    fs.folders.insert("sub");
    fs.files["sub/x.txt"] = text;
    fs.files["sub" + kSep + "kavinta.ini"] = ini;
    const Call call = CallProgram(kIndexProgram, fs, {"sub/x"});
    ASSERT_EQ(call.status, kExitDone);
    EXPECT_EQ(call.err, "");
    EXPECT_NE(fs.files["sub" + kSep + "xDizin.txt"].find(want), std::string::npos);
  }
  {
    SCOPED_TRACE("the command line");
    MemoryFileSystem fs;
    fs.files["x.txt"] = text;
    ASSERT_EQ(
        CallProgram(kIndexProgram, fs, {"--as-written", "--location-order", "number", "x"}).status,
        kExitDone);
    EXPECT_NE(fs.files["xDizin.txt"].find(want), std::string::npos);
  }
  {
    SCOPED_TRACE("the interactive run");
    MemoryFileSystem fs;
    fs.files["x.txt"] = text;
    fs.files["kavinta.ini"] = ini;
    ProgramRun run(kIndexProgram, fs, RunKeys(kBothPrograms[0], "x"));
    EXPECT_EQ(run.state->outcome, Outcome::kGoOn);
    EXPECT_EQ(run.From25(18), "") << "no note on unpadded numbers";
    EXPECT_NE(fs.files["xDizin.txt"].find(want), std::string::npos);
  }
}

}  // namespace
}  // namespace kavinta
