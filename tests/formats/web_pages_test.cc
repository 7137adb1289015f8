#include "formats/web_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/documents.h"
#include "formats/glossary.h"
#include "run/text_output.h"
#include "tests/formats/table_concordance.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

/// Lines (UTF-8) as a text file of the programs: CR LF after each.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string IndexPage(const IndexText& index, const DocumentInfo& info) {
  GatheredOutput out;
  EXPECT_EQ(WriteIndexHtml(index, info, out), "");
  return out.Text();
}

std::string ListPage(const ListText& list, const DocumentInfo& info) {
  GatheredOutput out;
  EXPECT_EQ(WriteListHtml(list, info, out), "");
  return out.Text();
}

size_t Occurrences(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

/// Whether `pieces` stand in `text` in this order.
::testing::AssertionResult InOrder(std::string_view text, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    const size_t found = text.find(piece, at);
    if (found == std::string_view::npos) {
      return ::testing::AssertionFailure() << "missing or out of order: " << piece;
    }
    at = found + piece.size();
  }
  return ::testing::AssertionSuccess();
}

// A small index of the built-in alphabet as kavinta23 -c writes it.
const std::vector<std::string> kIndexLines = {
    "Dizin",
    "",
    "Sıra: a b c ç d D e é f g ğ h ı i j k l m n ñ N o ö p q r s ş t u ü v w x y z",
    "",
    "çay",
    "\tç. 2",
    "\t[=1]",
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
    "Toplam kelime:\t12",
    "Geçerli kelime:\t10",
    "Geçersiz kelime:\t2",
    "Alt madde:\t5",
    "Madde başı:\t3",
};

// The index page in its order: the title, the alphabet line, the bar of
// letters, each letter's section with its heads (bold, with counts) and
// their forms with the locations run on, the problems, the totals.
TEST(WebPagesTest, TheIndexPageShowsTheIndexInOrder) {
  const std::string text = Lines(kIndexLines);
  const std::string problems = Lines({"gel.di-yor 011", "", "", "Toplam:\t1"});
  const IndexText index = ReadIndexText(text, problems, Alphabet::BuiltIn());
  DocumentInfo info;
  info.title = "ornek";
  const std::string page = IndexPage(index, info);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"tr\">"));
  EXPECT_TRUE(InOrder(page, {
                                "<meta charset=\"utf-8\">",
                                "<h1>ornek</h1>",
                                "Sıra: a b c ç d D e",
                                "<a href=\"#h0\">ç</a><a href=\"#h1\">e</a><a href=\"#h2\">g</a>",
                                "<section id=\"h0\"><h2>ç</h2>",
                                "<div><b>çay</b> (1)<p>ç. 2</div>",
                                "<section id=\"h1\"><h2>e</h2>",
                                "<div><b>ev</b> (3)<p>e. 1<p>e.+de 2, 11</div>",
                                "<section id=\"h2\"><h2>g</h2>",
                                "<div><b>gel</b> (7)<p>g. 1 (2), 2<p>g.+di 12a (3), 13b</div>",
                                "<section id=\"sorunlu\"><h2>Sorunlu kelimeler</h2>",
                                "<p>gel.di-yor 011",
                                "<p>Toplam kelime: 12</p>",
                                "<p>Madde başı: 3</p>",
                                "<script>",
                                "</html>\n",
                            }));
  // Nothing from outside: no address, no file beside the page.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);
  for (size_t at = page.find("href=\""); at != std::string::npos;
       at = page.find("href=\"", at + 1)) {
    const std::string_view target = std::string_view(page).substr(at + 6, 5);
    EXPECT_TRUE(target.starts_with("#") || target == "data:") << target;
  }
  // Without problems, no section for them; without counts, none shown.
  const IndexText plain = ReadIndexText(text, "", Alphabet::BuiltIn());
  IndexText uncounted = plain;
  for (IndexHead& head : uncounted.heads) head.count = -1;
  const std::string page_without = IndexPage(uncounted, info);
  EXPECT_EQ(page_without.find("Sorunlu kelimeler"), std::string::npos);
  EXPECT_NE(page_without.find("<div><b>çay</b><p>ç. 2</div>"), std::string::npos);
}

/// `page` without every stretch from `from` up to the next `to` (not
/// taken).
std::string Without(std::string page, std::string_view from, std::string_view to) {
  for (size_t at = page.find(from); at != std::string::npos; at = page.find(from, at)) {
    page.erase(at, page.find(to, at + from.size()) - at);
  }
  return page;
}

