#include "formats/text_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

std::string Utf8Of(const std::string& windows1254) {
  std::string utf8;
  for (const char c : windows1254) {
    AppendUtf8(CharacterBytes::Windows1254().CodePointOf(static_cast<uint8_t>(c)), utf8);
  }
  return utf8;
}

/// A head as one line: "head (count) [letter]: form = locations | ...".
std::string Shown(const IndexText& text, const IndexHead& head) {
  std::string line(head.text);
  if (head.count >= 0) line.append(" (").append(std::to_string(head.count)).append(")");
  line.append(" [")
      .append(head.letter >= 0 ? text.letters[static_cast<size_t>(head.letter)] : "-")
      .append("]:");
  for (int32_t f = head.first_form; f < head.first_form + head.form_count; ++f) {
    const IndexForm& form = text.forms[static_cast<size_t>(f)];
    line.append(" ").append(form.shown).append(" =");
    LocationRun run(form.locations);
    RepeatedLocation location;
    while (run.Next(location)) {
      line.append(" ").append(location.location);
      if (location.times > 1) line.append("x").append(std::to_string(location.times));
    }
    line += " |";
  }
  return line;
}

// The index a real run wrote, read back: heads with their counts and their
// letters, forms with their repeated locations, the problem lines and the
// totals; with and without counts.
TEST(TextFilesTest, AnIndexReadsBackAsItsRunWroteIt) {
  const std::string text = Windows1254Text(
      "001 ev gel.di gel gel çay\n"
      "002 gel ev.de Çay ılık Irak\n"
      "010 gel.di gel-ecek .de İzmir\n"
      "011 gel.di-yor ev.de 007\n");
  for (const bool counts : {true, false}) {
    MemoryFileSystem fs;
    fs.files["t.txt"] = text;
    std::vector<std::string> args = {"t.txt"};
    if (counts) args.insert(args.begin(), "-c");
    ASSERT_EQ(CallProgram(kIndexProgram, fs, args).status, 0);
    const std::string index = Utf8Of(fs.files["tDizin.txt"]);
    const std::string problems = Utf8Of(fs.files["tSorun.txt"]);
    const IndexText read = ReadIndexText(index, problems, Alphabet::BuiltIn());
    std::vector<std::string> heads;
    for (const IndexHead& head : read.heads) heads.push_back(Shown(read, head));
    const auto h = [counts](const char* head, const char* n, const char* rest) {
      std::string shown(head);
      if (counts) shown.append(" (").append(n).append(")");
      return shown.append(rest);
    };
    EXPECT_EQ(heads, (std::vector<std::string>{
                         h("007", "1", " [-]: 0. = 11 |"),
                         h("çay", "2", " [ç]: ç. = 1 2 |"),
                         h("ev", "3", " [e]: e. = 1 | e.+de = 2 11 |"),
                         h("gel", "5", " [g]: g. = 1x2 2 | g.+di = 1 10 |"),
                         h("gel-", "1", " [g]: g.-ecek = 10 |"),
                         h("ılık", "1", " [ı]: ı. = 2 |"),
                         h("ırak", "1", " [ı]: ı. = 2 |"),
                         h("izmir", "1", " [i]: i. = 10 |"),
                     }))
        << index;
    EXPECT_EQ(read.letters, (std::vector<std::string>{"ç", "e", "g", "ı", "i"}));
    EXPECT_TRUE(read.alphabet_line.starts_with("Sıra: a b c ç d D e")) << read.alphabet_line;
    EXPECT_EQ(read.problems, (std::vector<std::string_view>{".de 010", "gel.di-yor 011"}));
    ASSERT_EQ(read.totals.size(), 5u);
    EXPECT_EQ(read.totals[0].label, "Toplam kelime");
    EXPECT_EQ(read.totals[0].number, "17");
    EXPECT_EQ(read.totals[4].label, "Madde başı");
    EXPECT_EQ(read.totals[4].number, "8");
  }
}

