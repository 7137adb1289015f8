#include "run/occurrences.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "index/layout.h"
#include "index/locations.h"
#include "run/input_encoding.h"
#include "run/reading_loop.h"
#include "words/byte_string.h"

namespace kavinta {
namespace {

/// Room for `count` more T in a block of `used` of them, grown by halves.
template <typename T>
bool Room(LargeBlock& block, size_t used, size_t count) {
  const size_t want = (used + count) * sizeof(T);
  if (block.size() >= want) return true;
  return block.Resize(std::max(want, std::max<size_t>(block.size() + block.size() / 2, 1 << 16)));
}

/// A progress that is not shown: the second reading happens while the bar
/// stands full.
class Unshown : public PhaseProgress {
 private:
  int64_t Show(int64_t, int64_t) override { return std::numeric_limits<int64_t>::max(); }
};

const char kNoMemory[] = "bellek yetmedi";

/// The last "\n" of p[0..n), or null (memrchr, which not every C library
/// has).
const void* LastNewline(const char* p, size_t n) {
  while (n > 0) {
    if (p[--n] == '\n') return p + n;
  }
  return nullptr;
}

}  // namespace

/// Hands the program's sink one token at a time, with the separator that
/// ends it, and notes where each token that became a record began; keeps
/// the text.
class OccurrenceSink : public LineSink {
 public:
  OccurrenceSink(TextOccurrences& to, LineSink& inner, const uint8_t* classes)
      : to_(to), inner_(inner), classes_(classes), made_(inner.records_made()) {
    token_ = to_.text_size_;
  }

  void Take(const uint8_t* bytes, size_t n) override {
    if (failed_) return;
    if (to_.text_size_ + n > std::numeric_limits<uint32_t>::max() ||
        !Room<uint8_t>(to_.text_, to_.text_size_, n)) {
      failed_ = true;
      return;
    }
    uint8_t* kept = to_.text_.get() + to_.text_size_;
    size_t from = 0;
    for (size_t k = 0; k < n; ++k) {
      // A separator is kept as a space: the walk finds a word's end there.
      const uint8_t b = bytes[k];
      const bool separator = classes_[b] == ' ';
      kept[k] = separator ? ' ' : b;
      if (!separator) continue;
      inner_.Take(bytes + from, k + 1 - from);
      from = k + 1;
      TokenEnded(to_.text_size_ + k);
    }
    if (from < n) inner_.Take(bytes + from, n - from);
    to_.text_size_ += n;
  }

  void LineEnd() override {
    if (failed_) return;
    inner_.LineEnd();
    TokenEnded(to_.text_size_);
    if (!to_.EndLine()) failed_ = true;
    token_ = to_.text_size_;  // the next line's first byte
  }

  int64_t records_made() const override { return inner_.records_made(); }
  bool failed() const { return failed_; }

 private:
  /// The token that began at token_ ended before `end`: a record, if the
  /// sink made one of it.
  void TokenEnded(size_t end) {
    const int64_t made = inner_.records_made();
    if (made != made_) {
      made_ = made;
      if (!Room<uint32_t>(to_.starts_, to_.start_count_, 1)) {
        failed_ = true;
        return;
      }
      reinterpret_cast<uint32_t*>(to_.starts_.get())[to_.start_count_++] =
          static_cast<uint32_t>(token_);
    }
    token_ = end + 1;
  }

