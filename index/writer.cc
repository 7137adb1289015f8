#include "index/writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "os/large_memory.h"
#include "words/byte_string.h"
#include "words/record_list.h"
#include "words/sort_key.h"
#include "words/value_table.h"

namespace kavinta {
namespace {

// The fixed texts of the files, Windows-1254.
constexpr std::string_view kAlphabet =
    "S\xFDra: a b c \xE7 d D e \xE9 f g \xF0 h \xFD i j k l m n \xF1 N o \xF6 p q r s \xFE t u "
    "\xFC v w x y z";
static_assert(kAlphabet.size() == 77);
constexpr std::string_view kTotalWords = "Toplam kelime:\t";
constexpr std::string_view kValidWords =
    "Ge\xE7"
    "erli kelime:\t";
constexpr std::string_view kInvalidWords =
    "Ge\xE7"
    "ersiz kelime:\t";
constexpr std::string_view kSubEntries = "Alt madde:\t";
constexpr std::string_view kHeads = "Madde ba\xFE\xFD:\t";

/// Every code of the index program holds a "y" or a "z".
bool MayHoldCode(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (p[i] == 'y' || p[i] == 'z') return true;
  }
  return false;
}

/// The rest parts of a sorted list, each decoded once, by rest id: whether
/// it begins with the space (the record splits there into word and
/// location), and its location as SameWord takes it. Kept for lists of a
/// moderate number of locations only, as it takes memory for each.
class Locations {
 public:
  static constexpr int32_t kMost = 1 << 20;

  /// `wanted` false: none are kept.
  Locations(const RecordList& sorted, bool wanted) {
    const int32_t count = sorted.rest_count();
    if (!wanted || count > kMost) return;
    // Room for both forms of each location: decoding only shortens.
    size_t room = 0;
    for (int32_t id = 0; id < count; ++id) {
      room += 2 * static_cast<size_t>(sorted.Rest(static_cast<uint32_t>(id)).size) + 2;
    }
    if (!entries_.Reserve(ReservedSize(static_cast<size_t>(count) * sizeof(Entry))) ||
        !bytes_.Reserve(ReservedSize(room + 16))) {
      return;
    }
    size_t at = 0;
    for (int32_t id = 0; id < count; ++id) {
      const RecordList::Bytes rest = sorted.Rest(static_cast<uint32_t>(id));
      if (rest.size == 0 || rest.data[0] != ' ') continue;  // its entry stays zero
      ByteString whole;
      whole.assign(rest.data + 1, rest.size - 1);
      if (MayHoldCode(whole.data(), whole.size())) {
        whole.set_size(Decode(whole.data(), whole.size(), kCodes23));
      }
      // The location's leading zeros go, but not its last byte.
      int zeros = 0;
      while (whole.size() - zeros > 1 && whole[zeros] == '0') ++zeros;
      Entry& e = entry(static_cast<uint32_t>(id));
      e.at = static_cast<uint32_t>(at);
      e.at_space = true;
      uint8_t* out = bytes_.get() + at;
      out[0] = ',';
      out[1] = ' ';
      std::memcpy(out + 2, whole.data() + zeros, static_cast<size_t>(whole.size() - zeros));
      e.listed = static_cast<uint8_t>(2 + whole.size() - zeros);
      std::memcpy(out + e.listed, whole.data(), static_cast<size_t>(whole.size()));
      e.whole = static_cast<uint8_t>(whole.size());
      at += e.listed + e.whole;
    }
    kept_ = true;
  }

  /// Without the memory for them, the locations are not kept.
  bool kept() const { return kept_; }
  // Inlined always: a call of a function that only prefetches counts as a
  // call without effect.
  [[gnu::always_inline]] void PrefetchEntry(uint32_t id) const { __builtin_prefetch(&entry(id)); }
  [[gnu::always_inline]] void PrefetchBytes(uint32_t id) const {
    __builtin_prefetch(bytes_.get() + entry(id).at);
  }
  bool at_space(uint32_t id) const { return entry(id).at_space; }
  /// 16 bytes from its first may be read.
  std::string_view listed(uint32_t id) const {
    const Entry& e = entry(id);
    return {reinterpret_cast<const char*>(bytes_.get()) + e.at, e.listed};
  }
  std::string_view whole(uint32_t id) const {
    const Entry& e = entry(id);
    return {reinterpret_cast<const char*>(bytes_.get()) + e.at + e.listed, e.whole};
  }

