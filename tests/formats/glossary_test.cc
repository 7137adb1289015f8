// The glossary: its file in either encoding, its heads folded as kavinta23
// files words, every kind of faulty line, and the file of missing meanings
// for the index of a text that has changed since the glossary was written.
#include "formats/glossary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "index/kavinta23.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

std::unique_ptr<Glossary> Parsed(std::string_view file,
                                 const Alphabet& alphabet = Alphabet::BuiltIn()) {
  std::string error;
  std::unique_ptr<Glossary> glossary = Glossary::Parse(file, alphabet, error);
  EXPECT_NE(glossary, nullptr) << error;
  return glossary;
}

/// The index kavinta23 makes of a text (UTF-8 or Windows-1254), read back
/// in UTF-8 as the documents read it.
class RunIndex {
 public:
  RunIndex(const std::string& text, bool as_written) {
    MemoryFileSystem fs;
    fs.files["t.txt"] = text;
    std::vector<std::string> args;
    if (as_written) args.push_back("--as-written");
    args.push_back("t.txt");
    const Call call = CallProgram(kIndexProgram, fs, args);
    EXPECT_EQ(call.status, 0) << call.err;
    // The index of a Windows-1254 text is in Windows-1254.
    const std::string& bytes = fs.files["tDizin.txt"];
    EncodingDetector detector;
    detector.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (IsUtf8(detector.Result())) {
      utf8_ = bytes;
    } else {
      AppendWindows1254AsUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), utf8_);
    }
    index_ = ReadIndexText(utf8_, "", Alphabet::BuiltIn());
  }
  RunIndex(const RunIndex&) = delete;

  const IndexText& index() const { return index_; }
  /// "head<TAB>meaning" for every head, in the index's order.
  std::vector<std::string> Meanings(const Glossary& glossary) const {
    std::vector<std::string> lines;
    for (const IndexHead& head : index_.heads) {
      lines.push_back(std::string(head.text) + "\t" + std::string(glossary.MeaningOf(head.text)));
    }
    return lines;
  }

 private:
  std::string utf8_;  // index_ points into it
  IndexText index_;
};

// A Windows-1254 glossary (CR LF) gives the meanings of a UTF-8 text's
// heads, and a UTF-8 one (with its mark, LF) those of a Windows-1254 text:
// capitals, dotted and dotless I and â meet the heads both as kavinta23
// folds them and as they are written in the text.
TEST(GlossaryTest, EitherEncodingGivesTheMeaningsOfATextInTheOther) {
  const std::string text = "001 İstanbul Irmak.ta âşık\n002 Şeker İstanbul.a\n";
  const std::vector<std::string> glossary_lines = {
      "# Ahmedî", "", "Şeker\ttatlı", "ırmak \t\tnehir, çay", "İstanbul\tşehir adı", "aşık\tseven"};
  std::string utf8_glossary = "\xEF\xBB\xBF";
  for (const std::string& line : glossary_lines) utf8_glossary += line + "\n";
  struct Case {
    const char* what;
    std::string text, glossary;
  } cases[] = {
      {"UTF-8 text, Windows-1254 glossary", text, CrLfFile(glossary_lines)},
      {"Windows-1254 text, UTF-8 glossary", Windows1254Text(text), utf8_glossary},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Glossary> glossary = Parsed(c.glossary);
    ASSERT_NE(glossary, nullptr) << c.what;
    EXPECT_EQ(glossary->size(), 4u);
    const RunIndex folded(c.text, false);
    EXPECT_EQ(folded.Meanings(*glossary),
              (std::vector<std::string>{"aşık\tseven", "ırmak\tnehir, çay", "istanbul\tşehir adı",
                                        "şeker\ttatlı"}))
        << c.what;
    EXPECT_EQ(glossary->MissingMeanings(folded.index()), "") << c.what;
    const RunIndex as_written(c.text, true);
    EXPECT_EQ(as_written.Meanings(*glossary),
              (std::vector<std::string>{"âşık\tseven", "Irmak\tnehir, çay", "İstanbul\tşehir adı",
                                        "Şeker\ttatlı"}))
        << c.what;
    EXPECT_EQ(glossary->MissingMeanings(as_written.index()), "") << c.what;
  }
}