// A glossary's meanings: each after its head and before the head's forms,
// in a paragraph of its own class, escaped; a head without one has none.
// The page is otherwise the page without a glossary, but for the meanings'
// style and the chunks' estimated heights; that page has neither.
TEST(WebPagesTest, MeaningsFollowTheirHeads) {
  const std::string text = Lines(kIndexLines);  // the reading points into it
  const IndexText index = ReadIndexText(text, "", Alphabet::BuiltIn());
  std::string error;
  const std::unique_ptr<Glossary> glossary = Glossary::Parse(
      "EV\tyuva & <konut>\ngel\tgelmek\nzeytin\tağaç\n", Alphabet::BuiltIn(), error);
  ASSERT_NE(glossary, nullptr) << error;
  DocumentInfo info;
  info.title = "ornek";
  const std::string without = IndexPage(index, info);
  info.glossary = glossary.get();
  const std::string with = IndexPage(index, info);
  EXPECT_TRUE(InOrder(with, {"<style>", ".c>div>p.anlam{font-style:italic", "</style>",
                             "<div><b>çay</b> (1)<p>ç. 2</div>",
                             "<div><b>ev</b> (3)<p class=\"anlam\">yuva &amp; &lt;konut&gt;"
                             "<p>e. 1<p>e.+de 2, 11</div>",
                             "<div><b>gel</b> (7)<p class=\"anlam\">gelmek<p>g. 1 (2), 2"}));
  EXPECT_EQ(Occurrences(with, "<p class=\"anlam\">"), 2u);
  EXPECT_EQ(without.find("anlam"), std::string::npos);
  const auto plain = [](const std::string& page) {
    return Without(
        Without(Without(page, "<p class=\"anlam\">", "<p>"), ".c>div>p.anlam", "</style>"),
        "contain-intrinsic-size:auto ", "px");
  };
  EXPECT_EQ(plain(with), plain(without));
}

TEST(WebPagesTest, TildeFormsReplaceTheHead) {
  const std::string text = Lines(kIndexLines);  // the reading points into it
  const IndexText index = ReadIndexText(text, "", Alphabet::BuiltIn());
  DocumentInfo info;
  info.title = "ornek";
  info.tilde_forms = true;
  const std::string page = IndexPage(index, info);
  EXPECT_TRUE(InOrder(page, {"<div><b>ev</b> (3)<p>~ 1<p>~+de 2, 11</div>",
                             "<div><b>gel</b> (7)<p>~ 1 (2), 2<p>~+di 12a (3), 13b</div>"}));
  EXPECT_EQ(page.find("g.+di"), std::string::npos);
}

// Everything the text files hold reaches the page as text, never as markup:
// the title, heads, forms, locations, problems, totals, words.
TEST(WebPagesTest, TextIsEscaped) {
  const std::string raw = "a<b>&\"c\"";
  const std::string escaped = "a&lt;b&gt;&amp;&quot;c&quot;";
  IndexText index;
  index.alphabet_line = raw;
  index.letters = {raw};
  index.heads = {{raw, 2, 0, 0, 1}};
  index.forms = {{raw, raw}};
  index.problems = {raw};
  index.totals = {{raw, raw}};
  DocumentInfo info;
  info.title = raw;
  const std::string index_page = IndexPage(index, info);
  EXPECT_EQ(index_page.find(raw), std::string::npos);
  // The title twice (<title>, <h1>), the alphabet line, the letter twice
  // (bar, heading), the head, the form and its location, the problem, the
  // total's label and number.
  EXPECT_EQ(Occurrences(index_page, escaped), 11u);
  ListText list;
  list.entries = {{raw, 3}};
  list.totals = {{raw, raw}};
  const std::string list_page = ListPage(list, info);
  EXPECT_EQ(list_page.find(raw), std::string::npos);
  EXPECT_EQ(Occurrences(list_page, escaped), 5u);  // title twice, word, total twice
}

// The search folds as the program of the page folds words: capitals by the
// Turkish rule, the alphabet's folds (â to a), letters it does not list to
// their base letter; a capital listed as a letter of its own stays in the
// index; each letter of a "/" place is a letter of its own.
TEST(WebPagesTest, SearchFoldsFollowTheAlphabet) {
  const std::unique_ptr<Alphabet> custom = ParsedAlphabet("Sıra: a/ā d D e h/ḥ l");
  ASSERT_NE(custom, nullptr);
  struct Case {
    const Alphabet* alphabet;
    bool index_program;
    uint32_t from;
    uint32_t to;  // 0: not folded
  };
  const Alphabet* built_in = &Alphabet::BuiltIn();
  const Case cases[] = {
      {built_in, true, U'I', U'ı'},     {built_in, true, U'İ', U'i'},
      {built_in, true, U'â', U'a'},     {built_in, true, U'Â', U'a'},
      {built_in, true, U'Ç', U'ç'},     {built_in, true, U'Ş', U'ş'},
      {built_in, true, U'ḥ', U'h'},     {built_in, true, U'i', 0},
      {built_in, true, U'ı', 0},        {built_in, true, U'D', 0},
      {built_in, true, U'a', 0},        {built_in, true, U'7', 0},
      {built_in, false, U'D', U'd'},    {built_in, false, U'N', U'n'},
      {built_in, false, U'I', U'ı'},    {custom.get(), true, U'Ḥ', U'ḥ'},
      {custom.get(), true, U'H', U'h'}, {custom.get(), true, U'Ā', U'ā'},
      {custom.get(), true, U'ḥ', 0},    {custom.get(), true, U'ā', 0},
      {custom.get(), true, U'D', 0},    {custom.get(), false, U'D', U'd'},
      {custom.get(), false, U'ḥ', 0},
  };
  for (const Case& c : cases) {
    uint32_t to = 0;
    for (const SearchFold& f : SearchFolds(*c.alphabet, c.index_program)) {
      if (f.from == c.from) to = f.to;
    }
    EXPECT_EQ(to, c.to) << "U+" << std::hex << c.from << (c.index_program ? " index" : " list");
  }
  // The page carries its alphabet's table: I to ı (73, 305), İ to i (304,
  // 105); Ḥ to ḥ (7716, 7717) only in the custom one.
  DocumentInfo info;
  info.title = "t";
  const std::string text = Lines(kIndexLines);  // the reading points into it
  const IndexText index = ReadIndexText(text, "", Alphabet::BuiltIn());
  const std::string built_in_page = IndexPage(index, info);
  info.alphabet = custom.get();
  const std::string custom_page = IndexPage(index, info);
  EXPECT_NE(built_in_page.find("73,305,"), std::string::npos);
  EXPECT_NE(built_in_page.find("304,105,"), std::string::npos);
  EXPECT_EQ(built_in_page.find("7716,7717"), std::string::npos);
  EXPECT_NE(custom_page.find("7716,7717"), std::string::npos);
}