 private:
  struct Entry {
    uint32_t at;  // in bytes_: the listed form, then the whole one
    uint8_t listed;
    uint8_t whole;
    bool at_space;
  };
  Entry& entry(uint32_t id) const { return reinterpret_cast<Entry*>(entries_.get())[id]; }

  LargeBlock entries_;  // zero-filled: no location
  LargeBlock bytes_;
  bool kept_ = false;
};

/// The writer's state over one pass, and the handling of one record.
class IndexWriter {
 public:
  IndexWriter(TextOutput& index, TextOutput& problems, TextOutput& head_counts, bool with_counts)
      : index_(index), problems_(problems), head_counts_(head_counts), with_counts_(with_counts) {}

  void Header() {
    index_.Put("Dizin");
    index_.LineEnd();
    index_.LineEnd();
    index_.Put(kAlphabet);
    index_.LineEnd();
    index_.LineEnd();
  }

  /// One record as stored (encoded); it is decoded in its buffer.
  void Record(uint8_t* rec, int n);
  /// One record of the encoded word word[0..w), a space and a location,
  /// given decoded as SameWord takes it.
  void Record(const uint8_t* word, int w, std::string_view listed, std::string_view whole);
  /// One record whose encoded word is the word of the record before, which
  /// had a space too: only its location `loc` (encoded, after the space) is
  /// new. `loc_id` is equal for equal locations, or kUnknownLocation.
  void SameWord(const uint8_t* loc, int loc_len, uint32_t loc_id);
  /// The same with the location decoded already: as the index lists it
  /// after a word (", " and the location without its leading zeros, with
  /// 16 bytes readable from its first, as Locations keeps it) and whole, as
  /// the problem file lists it.
  void SameWord(std::string_view listed, std::string_view whole) {
    if (!word_valid_) {
      ++invalid_;
      problems_.Put(invalid_word_.data(), invalid_word_.size());
      problems_.Put(' ');
      problems_.Put(whole);
      problems_.LineEnd();
      return;
    }
    PutListed(listed);
    ++records_of_head_;
  }
  /// SameWord for the records from i on (up to `last`) while they have the
  /// word `word` and a location after a space; `ids` are the list's
  /// (RecordList::WideIds). Returns the first record it did not take.
  int32_t SameWordRun(const uint64_t* ids, int32_t i, int32_t last, uint32_t word,
                      const Locations& locations, PhaseProgress& progress, int32_t n) {
    // A valid word's run, the bulk of the index, only adds locations to
    // the open line: the count is kept here until the run ends.
    int32_t count = 0;
    for (; i <= last; ++i) {
      const uint64_t key = ids[i - 1];
      const uint32_t rest = static_cast<uint32_t>(key);
      if (key >> 32 != word || !locations.at_space(rest)) break;
      progress.Step(i, n);
      if (!word_valid_) {
        SameWord(locations.listed(rest), locations.whole(rest));
        continue;
      }
      PutListed(locations.listed(rest));
      ++count;
    }
    records_of_head_ += count;
    return i;
  }
  static constexpr uint32_t kUnknownLocation = UINT32_MAX;

  /// The closing lines of the three files, for `total` records in all.
  void Finish(int32_t total);

  /// Ends the current head as the next head's beginning would, but for the
  /// line end before that head: a writer that goes on from there with the
  /// next head writes it.
  void EndBeforeNextHead() {
    if (records_of_head_ == 0) return;
    HeadCount();
    if (with_counts_) {
      index_.LineEnd();
      CountLine(records_of_head_);
    }
  }
  /// Adds the totals of a writer that wrote the records before this one's.
  void AddTotals(const IndexWriter& before) {
    invalid_ += before.invalid_;
    sub_entry_lines_ += before.sub_entry_lines_;
    head_lines_ += before.head_lines_;
  }

