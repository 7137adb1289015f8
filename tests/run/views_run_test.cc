// The views a run writes beside its text files when asked: the concordance
// (<base>Bağlam.txt), the reverse index (<base>Ters.txt) and the list by
// count (<base>Sıklık.txt). The concordance reads the text a second time;
// its every form and line must match the index's forms and locations one to
// one, as the documents link the one to the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "formats/concordance.h"
#include "formats/text_files.h"
#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "os/large_memory.h"
#include "run/command_line.h"
#include "run/phases.h"
#include "tests/harness.h"
#include "words/text_encoding.h"

namespace kavinta {
namespace {

const std::string kSample = SourceBytes("examples/ornek.txt");

const Program& Of(const ProgramCase& p) { return *p.program; }

/// The file's lines, without their CR LF.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) lines.emplace_back(TakeLine(text));
  return lines;
}

/// The code points of a UTF-8 line, one string each, for columns counted
/// in characters.
std::vector<std::string> Characters(std::string_view line) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < line.size();) {
    const size_t from = i;
    NextCodePointOf(line, i);
    characters.emplace_back(line.substr(from, i - from));
  }
  return characters;
}

TEST(ConcordanceRunTest, EachOccurrenceStandsInItsLine) {
  // A word at the start and at the end of its line, a word twice in one
  // line, a line longer than the context on both sides, two-byte letters.
  const std::string text =
      "001 ev gel ev\r\n"
      "002 bir iki üç dört beş altı yedi sekiz dokuz on ev on bir on iki on üç on dört on beş\r\n"
      "0003 ağaç\r\n";
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    const bool index = Of(p).has_locations;
    MemoryFileSystem fs;
    fs.files["t.txt"] = Windows1254Text(text);
    const Call call = CallProgram(Of(p), fs, {"--concordance", "t.txt"});
    ASSERT_EQ(call.status, kExitDone) << call.err;
    const std::vector<std::string> lines = Lines(FileTextAsUtf8(fs.files["tBağlam.txt"]));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Bağlam");
    EXPECT_EQ(lines[1], "");
    // The word opens at one column in every line: the indent, the widest
    // location ("3", or the list's line numbers), two blanks, the context
    // and a blank.
    const size_t column = (index ? 4 : 2) + 1 + 2 + kConcordanceContext + 1;
    // The words and their contexts, blanks at their ends left out.
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
      if (line.find("«") == std::string::npos) continue;
      const std::vector<std::string> characters = Characters(line);
      ASSERT_GT(characters.size(), column);
      EXPECT_EQ(characters[column], "«") << line;
      std::string before;
      for (size_t k = (index ? 4 : 2) + 3; k + 1 < column; ++k) before += characters[k];
      before.erase(0, before.find_first_not_of(' '));
      shown.push_back(before + "|" + line.substr(line.find("«")));
    }
    const auto at = [&shown](const std::string& line) {
      return std::find(shown.begin(), shown.end(), line) - shown.begin();
    };
    const std::vector<std::string> expected =
        index ? std::vector<std::string>{
                    "0003|«ağaç»",
                    "002 bir iki üç dört beş|«altı» yedi sekiz dokuz on ev on bir",
                    "t beş altı yedi sekiz dokuz on|«ev» on bir on iki on üç on dört on",
                    "on bir on iki on üç on dört on|«beş»",
                    "001|«ev» gel ev",
                }
              : std::vector<std::string>{
                    // The list's locations are numbers, so they are words too.
                    "|«001» ev gel ev",
                    "|«0003» ağaç",
                    "0003|«ağaç»",
                    "001|«ev» gel ev",
                };
    for (const std::string& line : expected) EXPECT_LT(at(line), std::ssize(shown)) << line;
    // The same word twice in a line: in the order of the text.
    EXPECT_EQ(at("001 ev gel|«ev»"), at("001|«ev» gel ev") + 1);
    // The locations: the index's as it lists them, the list's line numbers.
    const auto agac = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.ends_with("«ağaç»"); });
    ASSERT_NE(agac, lines.end());
    EXPECT_TRUE(agac->starts_with(index ? "    3  " : "  3  ")) << *agac;
  }
}