// A large index comes in chunks that the browser lays out as they near the
// screen, each with an estimated height; every head is in one of them.
TEST(WebPagesTest, ALargeIndexComesInChunks) {
  std::vector<std::string> lines = {"Dizin", "", "Sıra: a b c", ""};
  const char* letters[] = {"a", "b", "c"};
  for (int k = 0; k < 3000; ++k) {
    const std::string head = std::string(letters[k / 1000]) + "x" + std::to_string(k);
    lines.push_back(head);
    lines.push_back(std::string("\t").append(head.substr(0, 1)).append(". 1, 2"));
  }
  const std::string text = Lines(lines);
  const IndexText index = ReadIndexText(text, "", Alphabet::BuiltIn());
  ASSERT_EQ(index.heads.size(), 3000u);
  DocumentInfo info;
  info.title = "t";
  const std::string page = IndexPage(index, info);
  EXPECT_EQ(Occurrences(page, "<div><b>"), 3000u);
  const size_t chunks = Occurrences(page, "<div class=\"c\" style=\"contain-intrinsic-size:auto ");
  EXPECT_GE(chunks, 3000u * 2 / 200);
  EXPECT_LE(chunks, 3000u * 2 / 100);
  EXPECT_TRUE(InOrder(page, {"<h2>a</h2>", "<b>ax999</b>", "<h2>b</h2>", "<b>bx1000</b>",
                             "<h2>c</h2>", "<b>cx2999</b>"}));
}

TEST(WebPagesTest, TheRankFrequencyPlotHasAPointPerCount) {
  struct Case {
    std::vector<int64_t> counts;  // in the list's order
    std::vector<std::pair<int64_t, int64_t>> points;
  };
  const Case cases[] = {
      {{1, 3, 5, 1, 3, 1}, {{1, 5}, {2, 3}, {4, 1}}},
      {{2}, {{1, 2}}},
      {{4, 4, 4}, {{1, 4}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    ListText list;
    for (size_t k = 0; k < c.counts.size(); ++k)
      words.push_back(std::string("w").append(std::to_string(k)));
    for (size_t k = 0; k < c.counts.size(); ++k) list.entries.push_back({words[k], c.counts[k]});
    std::vector<std::pair<int64_t, int64_t>> points;
    for (const RankPoint& p : RankFrequencyPoints(list)) points.emplace_back(p.rank, p.count);
    EXPECT_EQ(points, c.points);
    DocumentInfo info;
    info.title = "t";
    const std::string page = ListPage(list, info);
    EXPECT_EQ(Occurrences(page, "<circle "), c.points.size());
    for (const auto& [rank, count] : c.points) {
      EXPECT_NE(page.find("<title>sıra " + std::to_string(rank) + ", sayı " +
                          std::to_string(count) + "</title>"),
                std::string::npos);
    }
  }
}

TEST(WebPagesTest, TheListPageShowsTheListInOrder) {
  const std::string text = Lines(
      {"ağaç\t2", "bir\t5", "çay\t2", "ev\t1", "", "", "Toplam kelime:\t10", "Madde başı:\t4"});
  const ListText list = ReadListText(text);
  DocumentInfo info;
  info.title = "sayım";
  const std::string page = ListPage(list, info);
  EXPECT_TRUE(InOrder(
      page, {
                "<title>sayım – Sıklık listesi</title>",
                "<h1>sayım</h1>",
                "<p>Toplam kelime: 10</p>",
                "<p>Madde başı: 4</p>",
                "<p>Bir kez geçen kelime: 1</p>",
                "<svg",
                ">Kelime</button>",
                ">Sayı</button>",
                "<tr><td>ağaç\t<td>2\n<tr><td>bir\t<td>5\n<tr><td>çay\t<td>2\n<tr><td>ev\t<td>1\n",
            }));
  // The list folds as the frequency program: D to d.
  EXPECT_NE(page.find("68,100,"), std::string::npos);
}

// --- The concordance -----------------------------------------------------------

// The index of kIndexLines (with a head under ı and one under i) and the
// lines of its text, for the pages with a concordance.
const std::vector<std::string> kConcordanceIndexLines = {
    "Dizin",
    "",
    "Sıra: a b c ç d e f g ğ h ı i j k l m n o ö p r s ş t u ü v y z",
    "",
    "çay",
    "\tç. 2",
    "\t[=1]",
    "ev",
    "\te. 1",
    "\te.+de 2, 11",
    "\t[=3]",
    "gel",
    "\tg. 1, 1, 2",
    "\tg.+di 12a, 12a, 12a, 13b",
    "\t[=7]",
    "ılık",
    "\tı. 3",
    "\t[=1]",
    "İzmir",
    "\tİ. 3, 11",
    "\t[=2]",
    "",
    "",
    "Toplam kelime:\t14",
};

/// The text's lines: one with characters that markup and a script would
/// take for their own (2), one whose text before a word is longer than the
/// page shows (13b).
const std::vector<TableConcordance::TextLine> kConcordanceText = {
    {"1", "Ev gel, gel dedi."},
    {"2", "Bir çay evde <b> & </script> gel"},
    {"3", "Ilık bir günde İzmir limanı."},
    {"11", "evde İzmir"},
    {"12a", "geldi geldi geldi"},
    {"13b", "Uzun bir yolculuktan, dağlardan, ovalardan ve ırmaklardan sonra nihayet geldi."},
};

/// The heads, forms and occurrences of kConcordanceIndexLines in
/// kConcordanceText.
std::vector<TableConcordance::Entry> IndexConcordanceEntries() {
  return {{"çay", "ç.", {{1, "çay"}}},
          {"ev", "e.", {{0, "Ev"}}},
          {"", "e.+de", {{1, "evde"}, {3, "evde"}}},
          {"gel", "g.", {{0, "gel", 0}, {0, "gel", 1}, {1, "gel"}}},
          {"", "g.+di", {{4, "geldi", 0}, {4, "geldi", 1}, {4, "geldi", 2}, {5, "geldi"}}},
          {"ılık", "ı.", {{2, "Ilık"}}},
          {"İzmir", "İ.", {{2, "İzmir"}, {3, "İzmir"}}}};
}

TableConcordance IndexConcordance() {
  return TableConcordance(CharacterBytes::Windows1254(), kConcordanceText,
                          IndexConcordanceEntries());
}

/// The text of the page's block `id` (a script element of plain text).
std::string Block(const std::string& page, const std::string& id) {
  const std::string open =
      std::string("<script type=\"text/plain\" id=\"").append(id).append("\">");
  const size_t at = page.find(open);
  if (at == std::string::npos) return "";
  const size_t from = at + open.size();
  return page.substr(from, page.find("</script>", from) - from);
}

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t end; (end = text.find(at, from)) != std::string::npos; from = end + 1) {
    parts.push_back(text.substr(from, end - from));
  }
  parts.push_back(text.substr(from));
  return parts;
}