  TextOccurrences& to_;
  LineSink& inner_;
  const uint8_t* classes_;
  int64_t made_;
  size_t token_;  // where the token being read began
  bool failed_ = false;
};

TextOccurrences::TextOccurrences(const Program& program, const RunSettings& settings,
                                 const WriteOptions& options)
    : program_(program), settings_(settings), options_(options), list_(1) {}

TextOccurrences::~TextOccurrences() = default;

bool TextOccurrences::EndLine() {
  if (text_size_ + 1 > std::numeric_limits<uint32_t>::max() ||
      !Room<uint8_t>(text_, text_size_, 1)) {
    return false;
  }
  text_.get()[text_size_++] = '\n';
  line_starts_.push_back(static_cast<uint32_t>(text_size_));
  return true;
}

const CharacterBytes& TextOccurrences::characters() const {
  return options_.alphabet_in_use().characters();
}

bool TextOccurrences::ReadText(std::unique_ptr<InputFile> input, RecordList& list, uint8_t volume,
                               std::string& error) {
  const Alphabet& alphabet = options_.alphabet_in_use();
  Unshown quiet;
  DecodedInput decoded = DecodeInput(std::move(input), quiet, &alphabet.characters());
  if (decoded.read_error || decoded.input == nullptr) {
    error = "metin ikinci kez okunamadı";
    return false;
  }
  const bool utf8 = IsUtf8(decoded.encoding);
  WordReading reading = ReadingOf(program_, alphabet, utf8, settings_.locations_by_number);
  reading.volume = program_.has_locations ? volume : 0;
  std::unique_ptr<LineSink> inner = program_.make_line_sink(list, reading);
  const size_t first_start = start_count_;
  bool read = false;
  bool failed = false;
  int64_t bytes_read = 0;
  if (with_lines_) {
    OccurrenceSink sink(*this, *inner, reading.coding->classes[utf8 ? 1 : 0]);
    read = ReadLines(decoded.input.get(), sink, list, decoded.input->Size(), bytes_read, quiet);
    failed = sink.failed();
  } else {
    read = ReadLines(decoded.input.get(), *inner, list, decoded.input->Size(), bytes_read, quiet);
  }
  inner.reset();  // its last records join the list
  if (with_lines_ && !failed && text_size_ > line_starts_.back()) failed = !EndLine();
  if (!read) {
    error = "metin ikinci kez okunamadı";
    return false;
  }
  if (failed || list.out_of_memory()) {
    error = kNoMemory;
    return false;
  }
  // Records a full list refused were noted all the same: they are the last.
  start_count_ = first_start + static_cast<size_t>(list.size());
  return true;
}

std::unique_ptr<TextOccurrences> TextOccurrences::Read(
    const Program& program, std::vector<std::unique_ptr<InputFile>> inputs, bool edition,
    int32_t capacity, const RunSettings& settings, const WriteOptions& options, bool with_lines,
    std::string& error) {
  std::unique_ptr<TextOccurrences> to(new TextOccurrences(program, settings, options));
  to->with_lines_ = with_lines;
  to->line_starts_.push_back(0);
  if (!edition) {
    to->list_ = RecordList(capacity);
    to->volume_lines_.push_back(0);
    if (!to->ReadText(std::move(inputs[0]), to->list_, 0, error)) return nullptr;
  } else {
    to->list_ = RecordList(10 * capacity);
    for (size_t v = 0; v < inputs.size(); ++v) {
      to->volume_lines_.push_back(static_cast<uint32_t>(to->line_starts_.size() - 1));
      RecordList volume(capacity);
      if (!to->ReadText(std::move(inputs[v]), volume, static_cast<uint8_t>(v + 1), error)) {
        return nullptr;
      }
      // The run stopped where its list could take no more: so does this.
      if (to->list_.size() + volume.size() > to->list_.capacity()) {
        to->start_count_ -= static_cast<size_t>(volume.size());
        break;
      }
      if (!to->list_.AppendList(volume, false)) {
        error = kNoMemory;
        return nullptr;
      }
    }
  }
  if (!with_lines) {
    to->list_.OrderIds();  // equal words of two volumes have equal ids
    return to;
  }
  if (!to->Order(error)) return nullptr;
  return to;
}

bool TextOccurrences::Order(std::string& error) {
  list_.OrderIds();
  const int32_t n = list_.size();
  if (!order_.Reserve(static_cast<size_t>(n) * sizeof(uint32_t) + 1, Pages::kSmall)) {
    error = kNoMemory;
    return false;
  }
  uint32_t* order = reinterpret_cast<uint32_t*>(order_.get());
  // By word, by counting; within a word, by location and then place in the
  // text, which a stable sort of its records (in the text's order) gives.
  std::vector<uint32_t> first(static_cast<size_t>(list_.word_count()) + 1, 0);
  for (int32_t i = 1; i <= n; ++i) ++first[list_.WordId(i) + 1];
  for (size_t w = 1; w < first.size(); ++w) first[w] += first[w - 1];
  std::vector<uint32_t> next(first.begin(), first.end() - 1);
  for (int32_t i = 1; i <= n; ++i) order[next[list_.WordId(i)]++] = static_cast<uint32_t>(i);
  if (list_.WideIds() != nullptr) {
    for (size_t w = 0; w + 1 < first.size(); ++w) {
      if (first[w + 1] - first[w] < 2) continue;
      std::stable_sort(order + first[w], order + first[w + 1], [this](uint32_t a, uint32_t b) {
        return list_.RestId(static_cast<int32_t>(a)) < list_.RestId(static_cast<int32_t>(b));
      });
    }
  }
  // The widest location.
  if (program_.has_locations) {
    LocationDecoder decoder({&options_.alphabet_in_use().coding(true), options_.locations_by_number,
                             options_.volume_signs});
    for (int32_t id = 0; id < list_.rest_count(); ++id) {
      const RecordList::Bytes rest = list_.Rest(static_cast<uint32_t>(id));
      if (rest.size == 0 || rest.data[0] != ' ') continue;
      const Location location = decoder.Decode(rest.data + 1, rest.size - 1);
      location_width_ = std::max(location_width_, static_cast<int>(location.listed.size()) - 2);
    }
  } else {
    const size_t lines = line_starts_.size() - 1;
    location_width_ = static_cast<int>(std::to_string(lines).size());
    if (options_.volume_signs != nullptr) {
      for (const std::string& sign : *options_.volume_signs) {
        location_width_ = std::max(
            location_width_, static_cast<int>(sign.size() + 1 + std::to_string(lines).size()));
      }
    }
  }
  return true;
}

std::vector<bool> TextOccurrences::StoppedWords() const {
  std::vector<bool> stopped(static_cast<size_t>(list_.word_count()), false);
  if (options_.stop_list == nullptr) return stopped;
  const WordCoding& coding = options_.alphabet_in_use().coding(program_.has_locations);
  ByteString room;
  for (int32_t id = 0; id < list_.word_count(); ++id) {
    const RecordList::Bytes word = list_.Word(static_cast<uint32_t>(id));
    room.assign(word.data, word.size);
    room.set_size(coding.Decode(room.data(), room.size()));
    if (program_.has_locations) {
      const WordParts parts = SplitWord(room.view());
      stopped[id] = parts.valid && StopWordOf(*options_.stop_list, room.view(), parts) >= 0;
    } else {
      stopped[id] = options_.stop_list->Holds(room.view());
    }
  }
  return stopped;
}

std::vector<uint32_t> TextOccurrences::ListedWordIds() const {
  const std::vector<bool> stopped = StoppedWords();
  std::vector<uint32_t> ids;
  ids.reserve(static_cast<size_t>(list_.size()));
  for (int32_t i = 1; i <= list_.size(); ++i) {
    const uint32_t word = list_.WordId(i);
    if (!stopped[word]) ids.push_back(word);
  }
  return ids;
}

bool TextOccurrences::Walk(Visitor& visitor) const {
  constexpr int32_t kAhead = 8;  // occurrences fetched ahead of the one at hand
  const int32_t n = list_.size();
  const uint32_t* order = reinterpret_cast<const uint32_t*>(order_.get());
  const uint32_t* starts = reinterpret_cast<const uint32_t*>(starts_.get());
  const char* text = reinterpret_cast<const char*>(text_.get());
  const WordCoding& coding = options_.alphabet_in_use().coding(program_.has_locations);
  LocationDecoder decoder({&coding, options_.locations_by_number, options_.volume_signs});
  const std::vector<bool> stopped = StoppedWords();
  ByteString word_room, head, suffix;
  // The head and suffix of the open form, as the index's layout keeps
  // them: empty at first, so that a first record with an empty word joins
  // no form there, and none here.
  bool form_open = false;
  std::string location;
  size_t line = 0;  // the line of the occurrence before, for a search near it
  const size_t lines = line_starts_.size() - 1;
  for (int32_t k = 0; k < n;) {
    const int32_t first = static_cast<int32_t>(order[k]);
    const uint32_t word_id = list_.WordId(first);
    const uint32_t rest_id = list_.RestId(first);
    const RecordList::Bytes rest = list_.RestPart(first);
    // The run of records equal to this one. The occurrences lie anywhere
    // in the keys, the starts and the text: those of the records ahead
    // are fetched while these are looked at, each from what the fetch
    // before brought.
    int32_t end = k + 1;
    const auto fetch_ahead = [&](int32_t at) {
      if (at + 2 * kAhead < n) {
        list_.PrefetchKey(static_cast<int32_t>(order[at + 2 * kAhead]));
        __builtin_prefetch(&starts[order[at + 2 * kAhead] - 1]);
      }
      if (at + kAhead < n) {
        // The word, and the line before it that the walk reads back to.
        const uint32_t start = starts[order[at + kAhead] - 1];
        __builtin_prefetch(text + start);
        if (start >= 64) __builtin_prefetch(text + start - 64);
      }
    };
    fetch_ahead(k);
    while (end < n && list_.WordId(static_cast<int32_t>(order[end])) == word_id &&
           list_.RestId(static_cast<int32_t>(order[end])) == rest_id) {
      fetch_ahead(end);
      ++end;
    }
    // Its word and location, split as the writers split them.
    bool listed = !stopped[word_id];
    location.clear();
    if (program_.has_locations) {
      std::string_view word;
      ByteString record;
      if (rest.size > 0 && rest.data[0] == ' ') {
        const RecordList::Bytes part = list_.WordPart(first);
        word_room.assign(part.data, part.size);
        word_room.set_size(coding.Decode(word_room.data(), word_room.size()));
        word = word_room.view();
        location = std::string(decoder.Decode(rest.data + 1, rest.size - 1).listed.view());
      } else {
        list_.Get(first, record);
        const std::string_view bytes = record.view();
        const size_t space = bytes.find(' ');
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if (space == std::string_view::npos) {
          location = std::string(decoder.Decode(data, record.size(), false).listed.view());
        } else {
          location = std::string(
              decoder.Decode(data + space + 1, static_cast<int>(bytes.size() - space - 1))
                  .listed.view());
          word_room.assign(data, static_cast<int>(space));
          word_room.set_size(coding.Decode(word_room.data(), word_room.size()));
          word = word_room.view();
        }
        // Such a record's word is not the list's: the stop list is asked
        // again.
        const WordParts parts = SplitWord(word);
        listed = parts.valid && (options_.stop_list == nullptr ||
                                 StopWordOf(*options_.stop_list, word, parts) < 0);
      }
      if (location.size() >= 2) location.erase(0, 2);  // the ", " before it
      const WordParts parts = SplitWord(word);
      listed = listed && parts.valid;
      if (listed) {
        // A new head, or a new form of it, as the index begins a line.
        const bool same_head = parts.head == head.view();
        if (!same_head) {
          head.assign(parts.head);
          suffix.assign(parts.suffix);
          form_open = false;
          visitor.Head(parts.head);
        }
        if (!same_head || parts.suffix != suffix.view()) {
          suffix.assign(parts.suffix);
          std::string form;
          if (!parts.head.empty()) form += parts.head[0];
          form += '.';
          if (parts.mark != 0) form += parts.mark;
          form.append(parts.suffix);
          visitor.Form(form);
          form_open = true;
        }
        listed = form_open;
      }
    } else if (listed) {
      ByteString record;
      list_.Get(first, record);
      record.set_size(coding.Decode(record.data(), record.size()));
      visitor.Form(record.view());
    }
    for (; k < end; ++k) {
      if (!listed) continue;
      const uint32_t at = starts[order[k] - 1];
      // Its line: for the index, the line ends around the word, where they
      // are near; else, and for the list, which numbers its lines, at or
      // after the line before, as a word's records mostly follow the text,
      // found by steps that double.
      uint32_t line_start = 0, line_end = 0;
      bool found = false;
      if (program_.has_locations) {
        constexpr uint32_t kNear = 512;
        const uint32_t low = at > kNear ? at - kNear : 0;
        const void* before = LastNewline(text + low, at - low);
        const void* after = std::memchr(text + at, '\n', std::min<size_t>(kNear, text_size_ - at));
        if ((before != nullptr || low == 0) && after != nullptr) {
          line_start = before != nullptr
                           ? static_cast<uint32_t>(static_cast<const char*>(before) - text) + 1
                           : 0;
          line_end = static_cast<uint32_t>(static_cast<const char*>(after) - text);
          found = true;
        }
      }
      if (!found) {
        if (line_starts_[line] > at) line = 0;
        if (line_starts_[line + 1] <= at) {
          size_t low = line + 1, step = 1;
          while (low + step < lines && line_starts_[low + step] <= at) {
            low += step;
            step *= 2;
          }
          const size_t high = std::min(lines, low + step);
          line = static_cast<size_t>(
              std::upper_bound(line_starts_.begin() + low, line_starts_.begin() + high + 1, at) -
              line_starts_.begin() - 1);
        }
        if (line >= lines) {  // not in any line: no such record
          line = 0;
          continue;
        }
        line_start = line_starts_[line];
        line_end = line_starts_[line + 1] - 1;  // its "\n"
      }
      uint32_t word_end = at;
      while (word_end < line_end && text[word_end] != ' ') ++word_end;
      if (!program_.has_locations) {
        // The line's number in its volume.
        size_t volume =
            static_cast<size_t>(std::upper_bound(volume_lines_.begin(), volume_lines_.end(), line) -
                                volume_lines_.begin() - 1);
        location.clear();
        if (options_.volume_signs != nullptr && volume < options_.volume_signs->size()) {
          location.append((*options_.volume_signs)[volume]).append(":");
        }
        location.append(std::to_string(line - volume_lines_[volume] + 1));
      }
      ConcordanceLine occurrence;
      occurrence.location = location;
      occurrence.before = std::string_view(text + line_start, at - line_start);
      occurrence.word = std::string_view(text + at, word_end - at);
      occurrence.after = std::string_view(text + word_end, line_end - word_end);
      visitor.Line(occurrence);
    }
  }
  return true;
}

namespace {

/// The concordance's text file, written as the walk goes.
class ConcordanceText : public Concordance::Visitor {
 public:
  ConcordanceText(TextOutput& out, int location_width, const CharacterBytes& characters)
      : out_(out), location_width_(location_width) {
    // The word is marked with « and », where the alphabet writes those
    // bytes as them; else with < and >.
    const bool guillemets =
        characters.CodePointOf(0xAB) == 0xAB && characters.CodePointOf(0xBB) == 0xBB;
    open_ = guillemets ? "\xAB" : "<";
    close_ = guillemets ? "\xBB" : ">";
  }

