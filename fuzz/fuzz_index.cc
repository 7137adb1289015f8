// Whole runs of kavinta23 on arbitrary input bytes, once with each count
// answer, on the in-memory console and file system: the reader, the sort and
// the index writer. Beyond "no crash", every run must keep these properties:
//   - the reading matches a plain rendering of the reading rules: the same
//     records and the same count of bytes read;
//   - records are never empty, at most 120 bytes, hold only sort-key bytes
//     and at most one space, and stand in ascending byte order;
//   - the index's totals agree with its lines: Toplam = Geçerli + Geçersiz,
//     the sub-entry and head lines counted are "Alt madde:" and "Madde
//     başı:", the locations listed are the valid records, the count lines and
//     the head-count file add up to the valid records, the heads of the
//     head-count file are those of the index; and the totals match a plain
//     recount over the sorted records;
//   - the problem file lists the invalid records and exists only with some;
//   - the three files are byte for byte what the writer's steps, followed one
//     by one, give for those records;
//   - both answers give the same totals, head counts and problem file, and the
//     same index once the count lines and empty lines are set aside;
//   - the final screen says "İşlem bitti.", and has the capacity line exactly
//     when a word of the input was not taken; the run returns 0;
//   - its concordance (--concordance) stands one to one with its forms and
//     their locations;
//   - the built-in alphabet written in a file (UTF-8 or Windows-1254) that
//     kavinta.ini names gives the same files and screen as the run without
//     one, for the input and for its UTF-8 twin;
//   - the alphabet with â, î and û as letters of their own beside a, i and u
//     ("a/â") reads the same records, which decoded and with plain vowels
//     for the circumflex ones are the built-in run's, and files that keep
//     what any alphabet's keep.
// The record list holds 100 records, so the capacity path is taken by
// inputs of a few hundred bytes.
// An input the programs take for UTF-8 is held to the rules through the
// Windows-1254 text they read it as (words/text_encoding.h, tested on its
// own); its files must then be the same files written in UTF-8, after a
// byte-order mark when the input had one, and the final screen says so.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/reference.h"
#include "index/kavinta23.h"
#include "index/writer.h"
#include "run/text_output.h"
#include "tests/harness.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

constexpr int32_t kCapacity = 100;

// The fixed texts of the files (Windows-1254).
constexpr std::string_view kAlphabetLine =
    "S\xFDra: a b c \xE7 d D e \xE9 f g \xF0 h \xFD i j k l m n \xF1 N o \xF6 p q r s \xFE t u "
    "\xFC v w x y z";
constexpr std::string_view kTotalWords = "Toplam kelime:";
constexpr std::string_view kValidWords =
    "Ge\xE7"
    "erli kelime:";
constexpr std::string_view kInvalidWords =
    "Ge\xE7"
    "ersiz kelime:";
constexpr std::string_view kSubEntries = "Alt madde:";
constexpr std::string_view kHeads = "Madde ba\xFE\xFD:";

struct Run {
  MemoryFileSystem fs;
  std::unique_ptr<ProgramRun> run;
};

/// A run on `input`, with `alphabet` in a file that kavinta.ini names when
/// it is not empty.
std::unique_ptr<Run> RunIndex(std::string_view input, char answer, std::string_view alphabet = {}) {
  auto run = std::make_unique<Run>();
  run->fs.files["x.txt"] = std::string(input);
  if (!alphabet.empty()) AddAlphabet(run->fs, alphabet);
  // Reads of varying size put line ends (and CR LF pairs) across blocks.
  run->fs.read_chunk = 1 + input.size() % 61;
  run->run = std::make_unique<ProgramRun>(kIndexProgram, run->fs, std::string("x\r") + answer + "q",
                                          kCapacity);
  return run;
}

/// A byte an encoded word or location of the index program may hold.
bool SortKeyByte(char c) {
  return c == '(' || c == ')' || c == '.' || c == '/' || (c >= '0' && c <= '9') || c == '@' ||
         (c >= 'a' && c <= 'z');
}