/// Where the `n`th character of UTF-8 text begins (each character of the
/// program a code point, and one unit of the page's script).
size_t ByteOfCharacter(const std::string& utf8, size_t n) {
  size_t at = 0;
  for (; at < utf8.size(); ++at) {
    if ((static_cast<uint8_t>(utf8[at]) & 0xC0) != 0x80 && n-- == 0) break;
  }
  return at;
}

/// The occurrences of the page's block, a line each: the location, the
/// text before the word, the word and the text after, "|" between; a
/// form's occurrences after a line "form NAME" (the blocks' forms).
std::vector<std::string> PageOccurrences(const std::string& page) {
  const std::string digits = "0123456789abcdefghijklmnopqrstuv";
  const std::string more = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%*+";
  std::vector<std::string> lines = Split(Block(page, "bg-satir"), '\n');
  for (std::string& line : lines) {  // U+E000 back to "<"
    std::string unmasked;
    for (size_t k = 0; k < line.size(); ++k) {
      const bool mask = line.compare(k, 3, "\xEE\x80\x80") == 0;
      unmasked += mask ? '<' : line[k];
      if (mask) k += 2;
    }
    line = unmasked;
  }
  std::vector<std::string> forms;
  for (const std::string& entry : Split(Block(page, "bg-madde"), '\n')) {
    if (!entry.empty() && entry[0] != '\t') forms.push_back(entry);
  }
  std::vector<std::string> out;
  const std::vector<std::string> occurrences = Split(Block(page, "bg-yer"), '\n');
  for (size_t f = 0; f < forms.size() && f < occurrences.size(); ++f) {
    out.push_back(std::string("form ").append(forms[f]));
    std::vector<size_t> numbers;
    size_t value = 0;
    for (const char c : occurrences[f]) {
      if (more.find(c) != std::string::npos) {
        value = value * 32 + more.find(c);
      } else {
        numbers.push_back(value * 32 + digits.find(c));
        value = 0;
      }
    }
    for (size_t k = 0; k + 2 < numbers.size(); k += 3) {
      const std::string& line = lines.at(numbers[k]);
      const size_t tab = line.find('\t');
      const std::string text = line.substr(tab + 1);
      const size_t start = ByteOfCharacter(text, numbers[k + 1]);
      const size_t end = ByteOfCharacter(text, numbers[k + 1] + numbers[k + 2]);
      out.push_back(line.substr(0, tab) + "|" + text.substr(0, start) + "|" +
                    text.substr(start, end - start) + "|" + text.substr(end));
    }
  }
  return out;
}