/// The forms of a concordance text file, each with the locations of its
/// lines.
std::vector<std::pair<std::string, std::vector<std::string>>> ConcordanceForms(
    std::string_view text, bool index_program) {
  std::vector<std::pair<std::string, std::vector<std::string>>> forms;
  std::vector<std::string> lines = Lines(text);
  for (size_t k = 2; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.empty()) continue;
    const size_t indent = line.find_first_not_of(' ');
    if (indent == (index_program ? 4u : 2u) && !forms.empty()) {
      const size_t end = line.find(' ', indent);
      forms.back().second.push_back(line.substr(indent, end - indent));
    } else if (indent == (index_program ? 2u : 0u)) {
      forms.push_back({line.substr(indent), {}});
    }
  }
  return forms;
}

TEST(ConcordanceRunTest, ItsFormsAndLinesAreTheIndexsFormsAndLocations) {
  const struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"the sample", {}, {}},
      {"numbers in number order", {"--location-order", "number"}, {}},
      {"a stop list", {"--stop-list", "durak.txt"}, {{"durak.txt", "ve\r\nbir\r\nbu\r\n"}}},
      {"as written", {"--as-written"}, {}},
  };
  for (const Case& c : cases) {
    for (const ProgramCase& p : kBothPrograms) {
      std::vector<std::string> args = c.args;
      if (!Of(p).has_locations && args.size() == 2 && args[0] == "--location-order") continue;
      SCOPED_TRACE(std::string(p.name) + ": " + c.what);
      MemoryFileSystem fs;
      fs.files["t.txt"] = kSample;
      for (const auto& [name, bytes] : c.files) fs.files[name] = bytes;
      args.push_back("--concordance");
      args.push_back("t.txt");
      const Call call = CallProgram(Of(p), fs, args);
      ASSERT_EQ(call.status, kExitDone) << call.err;
      const auto forms =
          ConcordanceForms(FileTextAsUtf8(fs.files["tBağlam.txt"]), Of(p).has_locations);
      const std::string listing = FileTextAsUtf8(fs.files["tDizin.txt"]);
      if (Of(p).has_locations) {
        const IndexText index =
            ReadIndexText(listing, FileTextAsUtf8(fs.files["tSorun.txt"]), Alphabet::BuiltIn());
        ASSERT_EQ(forms.size(), index.forms.size());
        for (size_t f = 0; f < forms.size(); ++f) {
          std::vector<std::string> locations;
          LocationRun run(index.forms[f].locations);
          RepeatedLocation at;
          while (run.Next(at)) {
            for (int64_t t = 0; t < at.times; ++t) locations.emplace_back(at.location);
          }
          EXPECT_EQ(forms[f].second, locations) << index.forms[f].shown;
          if (c.args.empty() || c.args[0] != "--as-written") {
            EXPECT_EQ(forms[f].first, index.forms[f].shown);
          }
        }
      } else {
        const ListText list = ReadListText(listing);
        ASSERT_EQ(forms.size(), list.entries.size());
        for (size_t f = 0; f < forms.size(); ++f) {
          EXPECT_EQ(static_cast<int64_t>(forms[f].second.size()), list.entries[f].count)
              << list.entries[f].word;
        }
      }
    }
  }
}

TEST(ConcordanceRunTest, AnEditionsLocationsCarryTheirVolumesSigns) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem fs;
    fs.files["c1.txt"] = "001 ev gel\r\n";
    fs.files["c2.txt"] = "001 ev\r\n";
    fs.files["kavinta.ini"] = "simge c2 = II\r\n";
    const Call call = CallProgram(Of(p), fs, {"--concordance", "--merge", "e", "c1.txt", "c2.txt"});
    ASSERT_EQ(call.status, kExitDone) << call.err;
    const auto forms =
        ConcordanceForms(FileTextAsUtf8(fs.files["eBağlam.txt"]), Of(p).has_locations);
    const auto ev = std::find_if(forms.begin(), forms.end(), [&](const auto& form) {
      return form.first == (Of(p).has_locations ? "e." : "ev");
    });
    ASSERT_NE(ev, forms.end());
    EXPECT_EQ(ev->second, (std::vector<std::string>{Of(p).has_locations ? "c1:1" : "c1:1",
                                                    Of(p).has_locations ? "II:1" : "II:1"}));
  }
}