TEST(TextFilesTest, AFrequencyListReadsBack) {
  MemoryFileSystem fs;
  fs.files["t.txt"] = "\xEF\xBB\xBFgel gel Çay\r\nçay ev\r\n";  // UTF-8, with a mark
  ASSERT_EQ(CallProgram(kFrequencyProgram, fs, {"t.txt"}).status, 0);
  const ListText read = ReadListText(fs.files["tDizin.txt"]);
  std::vector<std::pair<std::string, int64_t>> entries;
  for (const ListEntry& e : read.entries) entries.emplace_back(e.word, e.count);
  EXPECT_EQ(entries,
            (std::vector<std::pair<std::string, int64_t>>{{"çay", 2}, {"ev", 1}, {"gel", 2}}));
  ASSERT_EQ(read.totals.size(), 2u);
  EXPECT_EQ(read.totals[1].number, "3");
}

// The stop list's line after the totals is a total of its own, words and
// all, not a word of the list.
TEST(TextFilesTest, TheStopListsLineIsATotal) {
  const ListText read = ReadListText(
      "ev\t2\r\n\r\nToplam kelime:\t3\r\nMadde başı:\t1\r\n"
      "Durak listesiyle atılan:\t1 kez geçen 1 kelime\r\n");
  ASSERT_EQ(read.entries.size(), 1u);
  ASSERT_EQ(read.totals.size(), 3u);
  EXPECT_EQ(read.totals[2].label, "Durak listesiyle atılan");
  EXPECT_EQ(read.totals[2].number, "1 kez geçen 1 kelime");
}

// Letters of a place of several letters fall under the place as the
// alphabet line lists it; a capital under its small letter; a tilde form
// keeps the mark and the suffix.
TEST(TextFilesTest, PlacesAndTildeForms) {
  std::string error;
  const auto alphabet = Alphabet::Parse(
      "S\xC4\xB1ra: a b c \xC3\xA7 d e f g h/\xE1\xB8\xA5 \xC4\xB1 i j k l m n o p r s t u v y z",
      error);
  ASSERT_NE(alphabet, nullptr) << error;
  const std::pair<const char*, const char*> places[] = {
      {"\xE1\xB8\xA4"
       "asan",
       "h/\xE1\xB8\xA5"},  // Ḥasan
      {"hal", "h/\xE1\xB8\xA5"},
      {"\xC4\xB0zmir", "i"},  // İzmir
      {"Irak", "\xC4\xB1"},
      {"\xC3\xA2lem", "a"},  // âlem: â folds to a in the built-in alphabet only
      {"12", ""},
  };
  for (const auto& [word, place] : places) {
    const Alphabet& in =
        std::string_view(word).starts_with("\xC3\xA2") ? Alphabet::BuiltIn() : *alphabet;
    EXPECT_EQ(PlaceOf(word, in, true), place) << word;
  }
  const std::pair<const char*, const char*> forms[] = {
      {"g.+de", "~+de"}, {"g.", "~"}, {"g.-ecek", "~-ecek"}, {".", "~"}};
  for (const auto& [shown, tilde] : forms) EXPECT_EQ(TildeForm(shown), tilde);
}

TEST(TextFilesTest, LocationsRepeatedInARowArePrintedOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"12a, 12a, 12a, 13b", "12a (3), 13b"},
      {"1, 2", "1, 2"},
      {"5", "5"},
      {"1, 1, 2, 1", "1 (2), 2, 1"},    // only repeats in a row
      {"12, 12a, 12a", "12, 12a (2)"},  // a location that begins another is not it
      // Records cut before their locations list empty ones.
      {"", ""},
      {", ", " (2)"},
      {"3, , 4", "3, , 4"},
  };
  for (const auto& [listed, printed] : cases) {
    EXPECT_EQ(CompactedLocations(listed), printed) << listed;
  }
}

}  // namespace
}  // namespace kavinta
