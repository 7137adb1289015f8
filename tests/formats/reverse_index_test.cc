#include "formats/reverse_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "run/text_output.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

/// Lines (UTF-8) as a text file of the programs: CR LF after each.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

/// A frequency list's text of `words`, each with the count 1 (in the order
/// given: the reverse order must not depend on the list's).
std::string ListOf(const std::vector<std::string>& words) {
  std::vector<std::string> lines;
  for (const std::string& word : words) lines.push_back(std::string(word).append("\t1"));
  lines.insert(lines.end(),
               {"", "", std::string("Toplam kelime:\t").append(std::to_string(words.size()))});
  return Lines(lines);
}

/// An index's text of `heads`, each with one form at location 1.
std::string IndexOf(const std::vector<std::string>& heads, const std::string& alphabet_line) {
  std::vector<std::string> lines = {"Dizin", "", alphabet_line, ""};
  for (const std::string& head : heads) {
    lines.push_back(head);
    lines.push_back("\tx. 1");
  }
  lines.insert(lines.end(),
               {"", "", std::string("Toplam kelime:\t").append(std::to_string(heads.size()))});
  return Lines(lines);
}

std::vector<std::string> WordsOf(const ReverseIndex& reverse) {
  std::vector<std::string> words;
  for (const ReverseEntry& entry : reverse.entries) words.emplace_back(entry.word);
  return words;
}

constexpr const char* kBuiltInLine =
    "Sıra: a b c ç d D e é f g ğ h ı i j k l m n ñ N o ö p q r s ş t u ü v w x y z";
constexpr const char* kVariantLine =
    "Sıra: a=â b c ç d e f g ğ h/ḥ/ḫ ı i j k l m n o ö p r s/ṣ ş t u ü v y z";