// The page holds each text line once, and each occurrence as where its
// word stands in its line: read back, every form's occurrences are its
// lines in the walk's order, the word where the concordance has it. A
// line's "<" never ends the script element that holds it.
TEST(WebPagesTest, TheConcordanceIsKeptAsLinesAndOccurrences) {
  const std::string text = Lines(kConcordanceIndexLines);
  const IndexText index = ReadIndexText(text, "", Alphabet::BuiltIn());
  const TableConcordance concordance = IndexConcordance();
  DocumentInfo info;
  info.title = "ornek";
  info.concordance = &concordance;
  const std::string page = IndexPage(index, info);
  EXPECT_EQ(PageOccurrences(page),
            (std::vector<std::string>{
                "form ç.",
                "2|Bir |çay| evde <b> & </script> gel",
                "form e.",
                "1||Ev| gel, gel dedi.",
                "form e.+de",
                "2|Bir çay |evde| <b> & </script> gel",
                "11||evde| İzmir",
                "form g.",
                "1|Ev |gel|, gel dedi.",
                "1|Ev gel, |gel| dedi.",
                "2|Bir çay evde <b> & </script> |gel|",
                "form g.+di",
                "12a||geldi| geldi geldi",
                "12a|geldi |geldi| geldi",
                "12a|geldi geldi |geldi|",
                "13b|Uzun bir yolculuktan, dağlardan, ovalardan ve ırmaklardan sonra nihayet "
                "|geldi|.",
                "form ı.",
                "3||Ilık| bir günde İzmir limanı.",
                "form İ.",
                "3|Ilık bir günde |İzmir| limanı.",
                "11|evde |İzmir|",
            }));
  EXPECT_EQ(Split(Block(page, "bg-satir"), '\n').size(), kConcordanceText.size())
      << "each line once";
  EXPECT_EQ(Block(page, "bg-madde"),
            "\tçay\nç.\n\tev\ne.\ne.+de\n\tgel\ng.\ng.+di\n\tılık\nı.\n"
            "\tİzmir\nİ.\n");
  EXPECT_EQ(Occurrences(page, "</script>"), 4u) << "three blocks and the script";
  // Each head tells its first form, by which its locations find their lines.
  EXPECT_TRUE(InOrder(page, {"<div data-f=\"0\"><b>çay</b>", "<div data-f=\"1\"><b>ev</b>",
                             "<div data-f=\"3\"><b>gel</b>", "<div data-f=\"5\"><b>ılık</b>",
                             "<div data-f=\"6\"><b>İzmir</b>"}));
  EXPECT_TRUE(InOrder(page, {"<div id=\"ust\">", "<a href=\"#baglam\">Bağlam</a>",
                             "<section id=\"toplam\">", "<section id=\"baglam\"><h2>Bağlam</h2>",
                             "id=\"bg-yer\"", "id=\"bg-madde\"", "id=\"bg-satir\"", "<script>"}));
  // With tilde forms, the forms as the index prints them.
  info.tilde_forms = true;
  EXPECT_EQ(Block(IndexPage(index, info), "bg-madde"),
            "\tçay\n~\n\tev\n~\n~+de\n\tgel\n~\n~+di\n\tılık\n~\n\tİzmir\n~\n");
}

// The list's page: its words are the forms, under no heads; its rows stay
// as they were.
TEST(WebPagesTest, TheListsConcordanceHasAFormForEachWord) {
  const std::string text = Lines({"çay\t1", "geldi\t4", "", "", "Toplam kelime:\t5"});
  const ListText list = ReadListText(text);
  const TableConcordance concordance(
      CharacterBytes::Windows1254(), kConcordanceText,
      {{"", "çay", {{1, "çay"}}},
       {"", "geldi", {{4, "geldi", 0}, {4, "geldi", 1}, {4, "geldi", 2}, {5, "geldi"}}}});
  DocumentInfo info;
  info.title = "sayım";
  info.concordance = &concordance;
  const std::string page = ListPage(list, info);
  EXPECT_EQ(Block(page, "bg-madde"), "çay\ngeldi\n");
  EXPECT_EQ(PageOccurrences(page),
            (std::vector<std::string>{
                "form çay", "2|Bir |çay| evde <b> & </script> gel", "form geldi",
                "12a||geldi| geldi geldi", "12a|geldi |geldi| geldi", "12a|geldi geldi |geldi|",
                "13b|Uzun bir yolculuktan, dağlardan, ovalardan ve ırmaklardan sonra nihayet "
                "|geldi|."}));
  EXPECT_TRUE(InOrder(page, {"<div id=\"ust\">", "<a href=\"#baglam\">Bağlam</a>",
                             "<tr><td>çay\t<td>1\n<tr><td>geldi\t<td>4\n",
                             "<section id=\"baglam\">", "id=\"bg-yer\""}));
}

