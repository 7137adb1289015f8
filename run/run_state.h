// The state one interactive run shares between its phases: the typed name,
// the outcome so far, the count answer, the record list and the progress
// bar, with the console and the file system they work through. A test builds
// one over the in-memory console and file system and runs a whole program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "os/file_system.h"
#include "records/record_list.h"
#include "run/progress_bar.h"
#include "run/settings.h"
#include "words/spellings.h"
#include "words/text_encoding.h"

namespace kavinta {

/// How the run stands; anything but kGoOn skips the phases after reading.
enum class Outcome {
  kGoOn,
  kNotFound,     ///< the input was not found
  kNoRecords,    ///< the input held no record (or could not be opened)
  kReadError,    ///< the input opened but could not be read to its end
  kOutOfMemory,  ///< the record list could not be reserved
  kBadSettings,  ///< the settings file or the alphabet file is at fault
};

struct RunState {
  RunState(Console& c, FileSystem& f, int32_t capacity = RecordList::kCapacity)
      : console(c), fs(f), records(capacity), progress_bar(c) {}

  Console& console;
  FileSystem& fs;

  std::string base_name;  ///< the outputs' stem, CP857 bytes, at most 254
  std::string text_name;  ///< the text's file name, CP857 bytes
  /// An edition of the settings file typed at the prompt: its volumes'
  /// signs, in the programs' bytes (WriteOptions::volume_signs); empty for
  /// one text.
  std::vector<std::string> volume_signs;
  /// Its volumes' paths (UTF-8), in order.
  std::vector<std::string> volume_paths;
  Outcome outcome = Outcome::kGoOn;
  bool with_counts = false;  ///< the index's count answer: E
  /// The settings file of the current folder (kavinta.ini) and the alphabet
  /// it names.
  RunSettings settings;
  /// How the words are shown when the settings show them as written.
  std::shared_ptr<const ShownSpellings> spellings;
  RecordList records;
  ProgressBar progress_bar;
  int64_t bytes_read = 0;   ///< bytes read plus one for every line end passed
  int64_t input_size = -1;  ///< the input's size in bytes; -1 when unknown
  /// The input's encoding; the outputs are written in it.
  TextEncoding encoding = TextEncoding::kWindows1254;
  /// The locations sort out of the order of their numbers: the final
  /// screen of a complete run says so.
  bool locations_need_padding = false;

  /// The keys ran out during a question: the run ends at once.
  bool keys_ran_out = false;
  /// When not empty, the write phase failed: this CP857 text stands in red
  /// where "İşlem bitti." would stand.
  std::string failure;
  /// Further CP857 lines for the final screen (what the run skipped).
  std::vector<std::string> notes;
};

}  // namespace kavinta