// The words by their letters from the end, in the alphabet of each
// program: the Turkish letters in their places (which their UTF-8 bytes
// would not give), the index program's own capitals D and N and its ñ, the
// letters of a "/" place deciding only between words otherwise equal, and
// ties (letters that fold together) in the text file's order.
TEST(ReverseIndexTest, WordsAreOrderedByTheirLettersFromTheEnd) {
  struct Case {
    const char* what;
    bool index_program;
    const char* alphabet;            ///< the alphabet file; null: the built-in one
    std::vector<std::string> words;  ///< as the text file lists them
    std::vector<std::string> reverse;
  };
  const Case cases[] = {
      {"the Turkish letters, frequency program",
       false,
       nullptr,
       {"aç", "ad", "ağ", "ah", "aş", "at", "av", "ip", "kı", "ki", "kö", "sü"},
       {"aç", "ad", "ağ", "ah", "kı", "ki", "kö", "ip", "aş", "at", "sü", "av"}},
      {"the Turkish letters, index program",
       true,
       nullptr,
       {"aç", "ad", "ağ", "ah", "aş", "at", "av", "ip", "kı", "ki", "kö", "sü"},
       {"aç", "ad", "ağ", "ah", "kı", "ki", "kö", "ip", "aş", "at", "sü", "av"}},
      {"letters before the end decide next",
       false,
       nullptr,
       {"ağaç", "av", "eller", "ev", "evler", "gelenler", "kaç", "şiş", "taş"},
       {"ağaç", "kaç", "eller", "gelenler", "evler", "taş", "şiş", "av", "ev"}},
      {"a word ending as another begins before it",
       false,
       nullptr,
       {"bu", "kuzu", "oğu", "su", "u"},
       {"u", "bu", "oğu", "su", "kuzu"}},
      {"the index's own capitals and ñ",
       true,
       nullptr,
       {"ad", "aD", "ae", "an", "añ", "aN", "ao"},
       {"ad", "aD", "ae", "an", "añ", "aN", "ao"}},
      {"the index's own capitals, listed first",
       true,
       nullptr,
       {"ao", "aN", "añ", "an", "ae", "aD", "ad"},
       {"ad", "aD", "ae", "an", "añ", "aN", "ao"}},
      {"capitals folded to their letters tie, in the index's order",
       true,
       nullptr,
       {"Irmak", "ırmak", "İğne", "iğne", "çağ", "ÇAĞ"},
       {"İğne", "iğne", "çağ", "ÇAĞ", "Irmak", "ırmak"}},
      {"a combining mark is no letter",
       false,
       nullptr,
       {"ab", "as\u0307", "bas"},
       {"ab", "as\u0307", "bas"}},
      {"a folded letter ties, in the list's order",
       false,
       nullptr,
       {"kâr", "kar", "hala", "hâlâ"},
       {"hala", "hâlâ", "kâr", "kar"}},
      {"a \"/\" place's letters decide last, frequency program",
       false,
       kVariantLine,
       {"bah", "aḫ", "ah", "aḥ", "sah", "saṣ", "sas"},
       {"ah", "aḥ", "aḫ", "bah", "sah", "sas", "saṣ"}},
      {"a \"/\" place's letters decide last, index program",
       true,
       kVariantLine,
       {"bah", "aḫ", "ah", "aḥ", "Ḥaṣ", "has", "haş"},
       {"ah", "aḥ", "aḫ", "bah", "has", "Ḥaṣ", "haş"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Alphabet> parsed;
    if (c.alphabet != nullptr) parsed = ParsedAlphabet(c.alphabet);
    const Alphabet& alphabet = parsed != nullptr ? *parsed : Alphabet::BuiltIn();
    ReverseIndex reverse;
    std::string text;
    if (c.index_program) {
      text = IndexOf(c.words, c.alphabet != nullptr ? c.alphabet : kBuiltInLine);
      const IndexText index = ReadIndexText(text, "", alphabet);
      reverse = ReverseIndexOf(index, alphabet);
    } else {
      text = ListOf(c.words);
      const ListText list = ReadListText(text);
      reverse = ReverseIndexOf(list, alphabet);
    }
    EXPECT_EQ(reverse.index_program, c.index_program);
    EXPECT_EQ(WordsOf(reverse), c.reverse);
  }
}

// A head's count: the one the run wrote, or else its forms' locations,
// each repeat counted; an empty head (a record without a word) is no word.
TEST(ReverseIndexTest, HeadsCountTheirLocations) {
  const std::string counted = Lines({
      "Dizin",
      "",
      kBuiltInLine,
      "",
      "ev",
      "\te. 1",
      "\te.+de 2, 11",
      "\t[=3]",
      "gel",
      "\tg. 1, 1, 2",
      "\tg.+di 12a, 12a, 12a, 13b",
      "\t[=7]",
      "",
      "",
      "Toplam kelime:\t10",
  });
  const std::string uncounted = Lines({
      "Dizin",
      "",
      kBuiltInLine,
      "",
      "ev",
      "\te. 1",
      "\te.+de 2, 11",
      "gel",
      "\tg. 1, 1, 2",
      "\tg.+di 12a, 12a, 12a, 13b",
      "al",
      "\ta. 5, 5",
      "\t. 9",
      "",
      "",
      "Toplam kelime:\t11",
  });
  struct Case {
    const std::string* text;
    std::vector<std::pair<std::string, int64_t>> entries;
  };
  const Case cases[] = {
      {&counted, {{"gel", 7}, {"ev", 3}}},
      {&uncounted, {{"al", 2}, {"gel", 7}, {"ev", 3}}},
  };
  for (const Case& c : cases) {
    const IndexText index = ReadIndexText(*c.text, "", Alphabet::BuiltIn());
    std::vector<std::pair<std::string, int64_t>> entries;
    for (const ReverseEntry& e : ReverseIndexOf(index, Alphabet::BuiltIn()).entries) {
      entries.emplace_back(e.word, e.count);
    }
    EXPECT_EQ(entries, c.entries);
  }
}

/// The code points of UTF-8 text.
size_t CharactersOf(std::string_view utf8) {
  size_t n = 0;
  for (const char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The text file: its title, then a line per word, each word ending in the
// same column (counted in characters, whatever its letters' bytes), two
// spaces and its count; CR LF after every line and nothing after the last.
TEST(ReverseIndexTest, TheTextFileAlignsTheWordsEnds) {
  const std::string text = Lines(
      {"ağaç\t2", "çiçekçiliğiñ\t1", "ev\t12", "ığ\t3", "kuş\t104", "", "", "Toplam kelime:\t122"});
  const ListText list = ReadListText(text);
  const ReverseIndex reverse = ReverseIndexOf(list, Alphabet::BuiltIn());
  const std::string file = ReverseIndexText(reverse);
  ASSERT_TRUE(file.ends_with("\r\n"));
  std::vector<std::string> lines;
  for (size_t at = 0; at < file.size();) {
    const size_t end = file.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 2 + reverse.entries.size());
  EXPECT_EQ(lines[0], "Ters dizin");
  EXPECT_EQ(lines[1], "");
  for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ağaç", "2"}, {"ığ", "3"}, {"çiçekçiliğiñ", "1"}, {"kuş", "104"}, {"ev", "12"}};
  for (size_t k = 0; k < expected.size(); ++k) {
    const std::string& line = lines[2 + k];
    const auto& [word, count] = expected[k];
    SCOPED_TRACE(line);
    const size_t word_at = line.find_first_not_of(' ');
    ASSERT_EQ(line.compare(word_at, word.size() + 2, word + "  "), 0);
    EXPECT_EQ(line.substr(word_at + word.size() + 2), count);
    // The longest word, "çiçekçiliğiñ", takes the first 12 characters.
    EXPECT_EQ(CharactersOf(line.substr(0, word_at + word.size())), 12u);
  }
}

std::string ReversePage(const ReverseIndex& reverse, const DocumentInfo& info) {
  GatheredOutput out;
  EXPECT_EQ(WriteReverseHtml(reverse, info, out), "");
  return out.Text();
}

// The page holds the words in the reverse order, each row a word and its
// count, escaped; its search folds as the program that ordered the words
// (the index keeps D, the list lowers it).
TEST(ReverseIndexTest, ThePageListsTheWordsInReverseOrder) {
  const std::string text = Lines({"a<b\t2", "ağaç\t3", "ev\t1", "", "", "Toplam kelime:\t6"});
  const ListText list = ReadListText(text);
  DocumentInfo info;
  info.title = "sayım & <1>";
  const std::string page = ReversePage(ReverseIndexOf(list, Alphabet::BuiltIn()), info);
  EXPECT_NE(page.find("<title>sayım &amp; &lt;1&gt; – Ters dizin</title>"), std::string::npos);
  // "<" is no letter: "a<b" is ordered as "ab".
  const size_t first = page.find("<tr><td>a&lt;b\t<td>2\n");
  const size_t second = page.find("<tr><td>ağaç\t<td>3\n");
  const size_t third = page.find("<tr><td>ev\t<td>1\n");
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // D (68) folds to d (100) as the frequency program folds it, not as the
  // index program does.
  EXPECT_NE(page.find("68,100,"), std::string::npos);
  const std::string index_text = IndexOf({"aD"}, kBuiltInLine);
  const IndexText index = ReadIndexText(index_text, "", Alphabet::BuiltIn());
  const std::string index_page = ReversePage(ReverseIndexOf(index, Alphabet::BuiltIn()), info);
  EXPECT_EQ(index_page.find("68,100,"), std::string::npos);
  EXPECT_NE(index_page.find("<tr><td>aD\t<td>1\n"), std::string::npos);
}

// --- In a browser ------------------------------------------------------------

#ifndef _WIN32

const char* const kChromium = "/usr/bin/chromium";
const char* const kChromedriver = "/usr/bin/chromedriver";
const char* const kPython = "/usr/bin/python3";

/// Where the screenshots go: beside the test binary, in the build's tests
/// folder.
std::string ScreenshotFolder() {
  std::error_code error;
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return (std::filesystem::current_path() / "reverse_index_screenshots").string();
  return (binary.parent_path() / "reverse_index_screenshots").string();
}

std::string Quoted(const std::vector<std::string>& texts) {
  std::string list = "[";
  for (const std::string& t : texts) {
    if (list.size() > 1) list.append(", ");
    list.append("\"").append(t).append("\"");
  }
  return list.append("]");
}

#endif  // _WIN32

// The page in headless Chromium (tests/formats/browser_check.py): the
// words end under each other, and the search box shows the words ending
// in what one types, folded as the program folds words (I is ı, İ is i,
// capitals are their letters); chunks without a match hide.
TEST(ReverseIndexTest, ThePageSearchesTheEndsInABrowser) {
#ifdef _WIN32
  GTEST_SKIP() << "no browser under Wine";
#else
  for (const char* tool : {kChromium, kChromedriver, kPython}) {
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not here";
  }
  const std::string screenshots = ScreenshotFolder();
  ScopedTempDir dir;
  // Enough words for several chunks of the page.
  std::vector<std::string> lines = {"ağaç\t2",  "balık\t1",    "çiçekçiliğiñ\t1", "eller\t4",
                                    "evler\t2", "gelenler\t1", "ığ\t3",           "kedi\t2",
                                    "kâr\t1",   "kuşlar\t5",   "tatlı\t1"};
  for (int k = 0; k < 600; ++k)
    lines.push_back(std::string("w").append(std::to_string(k)).append("x\t1"));
  lines.insert(lines.end(), {"", "", "Toplam kelime:\t623"});
  const std::string text = Lines(lines);
  const ListText list = ReadListText(text);
  const ReverseIndex reverse = ReverseIndexOf(list, Alphabet::BuiltIn());
  DocumentInfo info;
  info.title = "sayım";
  GatheredOutput page;
  ASSERT_EQ(WriteReverseHtml(reverse, info, page), "");
  WriteFileBytes("sayimTers.html", page.Text());
  std::vector<std::string> words, ending_in_7x;
  for (const ReverseEntry& e : reverse.entries) words.emplace_back(e.word);
  for (int k = 7; k < 600; k += 10)
    ending_in_7x.push_back(std::string("w").append(std::to_string(k)).append("x"));
  // What each search shows, in the page's order (the check keeps it).
  const std::string checks =
      std::string("{\"reverse\": {\"page\": \"sayimTers.html\", \"words\": ") + Quoted(words) +
      ", \"searches\": [{\"type\": \"ler\", \"words\": " + Quoted({"eller", "gelenler", "evler"}) +
      "}, {\"type\": \"LAR\", \"words\": " + Quoted({"kuşlar"}) +
      "}, {\"type\": \"I\", \"words\": " + Quoted({"tatlı"}) +
      "}, {\"type\": \"İ\", \"words\": " + Quoted({"kedi"}) +
      "}, {\"type\": \"ĞAÇ\", \"words\": " + Quoted({"ağaç"}) +
      "}, {\"type\": \"ar\", \"words\": " + Quoted({"kâr", "kuşlar"}) +
      "}, {\"type\": \"ñ\", \"words\": " + Quoted({"çiçekçiliğiñ"}) +
      "}, {\"type\": \"7x\", \"words\": " + Quoted(ending_in_7x) +
      "}, {\"type\": \"lerx\", \"words\": []}]}, \"profile\": \"" + dir.path() +
      "\", \"screenshots\": \"" + screenshots + "\"}";
  WriteFileBytes("checks.json", checks);
  const std::string command =
      std::string(kPython) + " '" + SourceFile("tests/formats/browser_check.py") + "' checks.json";
  EXPECT_EQ(std::system(command.c_str()), 0) << "see the lines above";
#endif
}

}  // namespace
}  // namespace kavinta
