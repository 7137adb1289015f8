// What makes one of the two programs: a small description that the run layer
// drives. The run layer owns the run's sequence, its screens, the input and
// the output files; a program supplies only what differs:
//   - its title and the first line of its banner;
//   - whether it asks the count question;
//   - a line sink that turns the bytes of each input line into records;
//   - the output files it writes (their names after the base name) and a
//     writer that formats the sorted records into those files, which the run
//     layer has opened for it and puts in place when all are complete.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_list.h"
#include "run/phase_progress.h"
#include "run/text_output.h"
#include "words/alphabet.h"
#include "words/spellings.h"
#include "words/text_encoding.h"

namespace kavinta {

class StopList;

/// The bytes of each input line, in Windows-1254, as the reading loop cuts
/// them: a line's bytes may come in several pieces, never with a line end.
/// A sink fills whole cache lines of its own: the sinks of two parts read
/// at once (and their lists) are written on two threads, and sharing a line
/// with the other thread's data would cost each write a trip between the
/// processors (the reading took twice as long where they shared one).
class alignas(64) LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Take(const uint8_t* bytes, size_t n) = 0;
  virtual void LineEnd() = 0;
  /// The records the sink has made so far, in the list or on their way.
  virtual int64_t records_made() const = 0;
};

/// How a run's words are read: the alphabet's coding for the program, and
/// whether the input is read as UTF-8 (which may hold the alphabet's
/// letters that Windows-1254 lacks).
struct WordReading {
  const WordCoding* coding;
  bool utf8_input = false;
  /// The index program stores each location as its key in number order
  /// (index/location_order.h).
  bool locations_by_number = false;
  /// Where the spellings of the words are counted (words shown as written),
  /// or null; a reading that counts them reads on one thread.
  SpellingCounter* spellings = nullptr;
  /// In an index over several volumes, the index program puts this byte
  /// (the volume's number from 1, below the space) before each location,
  /// so that locations sort by their volumes first; 0: a single text.
  uint8_t volume = 0;
};

/// Makes a line sink over a list; the reading makes one for each part it
/// reads at once.
using SinkMaker = std::function<std::unique_ptr<LineSink>(RecordList& records)>;

/// One output file of a program.
struct OutputSpec {
  /// Appended to the base name ("Dizin.txt"), or the whole name of a file
  /// with a fixed name.
  std::string_view suffix;
  /// The file has a fixed name of its own in the current folder.
  bool fixed_name = false;
  /// When the writer leaves the file out, an earlier file of its name goes
  /// too; when that fails, this note (UTF-8) and the name are shown.
  std::string_view note_when_earlier_stays;
  /// What the file holds, for --help (UTF-8).
  std::string_view help;
};

/// The longest sign of a volume of an index over several volumes, in bytes.
inline constexpr int kMaxVolumeSign = 32;

/// What the user chose for the run, and how its files are written.
struct WriteOptions {
  bool with_counts = false;  ///< the index writes a count line after each head
  /// The outputs take the input's encoding: Windows-1254, or UTF-8 (with a
  /// byte order mark when the input had one).
  TextEncoding encoding = TextEncoding::kWindows1254;
  /// The alphabet words are filed, sorted and shown in; null: the built-in
  /// one.
  const Alphabet* alphabet = nullptr;
  /// Heads and forms are shown in their most frequent spelling in the text
  /// (the reading counted them); null: as filed.
  const ShownSpellings* spellings = nullptr;
  /// The index's locations sort by their numbers (2 before 10).
  bool locations_by_number = false;
  /// The documents written beside the text files print sub-entries with a
  /// tilde for the head ("~+de").
  bool tilde_forms = false;
  /// The words left out of the index or the list (words/stop_list.h);
  /// null: none.
  const StopList* stop_list = nullptr;
  /// In an index over several volumes, each volume's sign in the programs'
  /// bytes ("II"), by its number less one: a location is written with its
  /// volume's sign and a colon before it ("II:12a"); null: a single text.
  const std::vector<std::string>* volume_signs = nullptr;

  const Alphabet& alphabet_in_use() const {
    return alphabet != nullptr ? *alphabet : Alphabet::BuiltIn();
  }
};

/// What a writer tells of the files it wrote.
struct WriteResult {
  static constexpr int kMaxFiles = 4;
  /// Which files are to be put in place; a file left out is dropped.
  bool keep[kMaxFiles] = {true, true, true, true};
  int64_t heads = 0;  ///< head lines (index) or distinct words (list)
};

/// A switch of a program's own on its command line, besides the options
/// every program takes, as the parser, --help and the manual page know it.
struct ProgramSwitch {
  char short_name;             ///< 'c', for -c
  std::string_view long_name;  ///< "counts", for --counts
  std::string_view help;       ///< what it does, for --help (UTF-8)
  bool WriteOptions::*sets;    ///< the choice it makes
};

struct Program {
  std::string_view command;      ///< "kavinta23", as the program is called
  std::string_view purpose;      ///< one line for --help, UTF-8
  std::string_view title;        ///< "Kavinta 2.3"
  std::string_view banner_line;  ///< the banner's first credit line, UTF-8
  bool asks_count_question;
  /// The index program's rules: its lines begin with locations, its
  /// alphabet keeps the capitals it lists as letters of their own, and its
  /// words split into head and suffix at "." and "-".
  bool has_locations = false;
  std::span<const ProgramSwitch> switches;
  std::unique_ptr<LineSink> (*make_line_sink)(RecordList& records, const WordReading& reading);
  std::span<const OutputSpec> outputs;
  /// Writes the sorted records (at least one) into files[k], one for each
  /// of `outputs`; a progress step is due for every record.
  WriteResult (*write)(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress);
  /// Whether the records' locations would sort out of the order of their
  /// numbers (numbers of different lengths not padded with zeros); null
  /// for a program without locations.
  bool (*locations_need_padding)(const RecordList& records) = nullptr;
  /// The head of a decoded word, for the spellings of heads; null for a
  /// program without heads.
  bool (*head_of)(std::string_view word, std::string_view& head) = nullptr;
};

/// How `program` reads words in `alphabet`.
inline WordReading ReadingOf(const Program& program, const Alphabet& alphabet,
                             bool utf8_input = false, bool locations_by_number = false,
                             SpellingCounter* spellings = nullptr) {
  return {&alphabet.coding(program.has_locations), utf8_input, locations_by_number, spellings};
}

/// The program's line sinks for `reading`.
inline SinkMaker SinksOf(const Program& program, WordReading reading) {
  return [&program, reading](RecordList& list) { return program.make_line_sink(list, reading); };
}

}  // namespace kavinta