/// The word of a decoded record: the bytes before its first space (none
/// when it has no space).
std::string WordOf(const std::string& rec) {
  size_t sp = rec.find(' ');
  return sp == std::string::npos ? std::string() : rec.substr(0, sp);
}

bool Invalid(const std::string& word) {
  bool both = word.find('.') != std::string::npos && word.find('-') != std::string::npos;
  return both || (!word.empty() && (word[0] == '.' || word[0] == '-'));
}

struct Totals {
  int64_t total = 0, valid = 0, invalid = 0, sub_entries = 0, heads = 0;
  bool operator==(const Totals&) const = default;
};

/// The totals recounted from the sorted, decoded records: a record whose head
/// or suffix differs from the one before it opens a sub-entry line, one whose
/// head differs opens a head line.
Totals Recount(const std::vector<std::string>& records) {
  Totals t;
  std::string head, suffix;
  for (const std::string& rec : records) {
    ++t.total;
    std::string a = WordOf(rec), d;
    if (Invalid(a)) {
      ++t.invalid;
      continue;
    }
    ++t.valid;
    if (size_t dot = a.find('.'); dot != std::string::npos) {
      d = a.substr(dot + 1), a.resize(dot);
    } else if (size_t dash = a.find('-'); dash != std::string::npos) {
      d = a.substr(dash + 1), a.resize(dash + 1);
    }
    if (a != head) {
      ++t.heads, ++t.sub_entries;
    } else if (d != suffix) {
      ++t.sub_entries;
    }
    head = a, suffix = d;
  }
  return t;
}

struct RunSummary {
  Totals totals;
  std::vector<std::string> index_lines;  // without count lines and empty lines
  std::string counts_file, problem_file;
};

/// The decoded form of a record in `coding`.
std::string Decoded(std::string rec, const WordCoding& coding) {
  rec.resize(static_cast<size_t>(
      coding.Decode(reinterpret_cast<uint8_t*>(rec.data()), static_cast<int>(rec.size()))));
  return rec;
}

