// Whole runs of kavinta20a on arbitrary input bytes, on the in-memory console
// and file system: the word reader, the sort and the frequency list writer.
// Beyond "no crash", every run must keep these properties:
//   - the reading matches a plain rendering of the reading rules: the same
//     records and the same count of bytes read;
//   - records are never empty, at most 120 bytes, hold only sort-key bytes of
//     this program, and stand in ascending byte order;
//   - the list's counts add up to "Toplam kelime:", which is the number of
//     records, and its word lines are "Madde başı:";
//   - its words are distinct, in strictly ascending order of their sort keys,
//     and each is listed with the number of records that decode to it;
//   - the final screen says "İşlem bitti.", and has the capacity line exactly
//     when a word of the input was not taken; the run returns 0.
// The record list holds 100 records, so the capacity path is taken by
// inputs of a few hundred bytes.
// An input the program takes for UTF-8 is held to the rules through the
// Windows-1254 text it reads it as (words/text_encoding.h, tested on its
// own); its list must then be the same list written in UTF-8, after a
// byte-order mark when the input had one, and the final screen says so. A
// Windows-1254 input with a letter outside ASCII is also given in UTF-8,
// with and without the mark: its list must be the list of its Windows-1254 form, in UTF-8.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "freq/kavinta20a.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference.h"
#include "tests/harness.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

constexpr int32_t kCapacity = 100;
constexpr std::string_view kTotalWords = "Toplam kelime:";
constexpr std::string_view kHeads = "Madde ba\xFE\xFD:";

/// A byte a record of this program may hold: its codes are "@", "y", "z"
/// and small letters, and the words hold "+", "-", digits and small letters
/// besides the letters the codes stand for.
bool SortKeyByte(char c) { return c == '@' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

std::string Key(const std::string& word) {
  uint8_t key[ByteString::kMax];
  const int n = Encode(Bytes(word), static_cast<int>(word.size()), key, kCodes20a);
  return std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(n));
}

std::string Decoded(std::string record) {
  record.resize(static_cast<size_t>(Decode(reinterpret_cast<uint8_t*>(record.data()),
                                           static_cast<int>(record.size()), kCodes20a)));
  return record;
}

/// The files a run writes for `input`, the input left out.
std::map<std::string, std::string> FilesOf(std::string_view input) {
  MemoryFileSystem fs;
  fs.files["x.txt"] = std::string(input);
  ProgramRun run(kFrequencyProgram, fs, "x\rq", kCapacity);
  fs.files.erase("x.txt");
  return fs.files;
}

void CheckRun(std::string_view raw_input) {
  MemoryFileSystem fs;
  fs.files["x.txt"] = std::string(raw_input);
  fs.read_chunk = 1 + raw_input.size() % 61;
  ProgramRun run(kFrequencyProgram, fs, "x\rq", kCapacity);
  const RunState& s = *run.state;
  const MemoryConsole& con = run.console;
  const TextEncoding encoding = EncodingOf(raw_input);
  const std::string input = AsRead(raw_input);
  FUZZ_CHECK(run.status == 0);
  FUZZ_CHECK(!s.keys_ran_out && s.failure.empty());
  FUZZ_CHECK(s.encoding == encoding);
  FUZZ_CHECK(s.bytes_read >= 0 && s.bytes_read <= static_cast<int64_t>(input.size()) + 1);

  const int32_t n = s.records.size();
  FUZZ_CHECK(n >= 0 && n <= kCapacity);
  FUZZ_CHECK(!s.records.refused() || n == kCapacity);
  reference::Reading ref = reference::ReadFrequency(input, kCapacity);
  std::sort(ref.records.begin(), ref.records.end());
  FUZZ_CHECK(static_cast<int32_t>(ref.records.size()) == n);
  FUZZ_CHECK(s.bytes_read == ref.bytes_read);
  FUZZ_CHECK(s.records.refused() == ref.dropped);
  std::map<std::string, int64_t> expected;  // by sort key: the word and its count
  std::map<std::string, std::string> word_of;
  std::string previous;
  for (int32_t i = 1; i <= n; ++i) {
    std::string rec = s.records.ToString(i);
    FUZZ_CHECK(!rec.empty() && rec.size() <= 120);
    for (char c : rec) FUZZ_CHECK(SortKeyByte(c));
    FUZZ_CHECK(i == 1 || previous <= rec);
    FUZZ_CHECK(rec == ref.records[static_cast<size_t>(i - 1)]);
    previous = rec;
    const std::string word = Decoded(rec);
    // Decoding and encoding again gives the record back: the list's order is
    // the order of its words' keys.
    FUZZ_CHECK(Key(word) == rec);
    ++expected[rec];
    word_of[rec] = word;
  }

  if (n == 0) {
    FUZZ_CHECK(s.outcome == Outcome::kNoRecords);
    FUZZ_CHECK(fs.files.size() == 1);
    FUZZ_CHECK(con.Text(12) == std::string(24, ' ') + "İşleme devam edilemiyor.");
    return;
  }
  FUZZ_CHECK(s.outcome == Outcome::kGoOn);
  FUZZ_CHECK(con.Text(17) == std::string(24, ' ') + "İşlem bitti.");
  FUZZ_CHECK(con.Text(21) == std::string(24, ' ') + "Çıkmak için her hangi bir tuşa basınız.");
  FUZZ_CHECK(ScreenNotes(con) == ExpectedNotes(encoding, s.records.refused(), kCapacity));

  FUZZ_CHECK(fs.files.count("xDizin.txt") == 1 && fs.files.size() == 2);
  const std::string list = OutputsAsWindows1254(fs.files, encoding).at("xDizin.txt");
  // Written as the input was: the bytes of the list in its encoding.
  FUZZ_CHECK(fs.files.at("xDizin.txt") == InEncoding(list, encoding));
  std::vector<std::string> lines = CrLfLines(list);
  FUZZ_CHECK(lines.size() >= 4);
  const size_t words = lines.size() - 3;
  FUZZ_CHECK(lines[words].empty());
  FUZZ_CHECK(Total(lines[words + 1], kTotalWords) == n);
  FUZZ_CHECK(Total(lines[words + 2], kHeads) == static_cast<int64_t>(words));
  FUZZ_CHECK(words == expected.size());

  int64_t sum = 0;
  auto next = expected.begin();
  for (size_t i = 0; i < words; ++i, ++next) {
    const std::string& l = lines[i];
    size_t tab = l.find('\t');
    FUZZ_CHECK(tab != std::string::npos && tab > 0 && tab == l.rfind('\t'));
    const std::string word = l.substr(0, tab);
    const int64_t count = NumberAfterTab(l);
    FUZZ_CHECK(count >= 1);
    sum += count;
    // The lines follow the keys in ascending order, one line per key.
    FUZZ_CHECK(Key(word) == next->first);
    FUZZ_CHECK(word == word_of[next->first]);
    FUZZ_CHECK(count == next->second);
  }
  FUZZ_CHECK(sum == n);

  std::map<std::string, std::string> files = fs.files;
  files.erase("x.txt");
  CheckUtf8Twins(raw_input, files, FilesOf);
}

}  // namespace
}  // namespace kavinta

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  kavinta::CheckRun(input);
  // Read in two parts at once, the input gives the records of one thread.
  kavinta::RecordList records(kavinta::kCapacity);
  kavinta::CheckReadingInTwo(kavinta::kFrequencyProgram, input, records);
  return 0;
}