TEST(ViewsRunTest, EachViewHasItsFileAndItsSettings) {
  const struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::vector<std::string> index_files, list_files;
  } cases[] = {
      {{"--concordance"}, "", {"tBağlam.txt"}, {"tBağlam.txt"}},
      {{}, "bağlam = evet\r\n", {"tBağlam.txt"}, {"tBağlam.txt"}},
      {{"--reverse", "-f", "html"},
       "",
       {"tDizin.html", "tTers.html", "tTers.txt"},
       {"tDizin.html", "tTers.html", "tTers.txt"}},
      {{}, "ters = evet\r\n", {"tTers.txt"}, {"tTers.txt"}},
      // The order by count is the list's; the index ignores the setting.
      {{}, "sıra = sıklık\r\n", {}, {"tSıklık.txt"}},
      {{"--order", "count"}, "sıra = alfabe\r\n", {}, {"tSıklık.txt"}},
      {{"--order=sıklık"}, "", {}, {"tSıklık.txt"}},
      {{"--reverse"}, "ters = hayır\r\n", {"tTers.txt"}, {"tTers.txt"}},
  };
  for (const ProgramCase& p : kBothPrograms) {
    MemoryFileSystem plain;
    plain.files["t.txt"] = kSample;
    ASSERT_EQ(CallProgram(Of(p), plain, {"t.txt"}).status, kExitDone);
    for (const Case& c : cases) {
      if (Of(p).has_locations && !c.args.empty() && c.args[0].starts_with("--order")) continue;
      SCOPED_TRACE(std::string(p.name) + " " + (c.args.empty() ? c.ini : c.args[0]));
      MemoryFileSystem fs;
      fs.files["t.txt"] = kSample;
      if (!c.ini.empty()) fs.files["kavinta.ini"] = c.ini;
      std::vector<std::string> args = c.args;
      args.push_back("t.txt");
      const Call call = CallProgram(Of(p), fs, args);
      ASSERT_EQ(call.status, kExitDone) << call.err;
      std::vector<std::string> written;
      for (const auto& [name, bytes] : fs.files) {
        if (!plain.files.contains(name) && name != "kavinta.ini") written.push_back(name);
      }
      EXPECT_EQ(written, Of(p).has_locations ? c.index_files : c.list_files);
      // The text files stay as they are.
      for (const auto& [name, bytes] : plain.files) EXPECT_EQ(fs.files[name], bytes) << name;
    }
  }
}

TEST(ViewsRunTest, TheListByCountIsAskedOnlyOfTheList) {
  MemoryFileSystem fs;
  fs.files["t.txt"] = kSample;
  const Call call = CallProgram(kIndexProgram, fs, {"--order", "count", "t.txt"});
  EXPECT_EQ(call.status, kExitUsage);
  EXPECT_TRUE(call.err.starts_with("kavinta23: bilinmeyen seçenek: --order")) << call.err;
  MemoryFileSystem bad;
  bad.files["t.txt"] = kSample;
  const Call wrong = CallProgram(kFrequencyProgram, bad, {"--order", "often", "t.txt"});
  EXPECT_EQ(wrong.status, kExitUsage);
  EXPECT_TRUE(wrong.err.starts_with(
      "kavinta20a: --order seçeneği count (sıklık) ya da alphabet (alfabe) ister"))
      << wrong.err;
  EXPECT_TRUE(bad.Logged("create").empty());
}