  /// Whether a decoded record is valid, and its head: what Decoded finds.
  static bool HeadOf(const uint8_t* rec, int n, ByteString& head);

  int32_t invalid() const { return invalid_; }
  int32_t heads() const { return head_lines_; }

 private:
  /// A location as listed after a word; a short one (the most) in one
  /// fixed copy (Locations keeps room past its last).
  void PutListed(std::string_view listed) {
    if (listed.size() <= 16) {
      index_.PutShort(listed.data(), listed.size());
    } else {
      index_.Put(listed);
    }
  }
  void CountLine(int32_t count) {
    index_.Put("\t[=");
    index_.Number(count);
    index_.Put(']');
    index_.LineEnd();
  }
  void HeadCount() {
    head_counts_.Put(head_.data(), head_.size());
    head_counts_.Put('\t');
    head_counts_.Number(records_of_head_);
    head_counts_.LineEnd();
  }
  /// A decoded record, step by step.
  void Decoded(const uint8_t* rec, int n);

  /// Begins a sub-entry line and leaves it open for further locations.
  void BeginSubEntry(const uint8_t* head, int head_len, char mark, const uint8_t* suffix,
                     int suffix_len, const uint8_t* loc, int loc_len) {
    index_.Put('\t');
    if (head_len > 0) index_.Put(static_cast<char>(head[0]));
    index_.Put('.');
    if (mark != 0) index_.Put(mark);
    index_.Put(suffix, suffix_len);
    index_.Put(' ');
    index_.Put(loc, loc_len);
  }

  TextOutput& index_;
  TextOutput& problems_;
  TextOutput& head_counts_;
  const bool with_counts_;
  // The current head; its count goes to the head-count file when the next
  // head begins (and at the end).
  ByteString head_;
  ByteString suffix_;  // the suffix of the open sub-entry line
  int32_t records_of_head_ = 0;
  int32_t invalid_ = 0;  // records of the problem file
  int32_t sub_entry_lines_ = 0;
  int32_t head_lines_ = 0;

  // The encoded word of the record before (when it had a space), whether it
  // was valid, and its decoded form when it was not.
  ByteString word_;
  bool word_known_ = false;
  bool word_valid_ = false;
  ByteString invalid_word_;

