// The settings of a run: a settings file, kavinta.ini, in the folder of the
// text (for an interactive run, the folder the program runs in), and the
// command line over it, option by option. The file holds lines
// "anahtar = değer", in UTF-8 or Windows-1254; "#" and ";" begin comments:
//
//   alfabe = osmanlica-alfabe.txt     the alphabet file ("-": the built-in one)
//   yazım = metindeki                 heads as the text writes them ("küçük")
//   yer sırası = sayı                 locations by their numbers ("metin")
//   biçim = docx html                 a Word document and a web page besides
//   alt madde = ~                     the documents' sub-entries with a tilde
//                                     for the head ("dizindeki": as the
//                                     index's text shows them)
//   durak = durak.txt                 a stop list: its words are left out
//   anlam = anlamlar.txt              the glossary: the heads' meanings in
//                                     the documents (kavinta23)
//   bağlam = evet                     a concordance: every occurrence in its
//                                     line (<base>Bağlam.txt)
//   ters = evet                       a reverse index: the words by their
//                                     endings (<base>Ters.txt)
//   sıra = sıklık                     the list also by count, with its
//                                     statistics (<base>Sıklık.txt;
//                                     kavinta20a)
//   eser divan = cilt1.txt cilt2.txt  an edition of several volumes: "divan"
//                                     typed at the name prompt makes their
//                                     one index (names with spaces in "")
//   simge cilt2 = II                  the sign of a volume in the locations
//                                     of such an index ("II:12a"; without
//                                     it, the volume's base name)
//
// Keys and values may leave out the Turkish letters ("yazim", "yer sirasi",
// "sayi"). A file name in it is taken from the settings file's folder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/glossary.h"
#include "os/file_system.h"
#include "words/alphabet.h"
#include "words/stop_list.h"

namespace kavinta {

inline constexpr std::string_view kSettingsFileName = "kavinta.ini";

/// What one source chooses; what it leaves out is left to the next.
struct RunChoices {
  /// An alphabet file, or "-" for the built-in alphabet.
  std::optional<std::string> alphabet;
  std::optional<bool> as_written;
  std::optional<bool> locations_by_number;
  /// The formats written beside the text files (OutputFormat bits).
  std::optional<uint32_t> formats;
  std::optional<bool> tilde_forms;
  /// A stop-list file and a glossary file, as written.
  std::optional<std::string> stop_list;
  std::optional<std::string> glossary;
  /// A concordance, a reverse index, the frequency list by count.
  std::optional<bool> concordance;
  std::optional<bool> reverse;
  std::optional<bool> by_count;
  /// Editions of several volumes, by name: their files, as written.
  std::map<std::string, std::vector<std::string>> editions;
  /// The signs of volumes, by their base names (UTF-8).
  std::map<std::string, std::string> signs;
};

/// Reads a list of formats ("docx,html", "docx html") into OutputFormat
/// bits. False with `error` (UTF-8) naming a format it does not know.
bool ParseFormats(std::string_view list, uint32_t& formats, std::string& error);

/// Reads a settings file's bytes into `choices`. False with `error` (UTF-8,
/// "satır 2: ...") on a line it does not take.
bool ParseSettings(std::string_view file, RunChoices& choices, std::string& error);

/// What a run goes by.
struct RunSettings {
  std::shared_ptr<const Alphabet> alphabet;  ///< null: the built-in one
  bool as_written = false;
  bool locations_by_number = false;
  uint32_t formats = 0;  ///< OutputFormat bits
  bool tilde_forms = false;
  std::shared_ptr<const StopList> stop_list;  ///< null: none
  std::shared_ptr<const Glossary> glossary;   ///< null: none (kavinta23 only)
  bool concordance = false;                   ///< <base>Bağlam.txt, and in the documents
  bool reverse = false;                       ///< <base>Ters.txt (and Ters.html)
  bool by_count = false;                      ///< <base>Sıklık.txt (kavinta20a only)
  /// The settings file's editions, by name: their files, from the settings
  /// file's folder.
  std::map<std::string, std::vector<std::string>> editions;
  /// The signs of volumes, by their base names (UTF-8).
  std::map<std::string, std::string> signs;

  /// The sign of the volume with base name `base` (UTF-8): the settings
  /// file's, or the base name itself.
  std::string SignOf(const std::string& base) const {
    const auto it = signs.find(base);
    return it != signs.end() ? it->second : base;
  }

  /// The name of the alphabet, as the screens and the summary give it;
  /// empty for the built-in one.
  std::string AlphabetName() const {
    return alphabet != nullptr && !alphabet->built_in() ? alphabet->name() : std::string();
  }
};

/// The settings of a run whose text lies in `folder`: its kavinta.ini, if
/// it has one, then `command_line` over it. False with `error`, a message
/// (UTF-8) that names the file at fault and what is wrong, when the
/// settings file or the alphabet file is missing, unreadable or wrong.
/// `index_program`: the stop list is read as kavinta23 reads words (else as
/// kavinta20a), and the glossary is read (kavinta23 only).
bool LoadSettings(FileSystem& fs, const std::string& folder, const RunChoices& command_line,
                  RunSettings& settings, std::string& error, bool index_program = true);

/// The whole of a file, or nullopt when it cannot be read or holds more
/// than `most_bytes`; `status` tells why it could not be opened.
std::optional<std::string> ReadWholeFile(FileSystem& fs, const std::string& name,
                                         OpenStatus* status, size_t most_bytes = 1u << 20);

}  // namespace kavinta
