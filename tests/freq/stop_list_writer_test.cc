// The frequency list writer with a stop list: the words it leaves out, its
// totals and the stop list's line, in both encodings of the list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "freq/kavinta20a.h"
#include "freq/writer.h"
#include "run/reading_loop.h"
#include "tests/harness.h"
#include "words/stop_list.h"

namespace kavinta {
namespace {

/// The list the writer writes, in `encoding`.
std::string ListOf(const RecordList& sorted, const StopList* stop_list, TextEncoding encoding,
                   WriteResult* result = nullptr) {
  // Builds the options from the arguments and gathers the written bytes in memory, so one test can
  // compare encodings and stop lists on the same sorted records.
  WriteOptions options;
  options.encoding = encoding;
  options.stop_list = stop_list;
  GatheredOutput gathered;
  {
    // Kept in an inner scope, so the output is destroyed before the gathered bytes are read at the
    // end.
    TextOutput output(&gathered, encoding);
    TextOutput* files[1] = {&output};
    StepLog progress;
    const WriteResult written = WriteFrequencyList(sorted, options, files, progress);
    // The result is optional: callers that pass null only compare the text.
    if (result != nullptr) *result = written;
  }
  return gathered.Text();
}

TEST(FrequencyStopListTest, StopWordsHaveNoLineAndAreCountedApart) {
  const std::unique_ptr<RecordList> records =
      SortedRecordsOf(kFrequencyProgram, "Ve ve bir BİR için ev ev ev kedi\r\nbu-da su+a VE\r\n");
  std::string error;
  const std::unique_ptr<StopList> stop_list =
      StopList::Parse("# bağlaçlar\nve\nBir\nbu-da\nyok\n", Alphabet::BuiltIn(), false, error);
  ASSERT_NE(stop_list, nullptr) << error;
  // Of the 12 words, "Ve", "ve" and "VE" meet "ve", "bir" and "BİR" meet "Bir", and "bu-da" meets
  // itself: 6 occurrences of 3 words are left out. "yok" meets nothing. That leaves 4 heads, while
  // the total still counts all 12.
  const std::vector<std::string> lines = {"ev\t3",
                                          "için\t1",
                                          "kedi\t1",
                                          "su+a\t1",
                                          "",
                                          "Toplam kelime:\t12",
                                          "Madde başı:\t4",
                                          "Durak listesiyle atılan:\t6 kez geçen 3 kelime"};
  WriteResult result;
  EXPECT_EQ(ListOf(*records, stop_list.get(), TextEncoding::kWindows1254, &result),
            CrLfFile(lines));
  EXPECT_EQ(result.heads, 4);
  std::string utf8;
  // The UTF-8 list is the same lines joined raw with CRLF, so no byte order mark is expected.
  for (const std::string& line : lines) utf8 += line + "\r\n";
  EXPECT_EQ(ListOf(*records, stop_list.get(), TextEncoding::kUtf8), utf8);
}

TEST(FrequencyStopListTest, AListThatMeetsNoWordChangesOnlyByItsLine) {
  const std::unique_ptr<RecordList> records = SortedRecordsOf(kFrequencyProgram, "ev ev kedi\r\n");
  std::string error;
  const std::unique_ptr<StopList> stop_list =
      StopList::Parse("yok\n", Alphabet::BuiltIn(), false, error);
  ASSERT_NE(stop_list, nullptr) << error;
  // A stop list that meets no word still adds its line, with both counts at zero, after the plain
  // list.
  EXPECT_EQ(ListOf(*records, stop_list.get(), TextEncoding::kWindows1254),
            ListOf(*records, nullptr, TextEncoding::kWindows1254) +
                Windows1254Text("Durak listesiyle atılan:\t0 kez geçen 0 kelime\r\n"));
}

}  // namespace
}  // namespace kavinta