// Without a concordance the pages are as they were before there was one:
// the page with one is that page with its parts added, and nothing else
// changed.
TEST(WebPagesTest, AConcordanceAddsItsPartsAndChangesNothingElse) {
  const std::string text = Lines(kConcordanceIndexLines);
  const IndexText index = ReadIndexText(text, "", Alphabet::BuiltIn());
  const TableConcordance concordance = IndexConcordance();
  DocumentInfo info;
  info.title = "ornek";
  const std::string without = IndexPage(index, info);
  info.concordance = &concordance;
  const std::string with = IndexPage(index, info);
  EXPECT_EQ(without.find("baglam"), std::string::npos);
  EXPECT_EQ(without.find("data-f"), std::string::npos);
  const auto plain = [](const std::string& page) {
    std::string rest = Without(page, "\nnav.bolum", "</style>");
    rest = Without(rest, "<nav class=\"bolum\"", "<div id=\"arama\"");
    rest = Without(rest, " data-f=\"", ">");
    rest = Without(rest, "<section id=\"baglam\">", "<script>\nvar FOLDS");
    // The concordance's script, after the one both pages share.
    return Without(rest, "\n(function () {\n'use strict';\nvar root = document.documentElement;",
                   "</script>");
  };
  EXPECT_EQ(plain(with), without);
  const std::string list_text = Lines({"çay\t1", "", "", "Toplam kelime:\t1"});
  const ListText list = ReadListText(list_text);
  info.concordance = nullptr;
  const std::string list_without = ListPage(list, info);
  info.concordance = &concordance;
  EXPECT_EQ(plain(ListPage(list, info)), list_without);
}

// A walk that stops (no memory) gives the memory's message, and a page
// that still ends as a page.
TEST(WebPagesTest, AWalkThatStopsGivesTheMemoryMessage) {
  const std::string text = Lines(kConcordanceIndexLines);
  const IndexText index = ReadIndexText(text, "", Alphabet::BuiltIn());
  TableConcordance concordance = IndexConcordance();
  concordance.StopAfter(4);
  DocumentInfo info;
  info.title = "ornek";
  info.concordance = &concordance;
  GatheredOutput out;
  EXPECT_EQ(WriteIndexHtml(index, info, out), "bellek yetmedi");
  const std::string page = out.Text();
  EXPECT_TRUE(page.ends_with("</html>\n"));
  EXPECT_EQ(PageOccurrences(page).size(), 4u + 4u) << "four forms begun, four lines";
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
  if (error) return (std::filesystem::current_path() / "web_pages_screenshots").string();
  return (binary.parent_path() / "web_pages_screenshots").string();
}

