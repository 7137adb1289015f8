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
//     when a word of the input was not taken; the run returns 0;
//   - its concordance (--concordance) stands one to one with its words
//     and their counts;
//   - the built-in alphabet written in a file (UTF-8 or Windows-1254) that
//     kavinta.ini names gives the same list and screen as the run without
//     one, for the input and for its UTF-8 twin;
//   - the alphabet with â, î and û as letters of their own beside a, i and u
//     ("a/â") reads the same records, which decoded and with plain vowels
//     for the circumflex ones are the built-in run's, and lists each word
//     it decodes with its count.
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
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

struct Run {
  MemoryFileSystem fs;
  std::unique_ptr<ProgramRun> run;
};

/// A run on `input`, with `alphabet` in a file that kavinta.ini names when
/// it is not empty.
std::unique_ptr<Run> RunFrequency(std::string_view input, std::string_view alphabet = {}) {
  auto run = std::make_unique<Run>();
  run->fs.files["x.txt"] = std::string(input);
  if (!alphabet.empty()) AddAlphabet(run->fs, alphabet);
  run->fs.read_chunk = 1 + input.size() % 61;
  run->run = std::make_unique<ProgramRun>(kFrequencyProgram, run->fs, "x\rq", kCapacity);
  return run;
}

/// The built-in alphabet read from `alphabet_file` through kavinta.ini
/// gives the run `plain` gave without it: the same list, byte for byte, and
/// the same screen.
void CheckBuiltInFromFile(const Run& plain, std::string_view input,
                          std::string_view alphabet_file) {
  std::unique_ptr<Run> r = RunFrequency(input, alphabet_file);
  const std::shared_ptr<const Alphabet>& alphabet = r->run->state->settings.alphabet;
  FUZZ_CHECK(alphabet != nullptr && alphabet->built_in());
  FUZZ_CHECK(r->run->status == plain.run->status);
  FUZZ_CHECK(WrittenFiles(r->fs.files) == WrittenFiles(plain.fs.files));
  FUZZ_CHECK(r->run->console.Dump() == plain.run->console.Dump());
}

void CheckRun(const Run& r, std::string_view raw_input) {
  const MemoryFileSystem& fs = r.fs;
  const ProgramRun& run = *r.run;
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
}

/// A record of at most this many characters, decoded, is kept whole in any
/// alphabet whose marks are no longer than the word: its codes and its mark
/// take at most 4 + 2 bytes a character.
constexpr size_t kShortWord = 15;