  void Head(std::string_view head) override {
    if (!first_) out_.LineEnd();
    first_ = false;
    out_.Put(head);
    out_.LineEnd();
  }
  void Form(std::string_view form) override {
    if (!first_ && !in_head_) out_.LineEnd();
    if (in_head_) out_.Put("  ");
    out_.Put(form);
    out_.LineEnd();
    first_ = false;
  }
  void Line(const ConcordanceLine& line) override {
    out_.Put(in_head_ ? "    " : "  ");
    out_.Put(line.location);
    // Two blanks after the location, also after one wider than the
    // widest measured (a record without its location has its word as one).
    Pad(std::max(0, location_width_ - static_cast<int>(line.location.size())) + 2);
    std::string_view before = line.before;
    while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
    if (before.size() > kConcordanceContext)
      before = before.substr(before.size() - kConcordanceContext);
    Pad(kConcordanceContext - static_cast<int>(before.size()));
    out_.Put(before);
    out_.Put(' ');
    out_.Put(open_);
    out_.Put(line.word);
    out_.Put(close_);
    std::string_view after = line.after;
    while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
    after = after.substr(0, kConcordanceContext);
    while (!after.empty() && after.back() == ' ') after.remove_suffix(1);
    if (!after.empty()) {
      out_.Put(' ');
      out_.Put(after);
    }
    out_.LineEnd();
  }

  bool in_head_ = true;  // the index: forms follow their head at once

 private:
  void Pad(int n) {
    static constexpr char kBlanks[] =
        "                                                                ";
    while (n > 0) {
      const int k = std::min<int>(n, sizeof kBlanks - 1);
      out_.Put(kBlanks, static_cast<size_t>(k));
      n -= k;
    }
  }

  TextOutput& out_;
  int location_width_;
  const char* open_;
  const char* close_;
  bool first_ = true;
};

}  // namespace

bool WriteConcordanceText(const Concordance& concordance, int location_width, bool index_program,
                          TextOutput& out) {
  // "Bağlam", in Windows-1254.
  out.Put("Ba\xF0lam");
  out.LineEnd();
  out.LineEnd();
  ConcordanceText text(out, location_width, concordance.characters());
  text.in_head_ = index_program;
  return concordance.Walk(text);
}

}  // namespace kavinta
