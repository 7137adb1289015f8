// The index's layout: the lines the sorted records make in the three files,
// each rule in one place. All text is Windows-1254, every line ends in CR LF.
//
// <base>Dizin.txt, the index:
//   Dizin / (empty) / Sıra: a b c ç ... / (empty)
//   then per head:   head
//                    TAB first-byte "." mark suffix " " loc ", " loc ...
//                    TAB "[=" records-of-head "]"          (counts only)
//   then the totals: Toplam / Geçerli / Geçersiz kelime, Alt madde, Madde başı
//   and, with a stop list: "Durak listesiyle atılan:" TAB K " kez geçen " M
//   " kelime" (K records of M stop words left out)
// <base>Sorun.txt, the problem file: every invalid record as stored, an
//   empty line, "Geçersiz kelime:" and their number.
// MBS.txt, the head counts: head TAB records-of-head.
//
// A record is its decoded word and location, split at the record's first
// space (SplitWord, WithoutLeadingZeros). Odd records keep the layout these
// rules give them: a record without a space has an empty word and the whole
// record as its location; a record ending in its space has an empty
// location. Without counts an index has one more empty line after its
// header and one fewer before its totals.
//
// A stop list leaves out every record whose head is a stop word, and every
// record whose whole word ("bu.nu", "gel-ecek") is one: the files are then
// those of a text without these records, but for the totals' words, which
// count every record read, and the stop list's line. Invalid records are
// never left out.
//
// The layout takes the records one by one in sorted order: a head's lines
// are written as its records come, so that no group of records is held.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "run/text_output.h"
#include "words/byte_string.h"
#include "words/spellings.h"
#include "words/stop_list.h"

namespace kavinta {

/// A decoded word split by the rules of the index.
struct WordParts {
  /// A word that holds both signs, "." and "-", or begins with one of them
  /// is invalid: it goes to the problem file.
  bool valid = false;
  /// The bytes before the first "." (which belongs to neither part), or up
  /// to and with the first "-" (which stays with the head); the whole word
  /// without either sign.
  std::string_view head;
  /// '+' after a ".", '-' after a "-", 0 when the suffix is empty.
  char mark = 0;
  /// The bytes after the sign; further signs stay in it.
  std::string_view suffix;
};
WordParts SplitWord(std::string_view word);

/// The number of the stop word that leaves out a valid word: its head's,
/// else the whole word's; -1 when the word stays.
int32_t StopWordOf(const StopList& stop_list, std::string_view word, const WordParts& parts);

/// A location as the index lists it: without its leading zeros, but for
/// its last byte ("007" is "7", "000" is "0").
std::string_view WithoutLeadingZeros(std::string_view location);

/// A decoded location in the two forms the files take.
struct Location {
  /// ", " and the location without its leading zeros: as the index lists
  /// it after another.
  PaddedPiece listed;
  /// The whole location, as the problem file lists it.
  std::string_view whole;
};

class IndexLayout {
 public:
  /// `alphabet_line`: the index's third line ("Sıra: a b c ç ...").
  /// `spellings`: how heads and forms are shown (null: as filed).
  /// `stop_list`: the words left out (null: none).
  IndexLayout(TextOutput& index, TextOutput& problems, TextOutput& head_counts, bool with_counts,
              std::string_view alphabet_line, const ShownSpellings* spellings = nullptr,
              const StopList* stop_list = nullptr)
      : index_(index),
        problems_(problems),
        head_counts_(head_counts),
        with_counts_(with_counts),
        alphabet_line_(alphabet_line),
        spellings_(spellings),
        stop_list_(stop_list) {
    if (stop_list != nullptr) stop_words_met_.assign(stop_list->size(), false);
  }

  /// The index's first four lines.
  void Header();
  /// A record whose word is not that of the record before.
  void NewWord(std::string_view word, const Location& location);
  /// A record with the word of the record before.
  void SameWord(const Location& location) {
    if (!word_valid_) {
      if (word_stopped_) {
        ++stopped_records_;
      } else {
        InvalidLine(invalid_word_.view(), location.whole);
      }
      return;
    }
    index_.Put(location.listed);
    ++records_of_head_;
  }
  /// For a run of records with the word of the record before, which was
  /// valid: their locations join the open line one by one, and are counted
  /// together when the run ends.
  bool word_valid() const { return word_valid_; }
  void PutLocation(const Location& location) { index_.Put(location.listed); }
  void CountLocations(int32_t count) { records_of_head_ += count; }
  /// For a run of records with the word of the record before, which the
  /// stop list left out: they are only counted.
  bool word_stopped() const { return word_stopped_; }
  void CountStopped(int32_t count) { stopped_records_ += count; }

  /// The closing lines of the three files, for `total` records in all.
  void Finish(int32_t total);

  /// Ends the current head as the next head's beginning would, but for the
  /// line end before that head: a layout that goes on from there with the
  /// next head writes it.
  void EndBeforeNextHead();
  /// Adds the totals of a layout that wrote the records before this one's.
  void AddTotals(const IndexLayout& before);

  int32_t invalid() const { return invalid_; }
  int32_t heads() const { return head_lines_; }

 private:
  /// An invalid record's line in the problem file: as stored, decoded.
  void InvalidLine(std::string_view word, std::string_view location);
  void CountLine(int32_t count);
  void HeadCount();
  /// Whether the stop list leaves out a valid word; notes the stop word met.
  bool Stopped(std::string_view word, const WordParts& parts);
  /// Begins a sub-entry line and leaves it open for further locations.
  void BeginSubEntry(std::string_view word, const WordParts& parts, const Location& location);

  TextOutput& index_;
  TextOutput& problems_;
  TextOutput& head_counts_;
  const bool with_counts_;
  const std::string_view alphabet_line_;
  const ShownSpellings* spellings_;
  const StopList* stop_list_;
  // The current head; its count goes to the head-count file when the next
  // head begins (and at the end).
  ByteString head_;
  ByteString shown_head_;  // the head as shown, where spellings are shown
  ByteString suffix_;      // the suffix of the open sub-entry line
  int32_t records_of_head_ = 0;
  int32_t invalid_ = 0;  // records of the problem file
  int32_t sub_entry_lines_ = 0;
  int32_t head_lines_ = 0;
  // Whether the word of the record before was valid and not left out,
  // whether the stop list left it out, and the word when it was invalid.
  bool word_valid_ = false;
  bool word_stopped_ = false;
  ByteString invalid_word_;
  // The records the stop list left out, and which of its words they were.
  int32_t stopped_records_ = 0;
  std::vector<bool> stop_words_met_;
};

}  // namespace kavinta