/// What the three files (as Windows-1254 text) must keep in any alphabet:
/// the header with `alphabet_line`, totals that agree with the lines and
/// with a recount over the sorted, decoded records, the heads and counts of
/// the head-count file, and the problem file.
RunSummary CheckIndexFiles(const std::map<std::string, std::string>& files, bool with_counts,
                           std::string_view alphabet_line,
                           const std::vector<std::string>& decoded) {
  const std::string index_name = "xDizin.txt", problem_name = "xSorun.txt";
  const int64_t n = static_cast<int64_t>(decoded.size());
  RunSummary out;

  // The index: header, body, five totals.
  auto found = files.find(index_name);
  FUZZ_CHECK(found != files.end());
  std::vector<std::string> lines = CrLfLines(found->second);
  FUZZ_CHECK(lines.size() >= 4 + 2 + 5);
  FUZZ_CHECK(lines[0] == "Dizin" && lines[1].empty() && lines[2] == alphabet_line &&
             lines[3].empty());
  const size_t totals_at = lines.size() - 5;
  Totals& t = out.totals;
  t.total = Total(lines[totals_at], kTotalWords);
  t.valid = Total(lines[totals_at + 1], kValidWords);
  t.invalid = Total(lines[totals_at + 2], kInvalidWords);
  t.sub_entries = Total(lines[totals_at + 3], kSubEntries);
  t.heads = Total(lines[totals_at + 4], kHeads);
  FUZZ_CHECK(t.total == n);
  FUZZ_CHECK(t.total == t.valid + t.invalid);
  FUZZ_CHECK(t == Recount(decoded));

  const std::vector<std::string> body(lines.begin() + 4, lines.begin() + totals_at);
  auto is_count = [](const std::string& l) { return StartsWith(l, "\t[="); };
  auto is_sub = [&](const std::string& l) { return StartsWith(l, "\t") && !is_count(l); };
  // The empty lines around the body, for each answer.
  if (with_counts) {
    FUZZ_CHECK(body.size() >= 3 && body[body.size() - 1].empty() && body[body.size() - 2].empty());
    FUZZ_CHECK(is_count(body[body.size() - 3]));
  } else {
    FUZZ_CHECK(body.size() >= 2 && body.back().empty());
    FUZZ_CHECK(body.front().empty() || StartsWith(body.front(), ", "));
  }
  int64_t sub_lines = 0, locations = 0, count_sum = 0;
  std::vector<std::string> heads;
  std::vector<int64_t> counts;
  for (size_t i = 0; i < body.size(); ++i) {
    const std::string& l = body[i];
    if (is_count(l)) {
      FUZZ_CHECK(with_counts && l.back() == ']');
      counts.push_back(PlainNumber(std::string_view(l).substr(3, l.size() - 4)));
      count_sum += counts.back();
      continue;
    }
    locations += static_cast<int64_t>(Occurrences(l, ", "));
    if (is_sub(l)) {
      ++sub_lines;
      ++locations;
    } else if (i + 1 < body.size() && is_sub(body[i + 1])) {
      // A head line: its sub-entry lines begin with its first byte and ".".
      heads.push_back(l);
      FUZZ_CHECK(StartsWith(body[i + 1], "\t" + l.substr(0, 1) + "."));
    }
    if (!l.empty()) out.index_lines.push_back(l);
  }
  FUZZ_CHECK(sub_lines == t.sub_entries);
  FUZZ_CHECK(static_cast<int64_t>(heads.size()) == t.heads);
  FUZZ_CHECK(locations == t.valid);
  if (with_counts) FUZZ_CHECK(count_sum == t.valid);

  // The head-count file: the heads of the index with their records. A valid
  // record without a space, first in the list, counts under an empty head
  // that has no head line.
  found = files.find("MBS.txt");
  FUZZ_CHECK(found != files.end());
  out.counts_file = found->second;
  std::vector<std::string> mbs = CrLfLines(found->second);
  int64_t mbs_sum = 0;
  std::vector<std::string> mbs_heads;
  for (const std::string& l : mbs) {
    mbs_sum += NumberAfterTab(l);
    mbs_heads.push_back(l.substr(0, l.rfind('\t')));
  }
  FUZZ_CHECK(mbs_sum == t.valid);
  if (t.valid == 0) {
    FUZZ_CHECK(mbs.size() == 1 && mbs[0] == "\t0");
  } else {
    std::vector<std::string> expected = heads;
    if (StartsWith(body.front(), ", ")) expected.insert(expected.begin(), "");
    FUZZ_CHECK(mbs_heads == expected);
  }
  if (with_counts) {
    FUZZ_CHECK(counts.size() == mbs.size());
    for (size_t i = 0; i < counts.size(); ++i) FUZZ_CHECK(counts[i] == NumberAfterTab(mbs[i]));
  }

  // The problem file: the invalid records as stored, then their number.
  found = files.find(problem_name);
  FUZZ_CHECK((found != files.end()) == (t.invalid > 0));
  if (t.invalid > 0) {
    out.problem_file = found->second;
    std::vector<std::string> problems = CrLfLines(found->second);
    FUZZ_CHECK(static_cast<int64_t>(problems.size()) == t.invalid + 2);
    for (int64_t i = 0; i < t.invalid; ++i) FUZZ_CHECK(Invalid(WordOf(problems[i])));
    FUZZ_CHECK(problems[problems.size() - 2].empty());
    FUZZ_CHECK(Total(problems.back(), kInvalidWords) == t.invalid);
  }
  FUZZ_CHECK(files.size() == (t.invalid > 0 ? 3u : 2u));
  return out;
}

