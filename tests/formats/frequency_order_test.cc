#include "formats/frequency_order.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/documents.h"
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

/// A frequency list's text: its word lines, then the totals.
std::string ListFile(std::vector<std::string> lines) {
  lines.insert(lines.end(), {"", "", "Toplam kelime:\t0", "Madde başı:\t0"});
  return Lines(lines);
}

/// The lines of a text with CR LF line ends; every line must end so.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a last line without CR LF: " << text.substr(at);
      break;
    }
    lines.push_back(text.substr(at, end - at));
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
    at = end + 2;
  }
  return lines;
}

/// The fields of a line, between runs of spaces.
std::vector<std::string> FieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = line.find_first_not_of(' ');
  while (at != std::string::npos) {
    const size_t end = line.find(' ', at);
    fields.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(' ', end);
  }
  return fields;
}

/// The characters (code points) of line[0, end).
size_t Column(const std::string& line, size_t end) {
  size_t n = 0;
  for (size_t k = 0; k < end; ++k) n += (static_cast<uint8_t>(line[k]) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

/// The column (in characters) where each numeric field of a row ends and
/// where the word begins.
std::vector<size_t> RowColumns(const std::string& line) {
  std::vector<size_t> columns;
  size_t at = line.find_first_not_of(' ');
  for (int field = 0; field < 4 && at != std::string::npos; ++field) {
    const size_t end = line.find(' ', at);
    columns.push_back(Column(line, end));
    at = line.find_first_not_of(' ', end);
  }
  columns.push_back(Column(line, at));
  return columns;
}

// The words from the most frequent down, ties in the list's order; equal
// counts share a rank and the next count takes its position's; the shares
// of the tokens rounded half up (3,125 is 3,13), the cumulative one
// reaching 100,00; the numbers right-aligned under their headings, the
// words after them; the statistics last.
TEST(FrequencyOrderTest, WordsGoFromTheMostFrequentDown) {
  struct Case {
    const char* what;
    std::vector<std::string> list;  ///< the list's lines, in its order
    std::vector<std::vector<std::string>> rows;
  };
  const Case cases[] = {
      {"ties share a rank",
       {"ağaç\t2", "bir\t5", "çay\t2", "de\t5", "ev\t1", "gel\t3"},
       {{"1", "5", "27,78", "27,78", "bir"},
        {"1", "5", "27,78", "55,56", "de"},
        {"3", "3", "16,67", "72,22", "gel"},
        {"4", "2", "11,11", "83,33", "ağaç"},
        {"4", "2", "11,11", "94,44", "çay"},
        {"6", "1", "5,56", "100,00", "ev"}}},
      {"halves round up",
       {"az\t1", "çok\t31"},
       {{"1", "31", "96,88", "96,88", "çok"}, {"2", "1", "3,13", "100,00", "az"}}},
      {"large counts are grouped",
       {"az\t1", "çok\t1234567"},
       {{"1", "1.234.567", "100,00", "100,00", "çok"}, {"2", "1", "0,00", "100,00", "az"}}},
      {"one word", {"tek\t3"}, {{"1", "3", "100,00", "100,00", "tek"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = ListFile(c.list);
    const ListText list = ReadListText(file);
    const TextStatistics statistics = StatisticsOf(list);
    const std::vector<std::string> lines = LinesOf(FrequencyOrderText(list, statistics));
    const std::vector<std::pair<std::string, std::string>> statistics_lines =
        StatisticsLines(statistics);
    ASSERT_EQ(lines.size(), 3 + c.rows.size() + 1 + statistics_lines.size());
    EXPECT_EQ(lines[0], "Sıklık sırası");
    EXPECT_EQ(lines[1], "");
    const std::string& heading = lines[2];
    EXPECT_EQ(FieldsOf(heading),
              (std::vector<std::string>{"Sıra", "Sayı", "Yüzde", "Birikimli", "yüzde", "Kelime"}));
    // The heading's columns: where "Sıra", "Sayı", "Yüzde" and "Birikimli
    // yüzde" end, where "Kelime" begins.
    const std::vector<size_t> heading_columns = {
        Column(heading, heading.find("Sıra") + std::string("Sıra").size()),
        Column(heading, heading.find("Sayı") + std::string("Sayı").size()),
        Column(heading, heading.find("Yüzde") + std::string("Yüzde").size()),
        Column(heading, heading.find("Birikimli yüzde") + std::string("Birikimli yüzde").size()),
        Column(heading, heading.find("Kelime"))};
    for (size_t k = 0; k < c.rows.size(); ++k) {
      const std::string& line = lines[3 + k];
      SCOPED_TRACE(line);
      EXPECT_EQ(FieldsOf(line), c.rows[k]);
      EXPECT_EQ(RowColumns(line), heading_columns);
    }
    EXPECT_EQ(lines[3 + c.rows.size()], "");
    for (size_t k = 0; k < statistics_lines.size(); ++k) {
      const auto& [label, value] = statistics_lines[k];
      EXPECT_EQ(lines[4 + c.rows.size() + k], label + ": " + value);
    }
  }
}

// Every statistic of a list small enough to count by hand: the tokens are
// the list's counts summed, the mean length counts characters (not bytes)
// over every occurrence.
TEST(FrequencyOrderTest, TheListGivesItsStatistics) {
  struct Case {
    std::vector<std::string> list;
    int64_t tokens, types, hapax, dis;
    double mean_length;
  };
  const Case cases[] = {
      // 2×4 + 5×3 + 2×3 + 5×2 + 1×2 + 3×3 = 50 characters.
      {{"ağaç\t2", "bir\t5", "çay\t2", "de\t5", "ev\t1", "gel\t3"}, 18, 6, 1, 2, 50.0 / 18},
      {{"şiş\t1", "ığ\t1", "o\t2"}, 4, 3, 2, 1, (3.0 + 2 + 2) / 4},
      {{}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string file = ListFile(c.list);
    const TextStatistics s = StatisticsOf(ReadListText(file));
    EXPECT_EQ(s.tokens, c.tokens);
    EXPECT_EQ(s.types, c.types);
    EXPECT_EQ(s.hapax, c.hapax);
    EXPECT_EQ(s.dis, c.dis);
    EXPECT_DOUBLE_EQ(s.mean_length, c.mean_length);
    EXPECT_EQ(s.windows, 0);
    EXPECT_EQ(s.standardised_ratio, 0);
  }
}

// The standardised ratio: the mean of the windows' type/token ratios, each
// window counting its own types (a word of an earlier window counts again),
// a last, shorter window left out; whatever values the ids take.
TEST(FrequencyOrderTest, TheStandardisedRatioIsTakenOverWholeWindows) {
  // 10 types in the first window, 1000 in the second (0..999, the first
  // window's among them), 500 words more that would count as a window of
  // ratio 1 if they were not left out.
  std::vector<uint32_t> two_windows;
  for (uint32_t k = 0; k < 1000; ++k) two_windows.push_back(k % 10);
  for (uint32_t k = 0; k < 1000; ++k) two_windows.push_back(k);
  for (uint32_t k = 0; k < 500; ++k) two_windows.push_back(5000 + k);
  // The same words under ids spread over the whole range.
  std::vector<uint32_t> spread;
  for (const uint32_t id : two_windows) spread.push_back(0xFFFFFFFFu - id * 700001u);
  const std::vector<uint32_t> one_window_of_one_word(1000, 42);
  std::vector<uint32_t> short_text;
  for (uint32_t k = 0; k < 999; ++k) short_text.push_back(k);
  struct Case {
    const char* what;
    const std::vector<uint32_t>* ids;
    double ratio;
    int64_t windows;
  };
  const Case cases[] = {
      {"two windows and a short one", &two_windows, (10.0 / 1000 + 1000.0 / 1000) / 2, 2},
      {"ids over the whole range", &spread, (10.0 / 1000 + 1000.0 / 1000) / 2, 2},
      {"one window of one word", &one_window_of_one_word, 1.0 / 1000, 1},
      {"shorter than a window", &short_text, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextStatistics s;
    s.tokens = static_cast<int64_t>(c.ids->size());
    AddStandardisedRatio(*c.ids, s);
    EXPECT_DOUBLE_EQ(s.standardised_ratio, c.ratio);
    EXPECT_EQ(s.windows, c.windows);
    EXPECT_EQ(s.tokens, static_cast<int64_t>(c.ids->size()));
  }
}

// The lines in Turkish, the numbers as Turkish prints them: "." between
// thousands, "," before decimals, ratios rounded half up to four decimals.
TEST(FrequencyOrderTest, StatisticsLinesAreTurkish) {
  struct Case {
    TextStatistics statistics;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {{18, 6, 1, 2, 0, 0, 50.0 / 18},
       {"18", "6", "0,3333", "metin 1.000 kelimeden kısa", "1", "2", "2,78 harf"}},
      {{1234567, 123456, 65432, 1000, 0.505, 1234, 5.0},
       {"1.234.567", "123.456", "0,1000", "0,5050 (1.234 dilim)", "65.432", "1.000", "5,00 harf"}},
      {{32, 1, 0, 0, 0.03125, 1, 4.125},
       {"32", "1", "0,0313", "0,0313 (1 dilim)", "0", "0", "4,13 harf"}},
  };
  const std::vector<std::string> labels = {
      "Toplam kelime",
      "Farklı kelime",
      "Farklı/toplam kelime oranı",
      "Standart farklı/toplam oranı (1.000 kelimelik dilimler)",
      "Bir kez geçen kelime (hapax legomena)",
      "İki kez geçen kelime (dis legomena)",
      "Ortalama kelime uzunluğu",
  };
  for (const Case& c : cases) {
    std::vector<std::string> got_labels, got_values;
    for (const auto& [label, value] : StatisticsLines(c.statistics)) {
      got_labels.push_back(label);
      got_values.push_back(value);
    }
    EXPECT_EQ(got_labels, labels);
    EXPECT_EQ(got_values, c.values);
  }
}

std::string ListPage(const ListText& list, const DocumentInfo& info) {
  GatheredOutput out;
  EXPECT_EQ(WriteListHtml(list, info, out), "");
  return out.Text();
}

// The list's page shows the statistics, when it has them, before the plot.
TEST(FrequencyOrderTest, TheListPageShowsTheStatisticsAboveThePlot) {
  const std::string file = ListFile({"ağaç\t2", "bir\t5", "ev\t1"});
  const ListText list = ReadListText(file);
  const TextStatistics statistics = StatisticsOf(list);
  DocumentInfo info;
  info.title = "sayım";
  EXPECT_EQ(ListPage(list, info).find("id=\"istatistik\""), std::string::npos);
  info.statistics = &statistics;
  const std::string page = ListPage(list, info);
  const size_t block = page.find("<div id=\"istatistik\"><h3>Kelime istatistikleri</h3>");
  ASSERT_NE(block, std::string::npos);
  size_t at = block;
  for (const auto& [label, value] : StatisticsLines(statistics)) {
    at = page.find("<p>" + label + ": " + value + "</p>", at);
    ASSERT_NE(at, std::string::npos) << label;
  }
  EXPECT_LT(at, page.find("<svg"));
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
  if (error) return (std::filesystem::current_path() / "frequency_order_screenshots").string();
  return (binary.parent_path() / "frequency_order_screenshots").string();
}
#endif  // _WIN32

// The statistics in headless Chromium (tests/formats/browser_check.py):
// their lines shown, above the plot.
TEST(FrequencyOrderTest, TheStatisticsShowInABrowser) {
#ifdef _WIN32
  GTEST_SKIP() << "no browser under Wine";
#else
  for (const char* tool : {kChromium, kChromedriver, kPython}) {
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not here";
  }
  const std::string screenshots = ScreenshotFolder();
  ScopedTempDir dir;
  const std::string file = ListFile({"ağaç\t2", "bir\t5", "çay\t2", "de\t5", "ev\t1", "gel\t3"});
  const ListText list = ReadListText(file);
  const TextStatistics statistics = {18, 6, 1, 2, 0.505, 2, 50.0 / 18};
  DocumentInfo info;
  info.title = "sayım";
  info.statistics = &statistics;
  GatheredOutput page;
  ASSERT_EQ(WriteListHtml(list, info, page), "");
  WriteFileBytes("sayimDizin.html", page.Text());
  const std::vector<std::string> lines = {
      "Toplam kelime: 18",
      "Farklı kelime: 6",
      "Farklı/toplam kelime oranı: 0,3333",
      "Standart farklı/toplam oranı (1.000 kelimelik dilimler): 0,5050 (2 dilim)",
      "Bir kez geçen kelime (hapax legomena): 1",
      "İki kez geçen kelime (dis legomena): 2",
      "Ortalama kelime uzunluğu: 2,78 harf",
  };
  std::string checks = "{\"statistics\": {\"page\": \"sayimDizin.html\", \"lines\": [";
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) checks.append(", ");
    checks.append("\"").append(lines[k]).append("\"");
  }
  checks.append("]}, \"profile\": \"")
      .append(dir.path())
      .append("\", \"screenshots\": \"")
      .append(screenshots)
      .append("\"}");
  WriteFileBytes("checks.json", checks);
  const std::string command =
      std::string(kPython) + " '" + SourceFile("tests/formats/browser_check.py") + "' checks.json";
  EXPECT_EQ(std::system(command.c_str()), 0) << "see the lines above";
#endif
}

}  // namespace
}  // namespace kavinta
