// The work of a run's three phases, apart from any screen: reading an input
// into records, sorting them, and writing a program's files from them. The
// interactive run and the command line both drive these, each showing the
// progress its own way.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.h"
#include "records/record_list.h"
#include "run/input_encoding.h"
#include "run/output_set.h"
#include "run/program.h"
#include "run/settings.h"

namespace kavinta {

class TextOccurrences;

/// What reading an input came to.
struct ReadReport {
  bool ok = true;  ///< false: the input could not be read to its end
  TextEncoding encoding = TextEncoding::kWindows1254;
  int64_t input_size = -1;  ///< in the bytes the line sinks read; -1 when unknown
  /// The records' locations sort out of the order of their numbers
  /// (Program::locations_need_padding); only told of a list read whole.
  bool locations_need_padding = false;
  /// How the words are shown, when the settings show them as written.
  std::shared_ptr<const ShownSpellings> spellings;
};

/// What a run says when locations sort out of the order of their numbers:
/// a note of the final screen (55 columns), and the command line's line.
inline constexpr std::string_view kPaddingNote[] = {
    "Yer numaraları metin gibi sıralandı: 001 gibi yazınız",
    "ya da kavinta.ini'ye \"yer sırası = sayı\" yazınız.",
};
inline constexpr std::string_view kPaddingMessage =
    "yer numaraları eşit uzunlukta değil ve metin gibi sıralandı (10, 9'dan önce); "
    "sayı sırası için 001, 002 gibi sıfırla doldurunuz ya da --location-order number "
    "veriniz (kavinta.ini: yer sırası = sayı)";

/// Tells the input's encoding, then reads its lines through the program's
/// line sink into `records`. A null input (one that failed to open) has no
/// lines.
/// The words are read as `settings` say (the alphabet, the order of
/// locations).
ReadReport ReadRecords(const Program& program, std::unique_ptr<InputFile> input,
                       RecordList& records, int64_t& bytes_read, PhaseProgress& progress,
                       const RunSettings& settings);

/// Reads the volumes of an index (or a list) over several texts, in order,
/// into `records`: each volume first into a list of its own of
/// `volume_capacity` records (a volume cut there sets `a_volume_was_cut`),
/// each index location after its volume's number, the progress over the
/// bytes of all of them. A list that runs out of memory, or cannot take a
/// volume's records, stops the reading there: `records` tells which
/// (out_of_memory(), refused()). The output is UTF-8 when a volume was.
ReadReport ReadVolumes(const Program& program, std::vector<std::unique_ptr<InputFile>> inputs,
                       RecordList& records, int32_t volume_capacity, int64_t& bytes_read,
                       PhaseProgress& progress, const RunSettings& settings,
                       bool& a_volume_was_cut);

/// The signs of the volumes at `paths`, in the programs' bytes, in their
/// order (WriteOptions::volume_signs): the settings file's, or each
/// volume's base name.
std::vector<std::string> VolumeSigns(const std::vector<std::string>& paths,
                                     const RunSettings& settings);

/// How a run's files are written: `with_counts` and the choices of its
/// settings, in the encoding its reading found, with the spellings it
/// counted (null: none).
WriteOptions OptionsOf(bool with_counts, const RunSettings& settings, TextEncoding encoding,
                       const ShownSpellings* spellings);

/// Sorts all records into ascending byte order, a progress step per
/// partition step.
void SortRecords(RecordList& records, PhaseProgress& progress);

/// One output file of a run: its name for the file system (UTF-8) and for
/// messages (as the user gave it), or left out because it is the input.
struct OutputName {
  std::string file_name;
  std::string shown_name;
  bool is_input = false;
};

/// What writing a program's files came to.
struct WriteReport {
  bool ok = true;
  std::string failed_name;  ///< shown name of the file that failed
  std::string reason;       ///< why, Turkish (UTF-8), may be empty
  /// Files put in place before the one that failed that could not be put
  /// back (shown names); the other files stayed as they were.
  std::vector<std::string> changed;
  /// Earlier files that should have gone but stayed (shown names, with
  /// the program's note for each).
  std::vector<std::pair<std::string_view, std::string>> earlier_stayed;
  WriteResult result;
};

/// The files a run's settings write besides a program's text files, named
/// after its first (<base>Dizin.txt, named `text`), in this order: the
/// documents <base>Dizin.docx and <base>Dizin.html; with a glossary
/// (kavinta23) <base>Anlam-eksik.txt, the heads without a meaning; the
/// concordance <base>Bağlam.txt; the reverse index <base>Ters.txt (and
/// <base>Ters.html with the web page); the list by count <base>Sıklık.txt
/// (kavinta20a). `shown_in_cp857`: the shown names are the console's
/// (code page 857), as the interactive run shows them; else UTF-8.
std::vector<OutputName> ExtraNames(const Program& program, const OutputName& text,
                                   const RunSettings& settings, bool shown_in_cp857 = false);

/// Writing a program's files from the sorted records: the files are
/// created (as temporary files) when this is made, written by Write, and put
/// in place together by Commit only when all were written completely.
class FileWriting {
 public:
  /// `names` has one entry per output of the program; the files of
  /// ExtraNames are written besides, made from the text files as written.
  FileWriting(const Program& program, FileSystem& fs, std::vector<OutputName> names,
              const RunSettings& settings, bool shown_in_cp857 = false);
  ~FileWriting();

  /// The texts the run read (UTF-8 paths, in order; an edition's volumes
  /// with `edition`), each into `capacity` records: the concordance and the
  /// statistics read them again. Without them (standard input), the files
  /// that need them fail.
  void ReadAgainFrom(std::vector<std::string> paths, bool edition, int32_t capacity) {
    texts_ = std::move(paths);
    edition_ = edition;
    capacity_ = capacity;
  }

  /// Formats the records into the files. Where the text is read again, the
  /// records' memory is given back first (RecordList::GiveBackRecords).
  void Write(RecordList& records, const WriteOptions& options, PhaseProgress& progress);
  /// Puts the files in place, or none of them when one failed.
  WriteReport Commit();

  /// The files written besides the program's text files (ExtraNames).
  std::span<const OutputName> extra_names() const {
    return std::span<const OutputName>(names_).subspan(program_.outputs.size());
  }

 private:
  /// Makes the files of ExtraNames from the text files just written
  /// (`texts`, as the files hold them; empty where they are not kept) and
  /// the text read again (null where it is not).
  void WriteExtras(const std::string_view* texts, const WriteOptions& options,
                   const TextOccurrences* occurrences);
  /// The file of ExtraNames with `ending`, or null (none, or left out).
  OutputFile* Extra(std::string_view ending, int* in_set = nullptr);

  const Program& program_;
  FileSystem& fs_;
  /// The program's outputs, then the documents.
  std::vector<OutputName> names_;
  /// Whether the text files are kept for the files made from them.
  bool keeps_texts() const {
    return formats_ != 0 || glossary_ != nullptr || settings_.reverse || settings_.by_count;
  }
  /// Whether the text is read again.
  bool reads_again() const { return settings_.concordance || settings_.by_count; }

  const RunSettings& settings_;
  uint32_t formats_;
  std::shared_ptr<const Glossary> glossary_;  ///< kavinta23's, or null
  std::vector<std::string> extra_endings_;    ///< of names_ past the outputs
  std::vector<std::string> texts_;
  std::vector<std::string> signs_;  ///< an edition's, for the text read again
  bool edition_ = false;
  int32_t capacity_ = 0;
  OutputSet set_;
  std::vector<int> index_in_set_;  ///< -1 for a file left out
  WriteResult result_;
};

}  // namespace kavinta