RunSummary CheckRun(const Run& r, bool with_counts, std::string_view raw_input) {
  const RunState& s = *r.run->state;
  const MemoryConsole& con = r.run->console;
  const TextEncoding encoding = EncodingOf(raw_input);
  const std::map<std::string, std::string> files = OutputsAsWindows1254(r.fs.files, encoding);
  const std::string input = AsRead(raw_input);
  FUZZ_CHECK(r.run->status == 0);
  FUZZ_CHECK(!s.keys_ran_out);
  FUZZ_CHECK(s.failure.empty());
  FUZZ_CHECK(s.encoding == encoding);
  FUZZ_CHECK(s.bytes_read >= 0 && s.bytes_read <= static_cast<int64_t>(input.size()) + 1);

  const int32_t n = s.records.size();
  FUZZ_CHECK(n >= 0 && n <= kCapacity);
  FUZZ_CHECK(!s.records.refused() || n == kCapacity);
  reference::Reading ref = reference::ReadIndex(input, kCapacity);
  std::sort(ref.records.begin(), ref.records.end());
  const std::vector<std::string>& ref_sorted = ref.records;
  FUZZ_CHECK(static_cast<int32_t>(ref.records.size()) == n);
  FUZZ_CHECK(s.bytes_read == ref.bytes_read);
  FUZZ_CHECK(s.records.refused() == ref.dropped);
  std::vector<std::string> decoded;
  std::string previous;
  for (int32_t i = 1; i <= n; ++i) {
    std::string rec = s.records.ToString(i);
    FUZZ_CHECK(!rec.empty() && rec.size() <= 120);
    FUZZ_CHECK(rec[0] != ' ');
    FUZZ_CHECK(Occurrences(rec, " ") <= 1);
    for (char c : rec) FUZZ_CHECK(c == ' ' || SortKeyByte(c));
    FUZZ_CHECK(i == 1 || previous <= rec);  // char_traits<char> compares bytes unsigned
    FUZZ_CHECK(rec == ref.records[static_cast<size_t>(i - 1)]);
    previous = rec;
    rec.resize(static_cast<size_t>(
        Decode(reinterpret_cast<uint8_t*>(rec.data()), static_cast<int>(rec.size()), kCodes23)));
    decoded.push_back(rec);
  }

  const std::string index_name = "xDizin.txt", problem_name = "xSorun.txt";
  if (n == 0) {
    FUZZ_CHECK(s.outcome == Outcome::kNoRecords);
    FUZZ_CHECK(r.fs.files.size() == 1);  // the input alone
    FUZZ_CHECK(con.Text(12) == std::string(24, ' ') + "İşleme devam edilemiyor.");
    return {};
  }
  FUZZ_CHECK(s.outcome == Outcome::kGoOn);
  FUZZ_CHECK(con.Text(17) == std::string(24, ' ') + "İşlem bitti.");
  FUZZ_CHECK(con.Text(21) == std::string(24, ' ') + "Çıkmak için her hangi bir tuşa basınız.");
  FUZZ_CHECK(ScreenNotes(con) == ExpectedNotes(encoding, s.records.refused(), kCapacity,
                                               reference::LocationsNeedPadding(ref.records)));
  RunSummary out = CheckIndexFiles(files, with_counts, kAlphabetLine, decoded);
  const Totals& t = out.totals;
  FUZZ_CHECK(r.fs.files.size() == (t.invalid > 0 ? 4u : 3u));

  // And byte for byte what the writer's steps give, in the input's encoding.
  const reference::IndexFiles want = reference::WriteIndex(ref_sorted, with_counts);
  FUZZ_CHECK(r.fs.files.at(index_name) == InEncoding(want.index, encoding));
  FUZZ_CHECK(r.fs.files.at("MBS.txt") == InEncoding(want.counts, encoding));
  FUZZ_CHECK(want.invalid == t.invalid);
  if (t.invalid > 0) FUZZ_CHECK(r.fs.files.at(problem_name) == InEncoding(want.problems, encoding));
  return out;
}

/// The built-in alphabet read from `alphabet_file` through kavinta.ini
/// gives the run `plain` gave without it: the same files, byte for byte,
/// and the same screen.
void CheckBuiltInFromFile(const Run& plain, std::string_view input, char answer,
                          std::string_view alphabet_file) {
  std::unique_ptr<Run> r = RunIndex(input, answer, alphabet_file);
  const std::shared_ptr<const Alphabet>& alphabet = r->run->state->settings.alphabet;
  FUZZ_CHECK(alphabet != nullptr && alphabet->built_in());
  FUZZ_CHECK(r->run->status == plain.run->status);
  FUZZ_CHECK(WrittenFiles(r->fs.files) == WrittenFiles(plain.fs.files));
  FUZZ_CHECK(r->run->console.Dump() == plain.run->console.Dump());
}

