// The programs' text files read back for the formats written beside them
// (the Word document, the web page): each format is made from the very
// bytes of the text file, so that it shows what the text file shows. The
// texts are given in UTF-8 (after the run's encoding is undone) and stay
// alive while their reading is used: everything here points into them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "words/alphabet.h"

namespace kavinta {

/// Takes the next line off `rest`, without its CR LF (or LF).
std::string_view TakeLine(std::string_view& rest);

/// A location of a form with the number of times it stands there in a row
/// ("12a" 3 times is printed "12a (3)").
struct RepeatedLocation {
  std::string_view location;
  int64_t times = 1;
};

/// The locations of a form, as the text file lists them after it
/// ("12a, 12a, 12a, 13b"), read one repeated location at a time. A form
/// lists one location at least, and each ", " is followed by one more: an
/// empty list is one empty location (that of a record cut before its
/// location's first byte), and ", " two.
class LocationRun {
 public:
  explicit LocationRun(std::string_view listed) : rest_(listed) {}
  /// The next location and its repeats; false at the end.
  bool Next(RepeatedLocation& out);

 private:
  std::string_view rest_;
  bool done_ = false;
};

/// The locations of a form as the documents print them: each location
/// once, with the times it stands there in a row ("12a (3), 13b").
std::string CompactedLocations(std::string_view listed);

/// A sub-entry of an index: a form of its head.
struct IndexForm {
  /// As the text file shows it: the head's first letter, ".", the mark
  /// ("+" or "-") and the suffix ("g.+de"; "g." for the head alone).
  std::string_view shown;
  /// The locations, as the text file lists them ("12a, 12a, 13b").
  std::string_view locations;
};

/// The form with a tilde for its head, as many books print it ("~+de";
/// "~" for the head alone).
std::string TildeForm(std::string_view shown);

struct IndexHead {
  std::string_view text;
  /// The records of the head, where the run wrote counts; -1 otherwise.
  int64_t count = -1;
  /// The letter heading it falls under (an index into IndexText::letters),
  /// -1 for a head that begins with no letter of the alphabet.
  int32_t letter = -1;
  /// Its forms: IndexText::forms[first_form, first_form + form_count).
  int32_t first_form = 0;
  int32_t form_count = 0;
};

/// A label and its number, as the text file's totals give them.
struct TotalLine {
  std::string_view label;  ///< "Toplam kelime" (without the colon)
  std::string_view number;
};

/// An index as its text files show it.
struct IndexText {
  std::string_view alphabet_line;  ///< "Sıra: a b c ç ..."
  /// The alphabet's places that have heads, in order, as the alphabet line
  /// lists them ("a", "ç", "h/ḥ/ḫ").
  std::vector<std::string> letters;
  std::vector<IndexHead> heads;
  std::vector<IndexForm> forms;
  /// The problem file's lines (word, a space, its location), empty when
  /// every word was valid.
  std::vector<std::string_view> problems;
  std::vector<TotalLine> totals;
};

/// Reads the index text `index` (UTF-8, as <base>Dizin.txt holds it) and the
/// problem file `problems` (empty when there is none) of a run in
/// `alphabet`. Lines the layout would not write are kept as heads of their
/// own, so that nothing of the text file is lost.
IndexText ReadIndexText(std::string_view index, std::string_view problems,
                        const Alphabet& alphabet);

/// A line of a frequency list.
struct ListEntry {
  std::string_view word;
  int64_t count = 0;
};

/// A frequency list as its text file shows it.
struct ListText {
  std::vector<ListEntry> entries;  ///< in the list's (the alphabet's) order
  std::vector<TotalLine> totals;
};

/// Reads the frequency list text `list` (UTF-8, as <base>Dizin.txt holds it).
ListText ReadListText(std::string_view list);

/// The place of the alphabet a word's first character falls under, as the
/// alphabet line lists it ("h/ḥ/ḫ" for "Ḥasan"); empty when it is no letter
/// of the alphabet.
std::string PlaceOf(std::string_view word, const Alphabet& alphabet, bool index_program);

}  // namespace kavinta