/// The first character of UTF-8 text.
std::string FirstCharacter(const std::string& utf8) {
  size_t end = 1;
  while (end < utf8.size() && (static_cast<uint8_t>(utf8[end]) & 0xC0) == 0x80) ++end;
  return utf8.substr(0, end);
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

// The pages in headless Chromium (tests/formats/browser_check.py): the
// letter bar jumps to a letter's section, the meanings of a glossary show
// in italics under their heads, the search narrows the heads (not the
// meanings) by the alphabet's folds as one types, the list sorts by each column both
// ways, the plot has a point per distinct count; a screenshot of each page.
TEST(WebPagesTest, PagesWorkInABrowser) {
#ifdef _WIN32
  GTEST_SKIP() << "no browser under Wine";
#else
  for (const char* tool : {kChromium, kChromedriver, kPython}) {
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not here";
  }
  const std::string screenshots = ScreenshotFolder();
  ScopedTempDir dir;
  // Heads as written, in an alphabet with a place of two letters and a
  // fold (â to a); enough heads under k that the page scrolls past i.
  const std::unique_ptr<Alphabet> alphabet =
      ParsedAlphabet("Sıra: a=â b c ç d e f g ğ h/ḥ ı i j k l m n o ö p r s ş t u ü v y z");
  ASSERT_NE(alphabet, nullptr);
  std::vector<std::string> lines = {
      "Dizin", "", "Sıra: a=â b c ç d e f g ğ h/ḥ ı i j k l m n o ö p r s ş t u ü v y z", ""};
  const std::vector<std::string> heads = {"âşık", "çay",   "ev",   "hal",     "Ḥasan",
                                          "ılık", "Irmak", "iğne", "İstanbul"};
  for (const std::string& head : heads) {
    lines.push_back(head);
    lines.push_back(std::string("\t").append(FirstCharacter(head)).append(". 1, 2, 2"));
  }
  int k_heads = 0;
  for (const char* vowel : {"a", "e", "ı", "i", "o", "ö", "u", "ü"}) {
    for (const char* consonant : {"l", "m", "n", "r", "s"}) {
      const std::string head = std::string("k") + vowel + consonant;
      lines.insert(lines.end(), {head, "\tk. 3, 4", "\tk.+de 5"});
      ++k_heads;
    }
  }
  lines.insert(lines.end(), {"şeker", "\tş. 9", "", "", "Toplam kelime:\t100"});
  const std::string index_text = Lines(lines);
  const IndexText index = ReadIndexText(index_text, "", *alphabet);
  std::string error;
  const std::unique_ptr<Glossary> glossary = Glossary::Parse(
      "İstanbul\tbüyük şehir\nÂŞIK\tseven, tutkun\nḥasan\tad\nhal\tdurum\n", *alphabet, error);
  ASSERT_NE(glossary, nullptr) << error;
  DocumentInfo info;
  info.title = "örnek <1> & \"2\"";
  info.alphabet = alphabet.get();
  info.glossary = glossary.get();
  GatheredOutput index_page;
  WriteIndexHtml(index, info, index_page);
  WriteFileBytes("ornekDizin.html", index_page.Text());

  const std::string list_text =
      Lines({"ağaç\t2", "bir\t5", "çay\t2", "de\t5", "ev\t1", "gece\t1", "gel\t3", "ılık\t1",
             "iki\t1", "şu\t2", "", "", "Toplam kelime:\t22", "Madde başı:\t9"});
  const ListText list = ReadListText(list_text);
  info.title = "sayım";
  info.alphabet = nullptr;
  info.glossary = nullptr;
  GatheredOutput list_page;
  WriteListHtml(list, info, list_page);
  WriteFileBytes("sayimDizin.html", list_page.Text());

  std::string rows;
  for (const ListEntry& e : list.entries) {
    if (!rows.empty()) rows.append(", ");
    rows.append("[\"").append(e.word).append("\", ").append(std::to_string(e.count)).append("]");
  }
  const std::string checks =
      "{\"index\": {\"page\": \"ornekDizin.html\", \"title\": \"örnek <1> & \\\"2\\\"\", "
      "\"jump\": \"i\", \"heads\": " +
      std::to_string(heads.size() + k_heads + 1) +
      ", \"meanings\": [[\"âşık\", \"seven, tutkun\"], [\"hal\", \"durum\"], [\"Ḥasan\", "
      "\"ad\"], [\"İstanbul\", \"büyük şehir\"]], \"searches\": ["
      "{\"type\": \"i\", \"heads\": " +
      Quoted({"iğne", "İstanbul"}) +
      "}, {\"type\": \"ı\", \"heads\": " + Quoted({"ılık", "Irmak"}) +
      "}, {\"type\": \"İS\", \"heads\": " + Quoted({"İstanbul"}) +
      "}, {\"type\": \"Â\", \"heads\": " + Quoted({"âşık"}) +
      "}, {\"type\": \"h\", \"heads\": " + Quoted({"hal"}) +
      "}, {\"type\": \"Ḥ\", \"heads\": " + Quoted({"Ḥasan"}) +
      "}, {\"type\": \"kım\", \"heads\": " + Quoted({"kım"}) +
      "}, {\"type\": \"büyük\", \"heads\": []}, {\"type\": \"x\", \"heads\": []}]}, "
      "\"list\": {\"page\": \"sayimDizin.html\", \"rows\": [" +
      rows + "], \"once\": 4, \"searches\": [{\"type\": \"İ\", \"words\": " + Quoted({"iki"}) +
      "}, {\"type\": \"I\", \"words\": " + Quoted({"ılık"}) +
      "}, {\"type\": \"ş\", \"words\": " + Quoted({"şu"}) +
      "}, {\"type\": \"GE\", \"words\": " + Quoted({"gece", "gel"}) + "}]}, \"profile\": \"" +
      dir.path() + "\", \"screenshots\": \"" + screenshots + "\"}";
  WriteFileBytes("checks.json", checks);
  const std::string command =
      std::string(kPython) + " '" + SourceFile("tests/formats/browser_check.py") + "' checks.json";
  EXPECT_EQ(std::system(command.c_str()), 0) << "see the lines above";
#endif
}

// The concordance in headless Chromium (tests/formats/browser_check.py):
// each location of the index a link that shows its lines below its form,
// the word marked between the text before it (aligned to it, cut at its
// start when long) and the text after it, a repeated location each of its
// lines, and hides them again; the bar's link to the concordance's
// section, whose search folds as the page's ("i" finds İzmir, "ı" ılık)
// and shows each head's forms with their lines (a word written longer than
// its head: the lines where it stands), a few hundred at a time;
// the list's too. Markup and a script's end in a line stay text.
TEST(WebPagesTest, TheConcordanceWorksInABrowser) {
#ifdef _WIN32
  GTEST_SKIP() << "no browser under Wine";
#else
  for (const char* tool : {kChromium, kChromedriver, kPython}) {
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not here";
  }
  const std::string screenshots = ScreenshotFolder();
  ScopedTempDir dir;
  // And a head whose form stands in 800 lines: its locations are too many
  // to make links of; a click on one still shows its line.
  std::vector<std::string> index_lines = kConcordanceIndexLines;
  std::vector<TableConcordance::TextLine> text_lines = kConcordanceText;
  std::vector<TableConcordance::Entry> entries = IndexConcordanceEntries();
  std::string locations;
  entries.push_back({"su", "s.", {}});
  for (int k = 1; k <= 800; ++k) {
    locations.append(k > 1 ? ", " : "").append(std::to_string(k));
    entries.back().occurrences.push_back({static_cast<int>(text_lines.size()), "su"});
    text_lines.push_back({std::to_string(k), "Bugün su içti."});
  }
  const auto totals = std::find(index_lines.begin(), index_lines.end(), "Toplam kelime:\t14");
  index_lines.insert(totals - 2, {"su", "\ts. " + locations, "\t[=800]"});
  const std::string index_text = Lines(index_lines);
  const IndexText index = ReadIndexText(index_text, "", Alphabet::BuiltIn());
  const TableConcordance index_concordance(CharacterBytes::Windows1254(), text_lines, entries);
  DocumentInfo info;
  info.title = "bağlam";
  info.concordance = &index_concordance;
  GatheredOutput index_page;
  EXPECT_EQ(WriteIndexHtml(index, info, index_page), "");
  WriteFileBytes("baglamDizin.html", index_page.Text());

  const std::string list_text =
      Lines({"çay\t1", "evde\t2", "geldi\t4", "İzmir\t2", "", "", "Toplam kelime:\t9"});
  const ListText list = ReadListText(list_text);
  const TableConcordance list_concordance(
      CharacterBytes::Windows1254(), kConcordanceText,
      {{"", "çay", {{1, "çay"}}},
       {"", "evde", {{1, "evde"}, {3, "evde"}}},
       {"", "geldi", {{4, "geldi", 0}, {4, "geldi", 1}, {4, "geldi", 2}, {5, "geldi"}}},
       {"", "İzmir", {{2, "İzmir"}, {3, "İzmir"}}}});
  info.concordance = &list_concordance;
  GatheredOutput list_page;
  EXPECT_EQ(WriteListHtml(list, info, list_page), "");
  WriteFileBytes("sayimDizin.html", list_page.Text());

  const auto items = [](const std::vector<std::vector<std::string>>& rows) {
    std::string out = "[";
    for (const auto& row : rows) out.append(out.size() > 1 ? ", " : "").append(Quoted(row));
    return out.append("]");
  };
  const std::vector<std::string> gel1 = {"1", "Ev ", "gel", ", gel dedi."};
  const std::vector<std::string> gel2 = {"1", "Ev gel, ", "gel", " dedi."};
  const std::vector<std::string> gel3 = {"2", "Bir çay evde <b> & </script> ", "gel", ""};
  const std::vector<std::string> geldi1 = {"12a", "", "geldi", " geldi geldi"};
  const std::vector<std::string> geldi2 = {"12a", "geldi ", "geldi", " geldi"};
  const std::vector<std::string> geldi3 = {"12a", "geldi geldi ", "geldi", ""};
  // The page shows 60 characters on either side of a word.
  const std::vector<std::string> geldi4 = {
      "13b", "…culuktan, dağlardan, ovalardan ve ırmaklardan sonra nihayet ", "geldi", "."};
  const std::vector<std::string> izmir1 = {"3", "Ilık bir günde ", "İzmir", " limanı."};
  const std::vector<std::string> izmir2 = {"11", "evde ", "İzmir", ""};
  const std::vector<std::string> evde1 = {"2", "Bir çay ", "evde", " <b> & </script> gel"};
  const std::vector<std::string> evde2 = {"11", "", "evde", " İzmir"};
  const std::string clicks =
      "[{\"form\": \"g.+di\", \"location\": \"12a (3)\", \"screenshot\": true, \"rows\": " +
      items({geldi1, geldi2, geldi3}) +
      "}, {\"form\": \"g.+di\", \"location\": \"13b\", \"rows\": " + items({geldi4}) +
      "}, {\"form\": \"g.\", \"location\": \"1 (2)\", \"rows\": " + items({gel1, gel2}) +
      "}, {\"form\": \"g.\", \"location\": \"2\", \"rows\": " + items({gel3}) +
      "}, {\"form\": \"e.+de\", \"location\": \"2\", \"rows\": " + items({evde1}) +
      "}, {\"form\": \"s.\", \"location\": \"350\", \"rows\": " +
      items({{"350", "Bugün ", "su", " içti."}}) + "}]";
  const std::string searches =
      "[{\"type\": \"i\", \"shown\": " + items({{"bb", "İzmir"}, {"bf", "İ."}, izmir1, izmir2}) +
      "}, {\"type\": \"ı\", \"shown\": " +
      items({{"bb", "ılık"}, {"bf", "ı."}, {"3", "", "Ilık", " bir günde İzmir limanı."}}) +
      "}, {\"type\": \"GE\", \"shown\": " +
      items({{"bb", "gel"},
             {"bf", "g."},
             gel1,
             gel2,
             gel3,
             {"bf", "g.+di"},
             geldi1,
             geldi2,
             geldi3,
             geldi4}) +
      "}, {\"type\": \"evd\", \"shown\": " + items({{"bb", "ev"}, {"bf", "e.+de"}, evde1, evde2}) +
      "}, {\"type\": \"Geldİ\", \"shown\": " +
      items({{"bb", "gel"}, {"bf", "g.+di"}, geldi1, geldi2, geldi3, geldi4}) +
      "}, {\"type\": \"x\", \"shown\": []}]";
  const std::string list_searches =
      "[{\"type\": \"İ\", \"shown\": " + items({{"bf", "İzmir"}, izmir1, izmir2}) +
      "}, {\"type\": \"ev\", \"shown\": " + items({{"bf", "evde"}, evde1, evde2}) + "}]";
  const std::string checks =
      "{\"concordance\": {\"index\": \"baglamDizin.html\", \"list\": \"sayimDizin.html\", "
      "\"links\": 11, \"clicks\": " +
      clicks + ", \"searches\": " + searches +
      ", \"paged\": {\"type\": \"su\", \"lines\": [300, 600, 800]}, \"list_searches\": " +
      list_searches + "}, \"profile\": \"" + dir.path() + "\", \"screenshots\": \"" + screenshots +
      "\"}";
  WriteFileBytes("checks.json", checks);
  const std::string command =
      std::string(kPython) + " '" + SourceFile("tests/formats/browser_check.py") + "' checks.json";
  EXPECT_EQ(std::system(command.c_str()), 0) << "see the lines above";
#endif
}

}  // namespace
}  // namespace kavinta