/// A record of at most this many characters, decoded, is kept whole in any
/// alphabet whose marks are no longer than the stretches they follow: its
/// codes and marks take at most 5 + 2 bytes a character.
constexpr size_t kShortRecord = 15;

/// The run of the alphabet that lists â, î and û as letters of their own in
/// the places of a, i and u (kVariantAlphabetFile), against the built-in run
/// `plain` with the same answer, which folds them into a, i and u:
///   - it reads as many words and bytes, and its records keep their form;
///   - its records, decoded and with the circumflex vowels as plain ones,
///     are those of the built-in run: all of the short ones, and each of the
///     others that is kept whole;
///   - its files keep what the files of any alphabet keep, with this
///     alphabet's line, and the screen names the alphabet and has the notes
///     of the built-in run.
void CheckVariants(const Run& plain, std::string_view input, bool with_counts) {
  std::unique_ptr<Run> r = RunIndex(input, with_counts ? 'E' : 'h', kVariantAlphabetFile);
  const RunState& s = *r->run->state;
  const RunState& p = *plain.run->state;
  FUZZ_CHECK(s.settings.alphabet != nullptr && !s.settings.alphabet->built_in());
  FUZZ_CHECK(r->run->status == 0 && !s.keys_ran_out && s.failure.empty());
  FUZZ_CHECK(s.encoding == p.encoding && s.outcome == p.outcome);
  const int32_t n = s.records.size();
  FUZZ_CHECK(n == p.records.size());
  FUZZ_CHECK(s.bytes_read == p.bytes_read);
  FUZZ_CHECK(s.records.refused() == p.records.refused());

  const WordCoding& coding = s.settings.alphabet->coding(true);
  std::vector<std::string> decoded;
  std::multiset<std::string> short_records, plain_short_records;
  std::set<std::string> whole_records, plain_records;
  std::string previous;
  bool marks_cut = false;  // a record its marks made 120 bytes long, cut short
  for (int32_t i = 1; i <= n; ++i) {
    const std::string rec = s.records.ToString(i);
    marks_cut = marks_cut || (rec.size() == 120 && rec.find_first_of(":[") != std::string::npos);
    FUZZ_CHECK(!rec.empty() && rec.size() <= 120);
    FUZZ_CHECK(rec[0] != ' ');
    FUZZ_CHECK(Occurrences(rec, " ") <= 1);
    for (char c : rec) {
      FUZZ_CHECK(c == ' ' || c == kVariantMark || c == kVariantMarkBeforeDash ||
                 c == kUnspelledFiller || SortKeyByte(c));
    }
    FUZZ_CHECK(i == 1 || previous <= rec);
    previous = rec;
    decoded.push_back(Decoded(rec, coding));
    const std::string plain_letters = WithoutCircumflexes(decoded.back());
    if (plain_letters.size() <= kShortRecord) short_records.insert(plain_letters);
    const size_t space = rec.find(' ');
    if (space != std::string::npos && rec.size() < 120) whole_records.insert(plain_letters);
  }
  for (int32_t i = 1; i <= n; ++i) {
    std::string rec = p.records.ToString(i);
    rec.resize(static_cast<size_t>(
        Decode(reinterpret_cast<uint8_t*>(rec.data()), static_cast<int>(rec.size()), kCodes23)));
    if (rec.size() <= kShortRecord) plain_short_records.insert(rec);
    plain_records.insert(rec);
  }
  // The built-in alphabet shows a code a text spells as the code's letter
  // ("szzzz" as "ş"); an alphabet of the user's has codes no text spells.
  if (!SpellsCode(AsRead(input))) {
    FUZZ_CHECK(short_records == plain_short_records);
    for (const std::string& rec : whole_records) FUZZ_CHECK(plain_records.count(rec) == 1);
  }

  if (n == 0) {
    FUZZ_CHECK(WrittenFiles(r->fs.files).empty());
    return;
  }
  CheckIndexFiles(OutputsAsWindows1254(r->fs.files, s.encoding), with_counts, kVariantAlphabetLine,
                  decoded);
  FUZZ_CHECK(r->run->From25(13) == "Alfabe: " + std::string(kAlphabetFileName));
  // A location's marks are no numbers of it: the notes are the plain run's,
  // unless marks made a record cut short where the plain one is whole.
  if (!marks_cut) FUZZ_CHECK(ScreenNotes(r->run->console) == ScreenNotes(plain.run->console));
}