/// The run of the alphabet that lists â, î and û as letters of their own in
/// the places of a, i and u (kVariantAlphabetFile), against the built-in run
/// `plain`, which folds them into a, i and u:
///   - it reads as many words and bytes, and its records keep their form;
///   - its records, decoded and with the circumflex vowels as plain ones,
///     are those of the built-in run: all of the short ones, and each of the
///     others that is kept whole;
///   - its list has a line for each run of equal records, with the word they
///     decode to and their number, and the totals; the screen names the
///     alphabet and has the notes of the built-in run.
void CheckVariants(const Run& plain, std::string_view input) {
  std::unique_ptr<Run> r = RunFrequency(input, kVariantAlphabetFile);
  const RunState& s = *r->run->state;
  const RunState& p = *plain.run->state;
  FUZZ_CHECK(s.settings.alphabet != nullptr && !s.settings.alphabet->built_in());
  FUZZ_CHECK(r->run->status == 0 && !s.keys_ran_out && s.failure.empty());
  FUZZ_CHECK(s.encoding == p.encoding && s.outcome == p.outcome);
  const int32_t n = s.records.size();
  FUZZ_CHECK(n == p.records.size());
  FUZZ_CHECK(s.bytes_read == p.bytes_read);
  FUZZ_CHECK(s.records.refused() == p.records.refused());

  const WordCoding& coding = s.settings.alphabet->coding(false);
  std::vector<std::pair<std::string, int64_t>> expected_lines;  // word, count
  std::multiset<std::string> short_words, plain_short_words;
  std::set<std::string> whole_words, plain_words;
  std::string previous;
  for (int32_t i = 1; i <= n; ++i) {
    std::string rec = s.records.ToString(i);
    FUZZ_CHECK(!rec.empty() && rec.size() <= 120);
    for (char c : rec) FUZZ_CHECK(c == kVariantMark || c == kUnspelledFiller || SortKeyByte(c));
    FUZZ_CHECK(i == 1 || previous <= rec);
    const bool same = i > 1 && rec == previous;
    previous = rec;
    const bool whole = rec.size() < 120;
    rec.resize(static_cast<size_t>(
        coding.Decode(reinterpret_cast<uint8_t*>(rec.data()), static_cast<int>(rec.size()))));
    if (same) {
      ++expected_lines.back().second;
    } else {
      expected_lines.emplace_back(rec, 1);
    }
    const std::string plain_letters = WithoutCircumflexes(rec);
    if (plain_letters.size() <= kShortWord) short_words.insert(plain_letters);
    if (whole) whole_words.insert(plain_letters);
  }
  for (int32_t i = 1; i <= n; ++i) {
    const std::string word = Decoded(p.records.ToString(i));
    if (word.size() <= kShortWord) plain_short_words.insert(word);
    plain_words.insert(word);
  }
  // The built-in alphabet shows a code a text spells as the code's letter
  // ("szzzz" as "ş"); an alphabet of the user's has codes no text spells.
  if (!SpellsCode(AsRead(input))) {
    FUZZ_CHECK(short_words == plain_short_words);
    for (const std::string& word : whole_words) FUZZ_CHECK(plain_words.count(word) == 1);
  }

  if (n == 0) {
    FUZZ_CHECK(WrittenFiles(r->fs.files).empty());
    return;
  }
  const std::map<std::string, std::string> files = OutputsAsWindows1254(r->fs.files, s.encoding);
  FUZZ_CHECK(files.size() == 1 && files.count("xDizin.txt") == 1);
  const std::vector<std::string> lines = CrLfLines(files.at("xDizin.txt"));
  FUZZ_CHECK(lines.size() == expected_lines.size() + 3);
  for (size_t i = 0; i < expected_lines.size(); ++i) {
    FUZZ_CHECK(lines[i] ==
               expected_lines[i].first + "\t" + std::to_string(expected_lines[i].second));
  }
  FUZZ_CHECK(lines[expected_lines.size()].empty());
  FUZZ_CHECK(Total(lines[expected_lines.size() + 1], kTotalWords) == n);
  FUZZ_CHECK(Total(lines[expected_lines.size() + 2], kHeads) ==
             static_cast<int64_t>(expected_lines.size()));
  FUZZ_CHECK(r->run->From25(13) == "Alfabe: " + std::string(kAlphabetFileName));
  FUZZ_CHECK(ScreenNotes(r->run->console) == ScreenNotes(plain.run->console));
}

}  // namespace
}  // namespace kavinta

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavinta;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The built-in alphabet's file is in UTF-8 or in Windows-1254, as the
  // size of the input has it.
  const std::string_view built_in_file = kBuiltInAlphabetFiles[size % 2];
  std::unique_ptr<Run> plain = RunFrequency(input);
  CheckRun(*plain, input);
  CheckBuiltInFromFile(*plain, input, built_in_file);
  CheckVariants(*plain, input);
  // A Windows-1254 input with a letter outside ASCII, given in UTF-8 (with
  // and without the byte-order mark), gives its list in UTF-8; its UTF-8
  // form, too, gives the same list with the built-in alphabet read from a
  // file.
  CheckUtf8Twins(input, WrittenFiles(plain->fs.files), [&](std::string_view twin) {
    std::unique_ptr<Run> twin_run = RunFrequency(twin);
    if (EncodingOf(twin) == TextEncoding::kUtf8) {
      CheckBuiltInFromFile(*twin_run, twin, built_in_file);
    }
    return WrittenFiles(twin_run->fs.files);
  });
  // Read in two parts at once, the input gives the records of one thread.
  RecordList records(kCapacity);
  CheckReadingInTwo(kFrequencyProgram, input, records);
  CheckConcordance(kFrequencyProgram, input, kCapacity);
  return 0;
}
