/*
 * Writes the index, problem and head-count files one sorted record at a time. For each new word,
 * SplitWord and the stop list decide whether the record is invalid, left out or indexed. NewWord
 * then adds a location to the open line, opens a sub-entry under the same head, or closes the head
 * and starts a new one. SameWord and the run helpers reuse the previous word's decision, so each
 * distinct word must first go through NewWord. Header comes before any record and Finish after the
 * last. EndBeforeNextHead and AddTotals let a later layout carry on from an earlier one.
 */
#include "index/layout.h"

#include <algorithm>
#include <utility>

namespace kavinta {
namespace {

// The fixed texts of the files, Windows-1254.
constexpr std::string_view kTotalWords = "Toplam kelime:\t";
constexpr std::string_view kValidWords =
    "Ge\xE7"
    "erli kelime:\t";
constexpr std::string_view kInvalidWords =
    "Ge\xE7"
    "ersiz kelime:\t";
constexpr std::string_view kSubEntries = "Alt madde:\t";
constexpr std::string_view kHeads = "Madde ba\xFE\xFD:\t";
// "Durak listesiyle atılan:\t<K> kez geçen <M> kelime".
constexpr std::string_view kStopped = "Durak listesiyle at\xFDlan:\t";
constexpr std::string_view kStoppedTimes =
    " kez ge\xE7"
    "en ";
constexpr std::string_view kStoppedWords = " kelime";

bool Equal(std::string_view s, const ByteString& b) { return s == b.view(); }

}  // namespace

// Examples: "gel-ecek" gives head "gel-", suffix "ecek", mark '-'; "bu.nu" gives head "bu", suffix
// "nu", mark '+'; "ev." gives head "ev" and no mark; "a.b-c" and ".ev" are invalid.
WordParts SplitWord(std::string_view word) {
  WordParts parts;
  const size_t dot = word.find('.');
  const size_t dash = word.find('-');
  const bool has_dot = dot != std::string_view::npos;
  const bool has_dash = dash != std::string_view::npos;
  if ((has_dot && has_dash) || (!word.empty() && (word[0] == '.' || word[0] == '-'))) {
    return parts;
  }
  parts.valid = true;
  parts.head = word;
  if (has_dot) {
    parts.head = word.substr(0, dot);
    parts.suffix = word.substr(dot + 1);
  } else if (has_dash) {
    parts.head = word.substr(0, dash + 1);
    parts.suffix = word.substr(dash + 1);
  }
  // A sign with nothing after it gets no mark, so "gel-" is shown as "g." and not "g.-".
  parts.mark = parts.suffix.empty() ? 0 : has_dot ? '+' : '-';
  return parts;
}

int32_t StopWordOf(const StopList& stop_list, std::string_view word, const WordParts& parts) {
  const int32_t head = stop_list.Find(parts.head);
  // The whole word is looked up only when it differs from its head, that is, when it holds a sign;
  // otherwise a second lookup would repeat the first.
  if (head >= 0 || parts.head.size() == word.size()) return head;
  return stop_list.Find(word);
}

std::string_view WithoutLeadingZeros(std::string_view location) {
  size_t zeros = 0;
  while (location.size() - zeros > 1 && location[zeros] == '0') ++zeros;
  return location.substr(zeros);
}

void IndexLayout::Header() {
  index_.Put("Dizin");
  index_.LineEnd();
  index_.LineEnd();
  index_.Put(alphabet_line_);
  index_.LineEnd();
  index_.LineEnd();
}

void IndexLayout::NewWord(std::string_view word, const Location& location) {
  const WordParts parts = SplitWord(word);
  if (!parts.valid) {
    word_valid_ = false;
    word_stopped_ = false;
    // Kept so that SameWord can write the same problem line for every further record with this
    // word.
    invalid_word_.assign(word);
    InvalidLine(word, location.whole);
    return;
  }
  // Checked only after validity, so invalid records always reach the problem file.
  if (stop_list_ != nullptr && Stopped(word, parts)) {
    word_valid_ = false;
    word_stopped_ = true;
    ++stopped_records_;
    return;
  }
  word_valid_ = true;
  word_stopped_ = false;
  const bool same_head = Equal(parts.head, head_);
  if (same_head && Equal(parts.suffix, suffix_)) {
    // Same head, same suffix: one more location on the open line.
    index_.Put(location.listed);
    ++records_of_head_;
    return;
  }
  if (same_head) {
    index_.LineEnd();
    BeginSubEntry(word, parts, location);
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
  head_.assign(parts.head);
  // Stored in a member because BeginSubEntry and the later HeadCount for this head both show it.
  if (spellings_ != nullptr) shown_head_.assign(spellings_->Head(parts.head));
  index_.Put(spellings_ != nullptr ? shown_head_.view() : parts.head);
  index_.LineEnd();
  BeginSubEntry(word, parts, location);
  records_of_head_ = 1;
  ++head_lines_;
}

bool IndexLayout::Stopped(std::string_view word, const WordParts& parts) {
  const int32_t k = StopWordOf(*stop_list_, word, parts);
  if (k < 0) return false;
  stop_words_met_[static_cast<size_t>(k)] = true;
  return true;
}

void IndexLayout::BeginSubEntry(std::string_view word, const WordParts& parts,
                                const Location& location) {
  index_.Put('\t');
  if (!parts.head.empty())
    index_.Put(spellings_ != nullptr ? shown_head_.view()[0] : parts.head[0]);
  index_.Put('.');
  if (parts.mark != 0) index_.Put(parts.mark);
  if (spellings_ != nullptr) {
    // The form's suffix as its most frequent spelling writes it: the
    // spelling stands byte for byte with the word.
    const std::string_view shown = spellings_->Word(word);
    // Takes the spelling's last bytes, as many as the suffix has; this relies on the spelling
    // being exactly as long as the word.
    index_.Put(shown.substr(shown.size() - parts.suffix.size()));
  } else {
    index_.Put(parts.suffix);
  }
  index_.Put(' ');
  index_.Put(location.listed.Skip(2));  // without its ", "
  // The next record's suffix is compared against this one to decide whether it joins this line.
  suffix_.assign(parts.suffix);
  ++sub_entry_lines_;
}

void IndexLayout::InvalidLine(std::string_view word, std::string_view location) {
  ++invalid_;
  problems_.Put(word);
  problems_.Put(' ');
  problems_.Put(location);
  problems_.LineEnd();
}

void IndexLayout::CountLine(int32_t count) {
  index_.Put("\t[=");
  index_.Number(count);
  index_.Put(']');
  index_.LineEnd();
}

void IndexLayout::HeadCount() {
  head_counts_.Put(spellings_ != nullptr ? shown_head_.view() : head_.view());
  head_counts_.Put('\t');
  head_counts_.Number(records_of_head_);
  head_counts_.LineEnd();
}

void IndexLayout::EndBeforeNextHead() {
  // Unlike NewWord, no line end is written here when counts are off.
  if (records_of_head_ == 0) return;
  HeadCount();
  if (with_counts_) {
    index_.LineEnd();
    CountLine(records_of_head_);
  }
}

void IndexLayout::AddTotals(const IndexLayout& before) {
  invalid_ += before.invalid_;
  sub_entry_lines_ += before.sub_entry_lines_;
  head_lines_ += before.head_lines_;
  stopped_records_ += before.stopped_records_;
  for (size_t k = 0; k < stop_words_met_.size(); ++k) {
    // Marks are merged, so the final word count counts each stop word once across both layouts.
    if (before.stop_words_met_[k]) stop_words_met_[k] = true;
  }
}

// With counts, the last head's "[=n]" line is written even when no head exists, as "[=0]".
void IndexLayout::Finish(int32_t total) {
  if (with_counts_) {
    index_.LineEnd();
    CountLine(records_of_head_);
  }
  index_.LineEnd();
  index_.LineEnd();
  // Stopped records count as valid. For example, with 10 records, 2 invalid and 3 stopped, the
  // valid line reads 8.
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
  if (stop_list_ != nullptr) {
    index_.Put(kStopped);
    index_.Number(stopped_records_);
    index_.Put(kStoppedTimes);
    // The number of distinct stop words met, not the number of records they left out.
    index_.Number(std::count(stop_words_met_.begin(), stop_words_met_.end(), true));
    index_.Put(kStoppedWords);
    index_.LineEnd();
  }
  problems_.LineEnd();
  problems_.Put(kInvalidWords);
  problems_.Number(invalid_);
  problems_.LineEnd();
  // The last head's count, also when there is none (an empty head and 0).
  HeadCount();
}

}  // namespace kavinta