TEST(ViewsRunTest, StandardInputCannotBeReadAgain) {
  for (const ProgramCase& p : kBothPrograms) {
    MemoryFileSystem fs;
    const Call call = CallProgram(Of(p), fs, {"--concordance", "-"});
    EXPECT_EQ(call.status, kExitUsage);
    EXPECT_NE(call.err.find("standart giriş ikinci kez okunamaz"), std::string::npos) << call.err;
    EXPECT_TRUE(fs.Logged("create").empty());
  }
}

// Without memory for the second reading, the run fails as a file that could
// not be written, and every earlier file stays.
TEST(ViewsRunTest, NoMemoryForTheSecondReadingKeepsEveryEarlierFile) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem fs;
    fs.files["t.txt"] = kSample;
    fs.files["tDizin.txt"] = "earlier";
    fs.files["tBağlam.txt"] = "earlier concordance";
    const std::map<std::string, std::string> before = fs.files;
    RecordList records;
    int64_t bytes_read = 0;
    NoProgress quiet;
    OpenStatus status;
    const ReadReport read =
        ReadRecords(Of(p), fs.OpenRead("t.txt", &status), records, bytes_read, quiet, {});
    ASSERT_TRUE(read.ok);
    SortRecords(records, quiet);
    std::vector<OutputName> names;
    for (const OutputSpec& output : Of(p).outputs) {
      const std::string name = (output.fixed_name ? "" : "t") + std::string(output.suffix);
      names.push_back({name, name, false});
    }
    RunSettings settings;
    settings.concordance = true;
    FileWriting writing(Of(p), fs, names, settings);
    writing.ReadAgainFrom({"t.txt"}, false, records.capacity());
    {
      // Every large block is refused: the text files are written through
      // without one, the text read again cannot be kept.
      ScopedLargeMemoryFaults no_memory({.this_thread = {1}, .other_threads = {1}});
      writing.Write(records, OptionsOf(true, {}, read.encoding, nullptr), quiet);
    }
    const WriteReport report = writing.Commit();
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.failed_name, "tBağlam.txt");
    EXPECT_EQ(report.reason, "bellek yetmedi");
    EXPECT_EQ(fs.files, before);
  }
}

// The interactive run reads its text again by the name typed, and its final
// screen names the files written besides in rows of its notes' width.
TEST(ViewsRunTest, TheInteractiveRunWritesAndShowsThem) {
  for (const ProgramCase& p : kBothPrograms) {
    for (const std::string base : {"x", "uzun-bir-metin-adi"}) {
      SCOPED_TRACE(std::string(p.name) + " " + base);
      MemoryFileSystem fs;
      fs.files["kavinta.ini"] =
          "bağlam = evet\r\nters = evet\r\nsıra = sıklık\r\nbiçim = docx html\r\n";
      fs.files[base + ".txt"] = kSample;
      ProgramRun run(Of(p), fs, RunKeys(p, base));
      EXPECT_EQ(run.state->outcome, Outcome::kGoOn);
      const bool index = Of(p).has_locations;
      EXPECT_FALSE(fs.files[base + "Bağlam.txt"].empty());
      EXPECT_FALSE(fs.files[base + "Ters.txt"].empty());
      EXPECT_FALSE(fs.files[base + "Ters.html"].empty());
      EXPECT_EQ(fs.files.count(base + "Sıklık.txt"), index ? 0u : 1u);
      const std::string screen = run.console.Dump();
      if (base == "x") {
        EXPECT_EQ(run.From25(18), "Ayrıca yazıldı: xDizin.docx, xDizin.html, xBağlam.txt,")
            << screen;
        EXPECT_EQ(run.From25(19),
                  index ? "  xTers.txt, xTers.html" : "  xTers.txt, xTers.html, xSıklık.txt")
            << screen;
      } else {
        // Too many to name in two rows: the second ends in "...".
        EXPECT_TRUE(run.From25(18).starts_with("Ayrıca yazıldı: uzun-bir-metin-adiDizin.docx,"))
            << screen;
        EXPECT_TRUE(run.From25(19).ends_with(", ...")) << screen;
        for (int row : {18, 19}) EXPECT_LE(Characters(run.From25(row)).size(), 55u) << screen;
      }
    }
  }
}

}  // namespace
}  // namespace kavinta
