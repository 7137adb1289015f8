// The index writer with a stop list: the heads and sub-entries it leaves
// out of the three files, the totals and the stop list's line; and, over
// random texts, that the files are those of the records without the stop
// words, written on one thread or in two halves alike.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/kavinta23.h"
#include "index/layout.h"
#include "index/writer.h"
#include "run/reading_loop.h"
#include "tests/harness.h"
#include "words/stop_list.h"

namespace kavinta {
namespace {

std::unique_ptr<StopList> StopListOf(std::string_view file_utf8) {
  std::string error;
  std::unique_ptr<StopList> list = StopList::Parse(file_utf8, Alphabet::BuiltIn(), true, error);
  EXPECT_NE(list, nullptr) << error;
  return list;
}

/// The three files WriteIndex writes, and its result.
struct Written {
  std::string files[3];
  WriteResult result;
};

/// On `threads` threads, any list split in two where there are two.
Written WriteInMemory(const RecordList& sorted, const WriteOptions& options, int threads,
                      bool decode_locations_first = true) {
  ScopedThreading threading(threads, kSplitAll);
  GatheredOutput gathered[3];
  Written w;
  {
    std::unique_ptr<TextOutput> outputs[3];
    TextOutput* files[3];
    for (int k = 0; k < 3; ++k) {
      outputs[k] = std::make_unique<TextOutput>(&gathered[k], options.encoding);
      files[k] = outputs[k].get();
    }
    StepLog progress;
    w.result = WriteIndex(sorted, options, files, progress, decode_locations_first);
  }
  for (int k = 0; k < 3; ++k) w.files[k] = gathered[k].Text();
  return w;
}

TEST(IndexStopListTest, StopWordsLeaveOutHeadsAndSubEntries) {
  const std::unique_ptr<RecordList> records = SortedRecordsOf(kIndexProgram,
                                                              "1 Ve gel gel.di bu.nu bu\r\n"
                                                              "2 VE gel-ecek bu.ra bu.nu .de\r\n"
                                                              "3 ev gel.di İçin şu.nu\r\n");
  // "GEL" takes head gel with its forms, not head gel- ("gel-ecek"); the
  // form "bu.nu" goes from head bu; "şu.nu" was the only form of its head;
  // "yok" is in no record; the invalid ".de" stays.
  const std::unique_ptr<StopList> stop_list = StopListOf("ve\nGEL\nbu.nu\nşu.nu\niçin\nyok\n");
  WriteOptions options;
  options.with_counts = true;
  options.stop_list = stop_list.get();
  const Written w = WriteInMemory(*records, options, 1);
  EXPECT_EQ(w.files[kIndexFile],
            CrLfFile({"Dizin",
                      "",
                      "Sıra: a b c ç d D e é f g ğ h ı i j k l m n ñ N o ö p q r s ş t u ü v w x y "
                      "z",
                      "",
                      "bu",
                      "\tb. 1",
                      "\tb.+ra 2",
                      "\t[=2]",
                      "ev",
                      "\te. 3",
                      "\t[=1]",
                      "gel-",
                      "\tg.-ecek 2",
                      "\t[=1]",
                      "",
                      "",
                      "Toplam kelime:\t14",
                      "Geçerli kelime:\t13",
                      "Geçersiz kelime:\t1",
                      "Alt madde:\t4",
                      "Madde başı:\t3",
                      "Durak listesiyle atılan:\t9 kez geçen 5 kelime"}));
  EXPECT_EQ(w.files[kProblemFile], CrLfFile({".de 2", "", "Geçersiz kelime:\t1"}));
  EXPECT_EQ(w.files[kHeadCountFile], CrLfFile({"bu\t2", "ev\t1", "gel-\t1"}));
  EXPECT_EQ(w.result.heads, 3);
  EXPECT_TRUE(w.result.keep[kProblemFile]);
}

TEST(IndexStopListTest, AHeadLeftOutBetweenTwoStretchesOfAnotherJoinsThem) {
  // Sorted, "gel(i)" comes between "gel" and "gel.di", and so begins a head
  // of its own that ends head gel; without it, gel is one head. The list's
  // middle falls among the records left out: the second half must not
  // begin at "gel.di", which goes on with head gel.
  const std::unique_ptr<RecordList> records = SortedRecordsOf(
      kIndexProgram, "1 gel gel gel gel(i) gel(i) gel(i) gel(i) gel.di gel.di gel.di\r\n");
  const std::unique_ptr<StopList> stop_list = StopListOf("gel(i)");
  WriteOptions options;
  options.stop_list = stop_list.get();
  const Written one = WriteInMemory(*records, options, 1);
  const std::string& index = one.files[kIndexFile];
  EXPECT_NE(index.find(
                CrLfFile({"", "gel", "\tg. 1, 1, 1", "\tg.+di 1, 1, 1", "", "Toplam kelime:\t10"})),
            std::string::npos)
      << index;
  EXPECT_EQ(one.files[kHeadCountFile], CrLfFile({"gel\t6"}));
  const Written two = WriteInMemory(*records, options, 2);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(two.files[k], one.files[k]) << "file " << k;
}

TEST(IndexStopListTest, EveryRecordLeftOutLeavesTheLayoutOfNoValidRecord) {
  const std::unique_ptr<RecordList> records = SortedRecordsOf(kIndexProgram, "1 ve ve\r\n2 ve\r\n");
  const std::unique_ptr<StopList> stop_list = StopListOf("ve");
  WriteOptions options;
  options.with_counts = true;
  options.stop_list = stop_list.get();
  const Written w = WriteInMemory(*records, options, 2);
  const std::string index = w.files[kIndexFile];
  EXPECT_NE(index.find(CrLfFile({"", "\t[=0]", "", "", "Toplam kelime:\t3", "Geçerli kelime:\t3",
                                 "Geçersiz kelime:\t0", "Alt madde:\t0", "Madde başı:\t0",
                                 "Durak listesiyle atılan:\t3 kez geçen 1 kelime"})),
            std::string::npos)
      << index;
  EXPECT_EQ(w.files[kHeadCountFile], CrLfFile({"\t0"}));
  EXPECT_EQ(w.result.heads, 0);
}

/// The list of the records that the stop list leaves, and how many of its
/// words the others were.
struct Kept {
  std::unique_ptr<RecordList> records;
  int32_t stop_words_met = 0;
};

Kept Without(const RecordList& sorted, const StopList& stop_list) {
  const WordCoding& coding = Alphabet::BuiltIn().coding(true);
  Kept kept{std::make_unique<RecordList>(100'000)};
  std::set<int32_t> met;
  ByteString record, decoded;
  for (int32_t i = 1; i <= sorted.size(); ++i) {
    sorted.Get(i, record);
    decoded.assign(record.view());
    decoded.set_size(coding.Decode(decoded.data(), decoded.size()));
    const std::string_view word = decoded.view().substr(0, decoded.view().find(' '));
    const WordParts parts = SplitWord(word);
    const int32_t k = parts.valid ? StopWordOf(stop_list, word, parts) : -1;
    if (k >= 0) {
      met.insert(k);
    } else {
      kept.records->Append(record.view());
    }
  }
  kept.records->Sort(1, kept.records->size(), nullptr);
  kept.stop_words_met = static_cast<int32_t>(met.size());
  return kept;
}

/// The number after the tab of each line from "Toplam kelime:" on.
std::vector<int64_t> TotalsOf(const std::string& index) {
  std::vector<int64_t> numbers;
  for (size_t at = index.find("Toplam kelime:"); at != std::string::npos;) {
    const size_t tab = index.find('\t', at);
    const size_t end = index.find("\r\n", at);
    if (tab > end) break;
    numbers.push_back(std::stoll(index.substr(tab + 1, end - tab - 1)));
    at = end + 2 < index.size() ? end + 2 : std::string::npos;
  }
  return numbers;
}

// Over random texts whose stop lists hold heads and whole words with their
// suffixes: the files are those of the list without the records left out,
// but for the totals' words, which count every record, and the stop list's
// line; on one thread, in two halves and with locations decoded in place
// alike.
TEST(IndexStopListTest, TheFilesAreThoseOfTheRecordsLeftOnOneThreadOrTwo) {
  std::mt19937 rng(7);
  const char* pieces[] = {"a", "ab", "ç", "ı", "D", "â", "e", ".", "-", "ler", "(i)", "de", "z"};
  const WordCoding& coding = Alphabet::BuiltIn().coding(true);
  for (int round = 0; round < 30; ++round) {
    std::string text;
    const int lines = 50 + static_cast<int>(rng() % 400);
    for (int line = 0; line < lines; ++line) {
      text += std::to_string(rng() % 300) + " ";
      for (int w = 1 + static_cast<int>(rng() % 8); w > 0; --w) {
        for (int p = 1 + static_cast<int>(rng() % 3); p > 0; --p) text += pieces[rng() % 13];
        text += " ";
      }
      text += "\r\n";
    }
    const std::unique_ptr<RecordList> records = SortedRecordsOf(kIndexProgram, text);
    // Some of the valid words, and some of their heads, written as a
    // UTF-8 stop list.
    std::string stop_file;
    ByteString record;
    for (int32_t i = 1; i <= records->size(); ++i) {
      if (rng() % 10 != 0) continue;
      records->Get(i, record);
      record.set_size(coding.Decode(record.data(), record.size()));
      const std::string_view word = record.view().substr(0, record.view().find(' '));
      const WordParts parts = SplitWord(word);
      if (!parts.valid) continue;
      const std::string_view chosen = rng() % 2 == 0 ? parts.head : word;
      AppendWindows1254AsUtf8(reinterpret_cast<const uint8_t*>(chosen.data()), chosen.size(),
                              stop_file);
      stop_file += "\n";
    }
    const std::unique_ptr<StopList> stop_list = StopListOf(stop_file);
    ASSERT_NE(stop_list, nullptr);
    const Kept kept = Without(*records, *stop_list);

    WriteOptions options;
    options.with_counts = round % 2 == 0;
    options.encoding = round % 3 == 0 ? TextEncoding::kUtf8WithBom : TextEncoding::kWindows1254;
    const Written plain = WriteInMemory(*kept.records, options, 1);
    options.stop_list = stop_list.get();
    const Written one = WriteInMemory(*records, options, 1);

    // The files of the records left, but for the totals.
    const std::string& index = one.files[kIndexFile];
    const std::string& plain_index = plain.files[kIndexFile];
    const size_t totals = index.find("Toplam kelime:");
    ASSERT_EQ(totals, plain_index.find("Toplam kelime:")) << round;
    EXPECT_EQ(index.substr(0, totals), plain_index.substr(0, totals)) << round;
    for (int k : {kProblemFile, kHeadCountFile}) {
      EXPECT_EQ(one.files[k], plain.files[k]) << round << " file " << k;
    }
    EXPECT_EQ(one.result.heads, plain.result.heads) << round;
    EXPECT_EQ(one.result.keep[kProblemFile], plain.result.keep[kProblemFile]) << round;
    const int64_t n = records->size();
    const int64_t left_out = n - kept.records->size();
    const std::vector<int64_t> plain_totals = TotalsOf(plain_index);
    ASSERT_EQ(plain_totals.size(), 5u) << round;
    const int64_t invalid = plain_totals[2];
    EXPECT_EQ(TotalsOf(index), (std::vector<int64_t>{n, n - invalid, invalid, plain_totals[3],
                                                     plain_totals[4], left_out}))
        << round;
    const std::string stop_line = "Durak listesiyle atılan:\t" + std::to_string(left_out) +
                                  " kez geçen " + std::to_string(kept.stop_words_met) +
                                  " kelime\r\n";
    EXPECT_TRUE(index.ends_with(IsUtf8(options.encoding) ? stop_line : Windows1254Text(stop_line)))
        << round;

    // On two threads, and with the locations decoded in place, byte for byte.
    for (int threads : {1, 2}) {
      for (bool decode_first : {true, false}) {
        if (threads == 1 && decode_first) continue;
        const Written other = WriteInMemory(*records, options, threads, decode_first);
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(other.files[k], one.files[k]) << round << " file " << k << ", " << threads
                                                  << " threads, decoded first " << decode_first;
        }
        EXPECT_EQ(other.result.heads, one.result.heads);
      }
    }
  }
}

}  // namespace
}  // namespace kavinta