// Heads meet as the alphabet files their letters: a fold (â in a) meets,
// a letter of its own (â beside a, ḥ in the place of h, the built-in
// alphabet's N, so that "İSTANBUL" is not "istanbul") does not; a letter
// the alphabet lacks is its base letter, a character it drops is nothing.
TEST(GlossaryTest, HeadsMeetAsTheAlphabetFilesTheirLetters) {
  std::string error;
  const std::unique_ptr<Alphabet> own =
      Alphabet::Parse("Sıra: a â b c ç d e f g ğ h/ḥ ı i j k l m n o ö p r s ş t u ü v y z", error);
  ASSERT_NE(own, nullptr) << error;
  const Alphabet& built_in = Alphabet::BuiltIn();
  struct Case {
    const Alphabet* alphabet;
    const char* in_glossary;
    const char* in_index;
    bool meets;
  } cases[] = {
      {&built_in, "İstanbul", "istanbul", true},  {&built_in, "İzmir", "İZMİR", true},
      {&built_in, "İstanbul", "ıstanbul", false}, {&built_in, "İstanbul", "Istanbul", false},
      {&built_in, "Irmak", "ırmak", true},        {&built_in, "Irmak", "irmak", false},
      {&built_in, "âşık", "aşık", true},          {&built_in, "âşık", "AŞIK", true},
      {&built_in, "ḥasan", "hasan", true},        {&built_in, "Ahmed’", "ahmed", true},
      {&built_in, "gel-", "gel", false},          {&built_in, "İstanbul", "İSTANBUL", false},
      {own.get(), "âşık", "aşık", false},         {own.get(), "âşık", "Âşık", true},
      {own.get(), "ḥasan", "Ḥasan", true},        {own.get(), "ḥasan", "hasan", false},
      {own.get(), "Irmak", "ırmak", true},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<Glossary> glossary =
        Parsed(std::string(c.in_glossary) + "\tanlam\n", *c.alphabet);
    ASSERT_NE(glossary, nullptr);
    EXPECT_EQ(glossary->MeaningOf(c.in_index), c.meets ? "anlam" : "")
        << c.in_glossary << " / " << c.in_index << (c.alphabet == &built_in ? "" : " (own)");
  }
}

// Every faulty line, by its number among all lines (comments, empty lines
// and the mark at the start take none away), in UTF-8 whatever the file's
// encoding; the first fault is the one told.
TEST(GlossaryTest, AFaultyLineIsToldByItsNumber) {
  struct Case {
    std::string file;
    std::string error;
  } cases[] = {
      {"ev\tyuva\r\n# yorum\r\n\r\nçay\r\n",
       "satır 4: madde başından sonra bir sekme ve anlamı yazılmalı"},
      {"\xEF\xBB\xBF"
       "ev yuva\n",
       "satır 1: madde başından sonra bir sekme ve anlamı yazılmalı"},
      {"ev\tyuva\n \tkonut\n", "satır 2: sekmeden önce madde başı yazılmalı"},
      {"ev\tyuva\nçay\t \t\n", "satır 2: \"çay\" maddesinin anlamı boş"},
      {Windows1254Text("ev\tyuva\n\nŞeker\t\n"), "satır 3: \"Şeker\" maddesinin anlamı boş"},
      {"ev\tyuva\n?!\tünlem\n", "satır 2: \"?!\" madde başında alfabenin harfi yok"},
      {"ev\tyuva\nçay\tiçecek\nev\tkonut\n", "satır 3: \"ev\" madde başı 1. satırda da var"},
      {"İzmir\tşehir\nIZMIR\tyanlış\nİZMİR\tşehir\n",
       "satır 3: \"İZMİR\" madde başı 1. satırda da var (\"İzmir\")"},
      {"yok\n\tboş\n", "satır 1: madde başından sonra bir sekme ve anlamı yazılmalı"},
  };
  for (const Case& c : cases) {
    std::string error = "önceki";
    EXPECT_EQ(Glossary::Parse(c.file, Alphabet::BuiltIn(), error), nullptr) << c.file;
    EXPECT_EQ(error, c.error);
  }
  std::string error = "önceki";
  const std::unique_ptr<Glossary> empty =
      Glossary::Parse("# yalnız yorum\r\n\r\n", Alphabet::BuiltIn(), error);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(error, "");
  EXPECT_EQ(empty->size(), 0u);
}

// The glossary of a text, after the text has changed: a word added is a
// head without meaning (as the index shows it, in the index's order); a
// word taken out leaves its glossary line under the title (in the
// glossary's order, as the glossary writes it).
TEST(GlossaryTest, MissingMeaningsFollowTheTextAsItChanges) {
  const std::unique_ptr<Glossary> glossary =
      Parsed("şeker\ttatlı\r\nEv\tyuva\r\nçay\tiçecek\r\nİzmir\tşehir adı\r\n");
  ASSERT_NE(glossary, nullptr);
  constexpr std::string_view kTitle = "\r\nDizinde artık olmayan madde başları:\r\n";
  struct Case {
    const char* text;
    bool as_written;
    std::string missing;
  } cases[] = {
      {"1 ev çay İzmir şeker\n", false, ""},
      {"1 ev çay İzmir şeker Zeytin\n2 armut ev.de\n", false, "armut\t\r\nzeytin\t\r\n"},
      {"1 ev çay İzmir şeker Zeytin\n2 armut ev.de\n", true, "armut\t\r\nZeytin\t\r\n"},
      {"1 ev İzmir\n", false, std::string(kTitle) + "şeker\ttatlı\r\nçay\tiçecek\r\n"},
      {"1 Ev İzmir Ankara\n", true,
       "Ankara\t\r\n" + std::string(kTitle) + "şeker\ttatlı\r\nçay\tiçecek\r\n"},
  };
  for (const Case& c : cases) {
    const RunIndex run(c.text, c.as_written);
    EXPECT_EQ(glossary->MissingMeanings(run.index()), c.missing)
        << c.text << (c.as_written ? " (as written)" : "");
  }
}

}  // namespace
}  // namespace kavinta
