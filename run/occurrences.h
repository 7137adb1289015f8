// The words of a run's text read again, in the order of the text, each
// with its place in its line: what the concordance shows, and the order of
// the words the frequency list's statistics take their windows over.
//
// The text is read a second time, after the program's files are written,
// through the program's own line sink, so that every word is the record the
// run made of it: a sink between the reading loop and the program's hands
// it one token at a time and notes where each token that became a record
// began. The records' parts are then numbered in their byte order, which is
// the order of the index (and of the list), and the occurrences ordered by
// word, then location, then their place in the text.
//
// Memory: the text once (in the program's bytes, without its line ends),
// the records as the run holds them, and two 4-byte numbers an occurrence.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/concordance.h"
#include "os/file_system.h"
#include "os/large_memory.h"
#include "records/record_list.h"
#include "run/program.h"
#include "run/settings.h"

namespace kavinta {

class TextOccurrences : public Concordance {
 public:
  /// Reads `inputs` as the run read them: one text into a list of
  /// `capacity` records, or the volumes of an edition (`edition`), each
  /// into `capacity` records of its own and after its number, ten volumes'
  /// worth in all. Without `with_lines`, only the words are kept, in the
  /// order of the text (ListedWordIds), not where they stand: such a
  /// reading cannot be walked. Null with `error` (Turkish, UTF-8) when a
  /// text cannot be read or the memory for it cannot be had.
  static std::unique_ptr<TextOccurrences> Read(const Program& program,
                                               std::vector<std::unique_ptr<InputFile>> inputs,
                                               bool edition, int32_t capacity,
                                               const RunSettings& settings,
                                               const WriteOptions& options, bool with_lines,
                                               std::string& error);
  ~TextOccurrences() override;

  bool Walk(Visitor& visitor) const override;
  const CharacterBytes& characters() const override;

  /// The id of each word the list shows, in the order of the text (the
  /// words a stop list leaves out left out too); equal for equal words.
  std::vector<uint32_t> ListedWordIds() const;

  /// The widest location the walk gives, in characters.
  int location_width() const { return location_width_; }

 private:
  TextOccurrences(const Program& program, const RunSettings& settings, const WriteOptions& options);
  bool ReadText(std::unique_ptr<InputFile> input, RecordList& list, uint8_t volume,
                std::string& error);
  /// Orders the occurrences (order_) and measures the locations.
  bool Order(std::string& error);
  /// Ends the text's line: its "\n", and where the next line begins.
  bool EndLine();
  /// Whether the stop list leaves word `id` out (index: by its head or as
  /// a whole; list: as a whole); every word stays without a stop list.
  std::vector<bool> StoppedWords() const;

  const Program& program_;
  const RunSettings& settings_;
  WriteOptions options_;
  bool with_lines_ = true;
  RecordList list_;
  // The text, each line ended by one "\n" (separators as spaces); where
  // each line begins in it (one more entry: the text's end); the first line
  // of each volume.
  LargeBlock text_;
  size_t text_size_ = 0;
  std::vector<uint32_t> line_starts_;
  std::vector<uint32_t> volume_lines_;
  // Where each record's token begins in the text, by record (text order),
  // and the records in the walk's order.
  LargeBlock starts_;
  size_t start_count_ = 0;
  LargeBlock order_;
  int location_width_ = 0;
  friend class OccurrenceSink;
};

/// Writes the concordance <base>Bağlam.txt: a title and an empty line,
/// then each head, each form under it (indented by 2) and each occurrence
/// under its form (by 4); for the list, each word after an empty line and
/// its occurrences under it (by 2). An occurrence's line is its location
/// (padded to `location_width`, the widest), two blanks, the line before
/// the word (right-aligned, cut to its last kConcordanceContext
/// characters), the word between « and » (< and > where the alphabet
/// writes other letters with those bytes), and the line after it (cut to
/// its first kConcordanceContext characters). False where the walk could
/// not go on.
bool WriteConcordanceText(const Concordance& concordance, int location_width, bool index_program,
                          TextOutput& out);

}  // namespace kavinta