  // The last location SameWord decoded, and its id.
  ByteString location_;
  uint32_t location_id_ = kUnknownLocation;
};

bool Equal(const uint8_t* p, int n, const ByteString& s) {
  return n == s.size() && std::memcmp(p, s.data(), static_cast<size_t>(n)) == 0;
}

void IndexWriter::SameWord(const uint8_t* loc, int loc_len, uint32_t loc_id) {
  // Equal encoded words decode to the same head and suffix, which the record
  // before left as the current head and suffix (or which were invalid): only
  // the location is new, and it is decoded once for a stretch of records
  // that share it.
  if (loc_id == kUnknownLocation || loc_id != location_id_) {
    location_.assign(loc, loc_len);
    if (MayHoldCode(loc, loc_len)) {
      location_.set_size(Decode(location_.data(), location_.size(), kCodes23));
    }
    location_id_ = loc_id;
  }
  const uint8_t* c = location_.data();
  int c_len = location_.size();
  if (!word_valid_) {
    ++invalid_;
    problems_.Put(invalid_word_.data(), invalid_word_.size());
    problems_.Put(' ');
    problems_.Put(c, c_len);
    problems_.LineEnd();
    return;
  }
  while (c_len > 1 && *c == '0') ++c, --c_len;
  index_.Put(", ");
  index_.Put(c, c_len);
  ++records_of_head_;
}

void IndexWriter::Record(uint8_t* rec, int n) {
  uint8_t* const end = rec + n;
  uint8_t* const space = std::find(rec, end, ' ');
  const int w = static_cast<int>(space - rec);
  if (space != end && word_known_ && Equal(rec, w, word_)) {
    // The word of the record before, as the sort brings most records.
    SameWord(space + 1, static_cast<int>(end - space - 1), kUnknownLocation);
    return;
  }
  word_known_ = space != end;
  if (word_known_) word_.assign(rec, w);
  if (MayHoldCode(rec, n)) n = Decode(rec, n, kCodes23);
  Decoded(rec, n);
}

void IndexWriter::Record(const uint8_t* word, int w, std::string_view listed,
                         std::string_view whole) {
  if (word_known_ && Equal(word, w, word_)) {
    SameWord(listed, whole);
    return;
  }
  word_known_ = true;
  word_.assign(word, w);
  // No code holds a space, so the word decoded, the space and the location
  // decoded are the record decoded.
  ByteString decoded;
  decoded.assign(word, w);
  if (MayHoldCode(word, w)) decoded.set_size(Decode(decoded.data(), decoded.size(), kCodes23));
  decoded.push_back(' ');
  decoded.append(whole);
  Decoded(decoded.data(), decoded.size());
}

void IndexWriter::Decoded(const uint8_t* rec, int n) {
  // Word A and location C, split at the first space. Without a space the
  // word is empty and the whole record is the location.
  const uint8_t* const end = rec + n;
  const uint8_t* const space = std::find(rec, end, ' ');
  const uint8_t* const a = rec;
  const uint8_t* word_end = space == end ? rec : space;
  const uint8_t* c = space == end ? rec : space + 1;
  // The location's leading zeros go, but not its last byte.
  while (end - c > 1 && *c == '0') ++c;
  const int c_len = static_cast<int>(end - c);

  const uint8_t* const dot = std::find(a, word_end, '.');
  const uint8_t* const dash = std::find(a, word_end, '-');
  const bool has_dot = dot != word_end, has_dash = dash != word_end;
  if ((has_dot && has_dash) || (a != word_end && (*a == '.' || *a == '-'))) {
    // Invalid: listed as stored, leading zeros and all.
    word_valid_ = false;
    invalid_word_.assign(a, static_cast<int>(word_end - a));
    ++invalid_;
    problems_.Put(rec, n);
    problems_.LineEnd();
    return;
  }

  word_valid_ = true;

  // Head and suffix: the "." belongs to neither part, the "-" stays with the
  // head. Further signs stay in the suffix.
  const uint8_t* d = word_end;
  const uint8_t* const d_end = word_end;
  if (has_dot) {
    d = dot + 1;
    word_end = dot;
  } else if (has_dash) {
    d = dash + 1;
    word_end = dash + 1;
  }
  const int a_len = static_cast<int>(word_end - a);
  const int d_len = static_cast<int>(d_end - d);
  const char mark = d_len == 0 ? 0 : has_dot ? '+' : '-';

  const bool same_head = Equal(a, a_len, head_);
  if (same_head && Equal(d, d_len, suffix_)) {
    // Same head, same suffix: one more location on the open line.
    index_.Put(", ");
    index_.Put(c, c_len);
    ++records_of_head_;
    return;
  }
  if (same_head) {
    index_.LineEnd();
    BeginSubEntry(a, a_len, mark, d, d_len, c, c_len);
    suffix_.assign(d, d_len);
    ++sub_entry_lines_;
    ++records_of_head_;
    return;
  }
  // A new head.
  if (records_of_head_ > 0) HeadCount();
  if (with_counts_) {
    if (records_of_head_ > 0) {
      index_.LineEnd();
      CountLine(records_of_head_);
    }
  } else {
    index_.LineEnd();
  }
  index_.Put(a, a_len);
  index_.LineEnd();
  BeginSubEntry(a, a_len, mark, d, d_len, c, c_len);
  records_of_head_ = 1;
  head_.assign(a, a_len);
  suffix_.assign(d, d_len);
  ++sub_entry_lines_;
  ++head_lines_;
}

bool IndexWriter::HeadOf(const uint8_t* rec, int n, ByteString& head) {
  const uint8_t* const end = rec + n;
  const uint8_t* const space = std::find(rec, end, ' ');
  const uint8_t* word_end = space == end ? rec : space;
  const uint8_t* const dot = std::find(rec, word_end, '.');
  const uint8_t* const dash = std::find(rec, word_end, '-');
  const bool has_dot = dot != word_end, has_dash = dash != word_end;
  if ((has_dot && has_dash) || (rec != word_end && (*rec == '.' || *rec == '-'))) return false;
  if (has_dot) {
    word_end = dot;
  } else if (has_dash) {
    word_end = dash + 1;
  }
  head.assign(rec, static_cast<int>(word_end - rec));
  return true;
}

void IndexWriter::Finish(int32_t total) {
  if (with_counts_) {
    index_.LineEnd();
    CountLine(records_of_head_);
  }
  index_.LineEnd();
  index_.LineEnd();
  const std::pair<std::string_view, int32_t> totals[] = {
      {kTotalWords, total},      {kValidWords, total - invalid_},
      {kInvalidWords, invalid_}, {kSubEntries, sub_entry_lines_},
      {kHeads, head_lines_},
  };
  for (const auto& [label, number] : totals) {
    index_.Put(label);
    index_.Number(number);
    index_.LineEnd();
  }
  problems_.LineEnd();
  problems_.Put(kInvalidWords);
  problems_.Number(invalid_);
  problems_.LineEnd();
  // The last head's count, also when there is none (an empty head and 0).
  HeadCount();
}

/// Records first..last of the sorted list through the writer. The list
/// keeps each record as its word part (the bytes before its first byte at
/// or below the space) and its rest, with ids that are equal for equal
/// parts. A record whose rest begins with the space splits there into the
/// word and location of the index. The sort brings a word's records
/// together, so most records have the word of the record before and only
/// their location needs looking at; the others go through the record's
/// bytes.
void WriteRecords(const RecordList& sorted, int32_t first, int32_t last, IndexWriter& writer,
                  const Locations& locations, PhaseProgress& progress) {
  const int32_t n = sorted.size();
  constexpr uint32_t kNoWord = UINT32_MAX;  // word ids never reach it
  uint32_t known_word = kNoWord;            // the word id of the record before, with a space
  ByteString record;
  const uint64_t* const ids = sorted.WideIds();
  constexpr int32_t kAhead = 8;  // records fetched ahead of the one at hand
  for (int32_t i = first; i <= last; ++i) {
    progress.Step(i, n);
    const uint32_t word = sorted.WordId(i);
    const uint32_t rest_id = sorted.RestId(i);
    if (locations.kept()) {
      if (ids != nullptr && word == known_word && locations.at_space(rest_id)) {
        i = writer.SameWordRun(ids, i, last, word, locations, progress, n) - 1;
        continue;
      }
      // A new word. Where words seldom repeat, most records are: the words
      // and locations of the records ahead are fetched, as they lie
      // anywhere in memory, the locations' entries first.
      if (i + kAhead <= n) {
        sorted.PrefetchWord(i + kAhead);
        locations.PrefetchBytes(sorted.RestId(i + kAhead));
      }
      if (i + 2 * kAhead <= n) locations.PrefetchEntry(sorted.RestId(i + 2 * kAhead));
    } else {
      if (i + kAhead <= n) sorted.Prefetch(i + kAhead);
      const RecordList::Bytes rest = sorted.RestPart(i);
      if (word == known_word && rest.size > 0 && rest.data[0] == ' ') {
        writer.SameWord(rest.data + 1, rest.size - 1, rest_id);
        continue;
      }
    }
    if (locations.kept() && locations.at_space(rest_id)) {
      // The location is decoded already, and its encoded bytes are not read.
      const RecordList::Bytes word_part = sorted.WordPart(i);
      writer.Record(word_part.data, word_part.size, locations.listed(rest_id),
                    locations.whole(rest_id));
      known_word = word;
      continue;
    }
    const RecordList::Bytes rest = sorted.RestPart(i);
    const bool at_space = rest.size > 0 && rest.data[0] == ' ';
    sorted.Get(i, record);
    writer.Record(record.data(), record.size());
    known_word = at_space ? word : kNoWord;
  }
}

/// Whether record i is valid, and its head, as the writer finds them.
bool HeadOfRecord(const RecordList& sorted, int32_t i, ByteString& head) {
  ByteString record;
  sorted.Get(i, record);
  int n = record.size();
  if (MayHoldCode(record.data(), n)) n = Decode(record.data(), n, kCodes23);
  return IndexWriter::HeadOf(record.data(), n, head);
}

/// A record near the middle at which the writer begins a new head, so that
/// a writer starting afresh there writes what one writer going on would;
/// 0 when none is near.
int32_t SecondHalfStart(const RecordList& sorted) {
  constexpr int32_t kLook = 1 << 16;
  const int32_t middle = sorted.size() / 2;
  // The head the writer holds at the middle: the last valid record's.
  ByteString held;
  int32_t i = middle - 1;
  while (i >= 1 && middle - i < kLook && !HeadOfRecord(sorted, i, held)) --i;
  if (i < 1 || middle - i >= kLook) return 0;
  ByteString head;
  for (i = middle; i <= sorted.size() && i - middle < kLook; ++i) {
    if (!HeadOfRecord(sorted, i, head)) continue;
    if (head.size() > 0 && !(head == held) && sorted.WordId(i) != sorted.WordId(i - 1)) return i;
    held = head;
  }
  return 0;
}

}  // namespace