/// Read in two parts and written in two halves at once, the input gives
/// the records and the files of one thread; and so it does with each
/// location decoded where it is written.
void CheckInTwo(std::string_view input) {
  RecordList records(kCapacity);
  CheckReadingInTwo(kIndexProgram, input, records);
  if (records.size() == 0) return;
  records.Sort(1, records.size(), nullptr);
  for (bool with_counts : {false, true}) {
    WriteOptions options;
    options.with_counts = with_counts;
    // One writer; two halves; one writer that decodes each location where
    // it writes it instead of once beforehand.
    std::string files[3][3];
    for (int way = 0; way < 3; ++way) {
      GatheredOutput gathered[3];
      {
        TextOutput index(&gathered[0]), problems(&gathered[1]), counts(&gathered[2]);
        TextOutput* outputs[3] = {&index, &problems, &counts};
        NoProgress quiet;
        ScopedThreading threading(way == 1 ? 2 : 1, kSplitAll);
        WriteIndex(records, options, outputs, quiet, way != 2);
      }
      for (int k = 0; k < 3; ++k) files[way][k] = gathered[k].Text();
    }
    for (int k = 0; k < 3; ++k) {
      FUZZ_CHECK(files[1][k] == files[0][k]);
      FUZZ_CHECK(files[2][k] == files[0][k]);
    }
  }
}

}  // namespace
}  // namespace kavinta

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavinta;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The runs with an alphabet file go with one answer or the other, and the
  // built-in alphabet's file is in UTF-8 or in Windows-1254, as the size
  // of the input has it.
  const bool alphabets_with_counts = size % 2 == 0;
  const std::string_view built_in_file = kBuiltInAlphabetFiles[size / 2 % 2];
  std::unique_ptr<Run> with = RunIndex(input, 'E');
  RunSummary e = CheckRun(*with, true, input);
  if (alphabets_with_counts) {
    CheckBuiltInFromFile(*with, input, 'E', built_in_file);
    CheckVariants(*with, input, true);
  }
  // A Windows-1254 input with a letter outside ASCII, given in UTF-8 (with
  // and without the byte-order mark), gives the files of its Windows-1254
  // form in UTF-8; its UTF-8 form, too, gives the same files with the
  // built-in alphabet read from a file.
  CheckUtf8Twins(input, WrittenFiles(with->fs.files), [&](std::string_view twin) {
    std::unique_ptr<Run> twin_run = RunIndex(twin, 'E');
    if (EncodingOf(twin) == TextEncoding::kUtf8) {
      CheckBuiltInFromFile(*twin_run, twin, 'E', built_in_file);
    }
    return WrittenFiles(twin_run->fs.files);
  });
  with.reset();
  std::unique_ptr<Run> without = RunIndex(input, 'h');
  RunSummary h = CheckRun(*without, false, input);
  if (!alphabets_with_counts) {
    CheckBuiltInFromFile(*without, input, 'h', built_in_file);
    CheckVariants(*without, input, false);
  }
  FUZZ_CHECK(e.totals == h.totals);
  FUZZ_CHECK(e.counts_file == h.counts_file);
  FUZZ_CHECK(e.problem_file == h.problem_file);
  FUZZ_CHECK(e.index_lines == h.index_lines);
  CheckInTwo(input);
  CheckConcordance(kIndexProgram, input, kCapacity);
  return 0;
}