WriteResult WriteIndex(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress) {
  return WriteIndex(sorted, options, files, progress, kWriteInTwoFrom);
}

WriteResult WriteIndex(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress,
                       int32_t two_from, bool decode_locations_first) {
  auto writer = std::make_unique<IndexWriter>(*files[kIndexFile], *files[kProblemFile],
                                              *files[kHeadCountFile], options.with_counts);
  writer->Header();
  const int32_t n = sorted.size();
  const auto locations = std::make_unique<Locations>(sorted, decode_locations_first);
  const int32_t second_from =
      n >= two_from && std::thread::hardware_concurrency() >= 2 ? SecondHalfStart(sorted) : 0;

  // The second half, on a thread of its own, into files in memory.
  GatheredOutput gathered[3];
  std::unique_ptr<TextOutput> second_files[3];
  std::unique_ptr<IndexWriter> second;
  std::thread thread;
  if (second_from > 1) {
    for (int k = 0; k < 3; ++k) second_files[k] = std::make_unique<TextOutput>(&gathered[k]);
    second = std::make_unique<IndexWriter>(*second_files[kIndexFile], *second_files[kProblemFile],
                                           *second_files[kHeadCountFile], options.with_counts);
    try {
      thread = std::thread([&] {
        NoProgress quiet;
        WriteRecords(sorted, second_from, n, *second, *locations, quiet);
      });
    } catch (const std::system_error&) {
      second.reset();
    }
  }
  if (!second) {
    WriteRecords(sorted, 1, n, *writer, *locations, progress);
    writer->Finish(n);
  } else {
    WriteRecords(sorted, 1, second_from - 1, *writer, *locations, progress);
    thread.join();
    for (int k = 0; k < 3; ++k) second_files[k]->Flush();
    if (gathered[0].failed() || gathered[1].failed() || gathered[2].failed()) {
      // No memory for the second half: the first writer goes on with it.
      WriteRecords(sorted, second_from, n, *writer, *locations, progress);
      writer->Finish(n);
      second.reset();
    }
  }
  if (second) {
    writer->EndBeforeNextHead();
    second->AddTotals(*writer);
    second->Finish(n);
    for (int k = 0; k < 3; ++k) {
      second_files[k]->Flush();
      gathered[k].MoveTo(*files[k]);
    }
    // The bar goes on from where the first half left it.
    progress.StepThrough(second_from, n, n);
    writer = std::move(second);
  }

  WriteResult result;
  result.keep[kProblemFile] = writer->invalid() > 0;
  result.heads = writer->heads();
  return result;
}

}  // namespace kavinta
