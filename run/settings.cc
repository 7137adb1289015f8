/*
 * Builds the RunSettings of a run from kavinta.ini and the command line. ParseSettings reads the
 * file's text as UTF-8 into a RunChoices line by line, comparing keys and values through Plain so
 * case, runs of blanks and the Turkish letters do not matter; a line it does not take stops it
 * with a message carrying the line's number. LoadSettings reads the file with ReadWholeFile,
 * parses it, then takes each option from the command line if given, else from the file, else a
 * default. After that it loads the alphabet and, with that alphabet, the stop list and the
 * glossary.
 */
#include "run/settings.h"

#include <utility>
#include <vector>

#include "formats/documents.h"
#include "run/program.h"
#include "words/text_encoding.h"

namespace kavinta {
namespace {

/// A key or value as it is compared: small ASCII letters, the Turkish
/// letters as their plain ones, one space between words.
std::string Plain(std::string_view s) {
  // Each Turkish letter, in both cases, as its UTF-8 bytes and the small ASCII letter it becomes.
  static const std::pair<std::string_view, char> kTurkish[] = {
      {"ı", 'i'}, {"İ", 'i'}, {"ş", 's'}, {"Ş", 's'}, {"ç", 'c'}, {"Ç", 'c'},
      {"ğ", 'g'}, {"Ğ", 'g'}, {"ö", 'o'}, {"Ö", 'o'}, {"ü", 'u'}, {"Ü", 'u'},
  };
  std::string plain;
  s = TrimmedBlanks(s);
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& [letter, ascii] : kTurkish) {
      // The table is tried first at each position, so the bytes of a Turkish letter are never
      // copied one by one.
      if (s.substr(i).starts_with(letter)) {
        plain += ascii;
        i += letter.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    const char c = s[i++];
    // A run of blanks becomes one space, and the trim before leaves none at either end. Example:
    // "Yer \t Sırası" gives "yer sirasi".
    if (c == ' ' || c == '\t') {
      if (plain.empty() || plain.back() != ' ') plain += ' ';
    } else {
      // Only ASCII capitals are lowered; any other byte is kept as it is.
      plain += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
  }
  return plain;
}

/// Whether a file name is whole in itself (not to be taken from a folder).
bool IsAbsolute(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
#ifdef _WIN32
  // On Windows, a colon as the second character, as after a drive letter, makes a name whole too.
  if (name.size() >= 2 && name[1] == ':') return true;
#endif
  return false;
}

/// The alphabet a choice names, read from its file (taken from `folder`).
bool LoadAlphabet(FileSystem& fs, const std::string& folder, const std::string& choice,
                  RunSettings& settings, std::string& error) {
  // "-" picks the built-in alphabet by leaving the pointer null, without touching any file.
  if (choice == "-") {
    settings.alphabet = nullptr;
    return true;
  }
  // A relative name is taken from `folder`: the settings file's folder for the file's choice, "."
  // for the command line's.
  const std::string path = IsAbsolute(choice) ? choice : JoinPath(folder, choice);
  OpenStatus status = OpenStatus::kOtherFailure;
  const std::optional<std::string> file = ReadWholeFile(fs, path, &status);
  if (!file) {
    error = path + (status == OpenStatus::kNotFound ? ": alfabe dosyası bulunamadı"
                                                    : ": alfabe dosyası okunamadı");
    return false;
  }
  std::string fault;
  std::unique_ptr<Alphabet> alphabet = Alphabet::Parse(*file, fault);
  if (!alphabet) {
    // A parse fault that begins with a line reference ("satır ...") is joined with a comma, as the
    // settings file's own faults are; any other with a colon.
    error = path + (fault.starts_with("satır") ? ", " : ": ") + fault;
    return false;
  }
  // The alphabet keeps the choice as written as its name, which AlphabetName gives the screens.
  alphabet->set_name(choice);
  settings.alphabet = std::move(alphabet);
  return true;
}

/// The file names of an edition's line: separated by blanks, a name with
/// blanks in double quotes. False for a quote left open.
bool SplitFileNames(std::string_view value, std::vector<std::string>& names) {
  std::string name;
  // `quoted` flips at each double quote, and `in_name` marks that a name has begun, so a bare pair
  // of quotes yields an empty name.
  bool quoted = false, in_name = false;
  // Example: `a "b c" d` gives "a", "b c" and "d"; `x"y z"` gives "xy z".
  for (const char c : value) {
    if (c == '"') {
      quoted = !quoted;
      in_name = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_name) names.push_back(std::move(name));
      name.clear();
      in_name = false;
    } else {
      name += c;
      in_name = true;
    }
  }
  // The last name has no blank after it and is taken here.
  if (in_name) names.push_back(std::move(name));
  // A quote left open fails, though the names gathered so far stay in `names`.
  return !quoted;
}

/// A volume's sign as the index writes it: a few characters, without
/// blanks and colons, each one Windows-1254 or the alphabet can hold.
bool IsSign(std::string_view sign) {
  // A sign must hold at least one and at most kMaxVolumeSign bytes, and then no space, tab or
  // colon.
  if (sign.empty() || sign.size() > static_cast<size_t>(kMaxVolumeSign)) return false;
  return sign.find_first_of(" \t:") == std::string_view::npos;
}

/// The whole of a file the settings name (`what`: its kind, for the
/// message), or nullopt with `error` naming it.
std::optional<std::string> ReadUsersFile(FileSystem& fs, const std::string& path, const char* what,
                                         std::string& error) {
  OpenStatus status = OpenStatus::kOtherFailure;
  // A glossary of a large edition runs to megabytes.
  std::optional<std::string> bytes = ReadWholeFile(fs, path, &status, size_t{256} << 20);
  if (!bytes) {
    // `what` names the kind of file in the message, followed by whether it was missing or
    // unreadable.
    error = path + ": " + what + (status == OpenStatus::kNotFound ? " bulunamadı" : " okunamadı");
  }
  return bytes;
}

}  // namespace

bool ParseFormats(std::string_view list, uint32_t& formats, std::string& error) {
  formats = 0;
  // Names are split at each comma or space, so "docx, html" gives "docx", an empty name that is
  // skipped, and "html"; a name given twice only sets its bit again.
  while (!list.empty()) {
    const size_t end = list.find_first_of(", ");
    const std::string_view name = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (name.empty()) continue;
    // Names compare through Plain, so "DOCX" is taken too, while the message quotes the name as
    // written.
    const std::string plain = Plain(name);
    if (plain == "docx") {
      formats |= kFormatDocx;
    } else if (plain == "html") {
      formats |= kFormatHtml;
    } else {
      error = std::string("bilinmeyen biçim: \"").append(name).append("\" (docx, html olabilir)");
      return false;
    }
  }
  // An empty list, or one of separators only, sets no bit and is refused.
  if (formats == 0) {
    error = "biçim için docx, html ya da ikisini yazınız";
    return false;
  }
  return true;
}

bool ParseSettings(std::string_view file, RunChoices& choices, std::string& error) {
  const std::string text = FileTextAsUtf8(file);
  std::string_view rest = text;
  // `number` counts every line from 1, blank and comment lines too, so a message gives the line's
  // place in the file; the loop runs once even for an empty file.
  for (size_t number = 1; !rest.empty() || number == 1; ++number) {
    const size_t end = rest.find('\n');
    const std::string_view line = TrimmedBlanks(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // A comment mark counts only as a line's first character after trimming.
    if (line.empty() || line[0] == '#' || line[0] == ';') {
      if (rest.empty()) break;
      continue;
    }
    // The key ends at the first "=", so the value may hold more of them.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      error = LineFault(number, "\"anahtar = değer\" biçiminde olmalı");
      return false;
    }
    const std::string key = Plain(line.substr(0, equals));
    // "eser NAME" and "simge NAME": NAME as written.
    const std::string_view raw_key = TrimmedBlanks(line.substr(0, equals));
    const size_t blank = raw_key.find_first_of(" \t");
    const std::string key_word = Plain(raw_key.substr(0, blank));
    const std::string key_name(blank == std::string_view::npos
                                   ? std::string_view()
                                   : TrimmedBlanks(raw_key.substr(blank)));
    // `value` keeps its case and letters for file names and signs; `plain_value` is what the fixed
    // words are compared with.
    const std::string_view value = TrimmedBlanks(line.substr(equals + 1));
    const std::string plain_value = Plain(value);
    if (key == "alfabe") {
      if (value.empty()) {
        error = LineFault(number, "alfabe için bir dosya adı (ya da -) yazınız");
        return false;
      }
      // A repeated simple key overwrites the earlier value, so its last line wins.
      choices.alphabet = std::string(value);
    } else if (key == "yazim") {
      if (plain_value != "metindeki" && plain_value != "kucuk") {
        error = LineFault(number, "yazım için \"metindeki\" ya da \"küçük\" yazınız");
        return false;
      }
      choices.as_written = plain_value == "metindeki";
    } else if (key == "yer sirasi") {
      if (plain_value != "sayi" && plain_value != "metin") {
        error = LineFault(number, "yer sırası için \"sayı\" ya da \"metin\" yazınız");
        return false;
      }
      choices.locations_by_number = plain_value == "sayi";
    } else if (key_word == "eser" && !key_name.empty()) {
      std::vector<std::string> files;
      if (!SplitFileNames(value, files) || files.empty()) {
        error = LineFault(number, "eser için cilt dosyalarının adlarını yazınız");
        return false;
      }
      // An edition named twice is refused, while a sign named twice takes the later value.
      if (!choices.editions.emplace(key_name, std::move(files)).second) {
        error = LineFault(number, "\"" + key_name + "\" eseri ikinci kez yazılmış");
        return false;
      }
    } else if (key_word == "simge" && !key_name.empty()) {
      if (!IsSign(value)) {
        error = LineFault(number, "simge boşluksuz ve iki noktasız, en çok 32 bayt olmalı");
        return false;
      }
      choices.signs[key_name] = std::string(value);
    } else if (key == "durak" || key == "anlam") {
      // Both keys need a file name; the value is kept as written and made a path in LoadSettings.
      if (value.empty()) {
        error = LineFault(number, key + " için bir dosya adı yazınız");
        return false;
      }
      (key == "durak" ? choices.stop_list : choices.glossary) = std::string(value);
    } else if (key == "bicim") {
      uint32_t formats = 0;
      std::string fault;
      if (!ParseFormats(value, formats, fault)) {
        error = LineFault(number, fault);
        return false;
      }
      choices.formats = formats;
    } else if (key == "baglam" || key == "ters") {
      if (plain_value != "evet" && plain_value != "hayir") {
        error = LineFault(number, std::string(key == "ters" ? "ters" : "bağlam")
                                      .append(" için \"evet\" ya da \"hayır\" yazınız"));
        return false;
      }
      (key == "ters" ? choices.reverse : choices.concordance) = plain_value == "evet";
    } else if (key == "sira") {
      if (plain_value != "siklik" && plain_value != "alfabe") {
        error = LineFault(number, "sıra için \"sıklık\" ya da \"alfabe\" yazınız");
        return false;
      }
      choices.by_count = plain_value == "siklik";
    } else if (key == "alt madde") {
      // "~" is compared as written, "dizindeki" through Plain.
      if (value != "~" && plain_value != "dizindeki") {
        error = LineFault(number, "alt madde için \"~\" ya da \"dizindeki\" yazınız");
        return false;
      }
      choices.tilde_forms = value == "~";
    } else {
      // The message quotes the key as written, not its plain form.
      error = LineFault(number, "bilinmeyen ayar: \"" +
                                    std::string(TrimmedBlanks(line.substr(0, equals))) +
                                    "\" (bütün ayarlar örnek kavinta.ini'de)");
      return false;
    }
    if (rest.empty()) break;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(FileSystem& fs, const std::string& name,
                                         OpenStatus* status, size_t most_bytes) {
  // When the file cannot be opened, the status is whatever OpenRead set.
  std::unique_ptr<InputFile> input = fs.OpenRead(name, status);
  if (!input) return std::nullopt;
  std::string all;
  uint8_t block[1 << 14];
  for (;;) {
    const long got = input->Read(block, sizeof block);
    // A failing read reports kOtherFailure, as a file that is too large does.
    if (got < 0) {
      if (status != nullptr) *status = OpenStatus::kOtherFailure;
      return std::nullopt;
    }
    if (got == 0) return all;
    all.append(reinterpret_cast<const char*>(block), static_cast<size_t>(got));
    // A settings or alphabet file is a few lines: a huge one is no such file.
    if (all.size() > most_bytes) {
      if (status != nullptr) *status = OpenStatus::kOtherFailure;
      return std::nullopt;
    }
  }
}

bool LoadSettings(FileSystem& fs, const std::string& folder, const RunChoices& command_line,
                  RunSettings& settings, std::string& error, bool index_program) {
  // The settings are reset first, so nothing from an earlier call stays when this one fails
  // partway.
  settings = RunSettings();
  RunChoices from_file;
  const std::string settings_path = JoinPath(folder, std::string(kSettingsFileName));
  OpenStatus status = OpenStatus::kOtherFailure;
  const std::optional<std::string> file = ReadWholeFile(fs, settings_path, &status);
  // A missing settings file is no fault, as the run then goes by the command line and the
  // defaults; any other failure to read it is.
  if (!file && status != OpenStatus::kNotFound) {
    error = settings_path + ": ayar dosyası okunamadı";
    return false;
  }
  if (file) {
    std::string fault;
    if (!ParseSettings(*file, from_file, fault)) {
      error = settings_path + ", " + fault;
      return false;
    }
  }
  // The command line's alphabet is taken from the current folder and wins over the file's, which
  // is taken from the settings folder.
  if (command_line.alphabet) {
    if (!LoadAlphabet(fs, ".", *command_line.alphabet, settings, error)) return false;
  } else if (from_file.alphabet) {
    if (!LoadAlphabet(fs, folder, *from_file.alphabet, settings, error)) return false;
  }
  // Each option: the command line's value if set, else the file's, else false, or no formats.
  settings.as_written = command_line.as_written.value_or(from_file.as_written.value_or(false));
  settings.locations_by_number =
      command_line.locations_by_number.value_or(from_file.locations_by_number.value_or(false));
  settings.formats = command_line.formats.value_or(from_file.formats.value_or(0));
  settings.tilde_forms = command_line.tilde_forms.value_or(from_file.tilde_forms.value_or(false));
  settings.concordance = command_line.concordance.value_or(from_file.concordance.value_or(false));
  settings.reverse = command_line.reverse.value_or(from_file.reverse.value_or(false));
  // The order by count is the frequency list's; the index ignores it, as
  // the programs share one settings file.
  settings.by_count =
      !index_program && command_line.by_count.value_or(from_file.by_count.value_or(false));
  // Each edition's volume names become paths here, relative ones joined to the settings folder.
  for (const auto& [name, files] : from_file.editions) {
    std::vector<std::string>& paths = settings.editions[name];
    for (const std::string& volume : files) {
      paths.push_back(IsAbsolute(volume) ? volume : JoinPath(folder, volume));
    }
  }
  settings.signs = from_file.signs;
  // The stop list and the glossary, read by the alphabet in force.
  const Alphabet& alphabet = settings.alphabet ? *settings.alphabet : Alphabet::BuiltIn();
  // A command-line path is used as given, and only the file's relative path is joined to the
  // folder; the result tells whether either source named a file.
  const auto chosen = [&](const std::optional<std::string>& on_command_line,
                          const std::optional<std::string>& in_file, std::string& path) {
    if (on_command_line)
      path = *on_command_line;
    else if (in_file)
      path = IsAbsolute(*in_file) ? *in_file : JoinPath(folder, *in_file);
    return on_command_line || in_file;
  };
  std::string path, fault;
  // Both programs read the stop list; index_program chooses how its words are read.
  if (chosen(command_line.stop_list, from_file.stop_list, path)) {
    const std::optional<std::string> bytes = ReadUsersFile(fs, path, "durak listesi", error);
    if (!bytes) return false;
    settings.stop_list = StopList::Parse(*bytes, alphabet, index_program, fault);
    if (!settings.stop_list) {
      error = path + ", " + fault;
      return false;
    }
  }
  // Only the index program reads the glossary; one named for the other program is ignored.
  if (index_program && chosen(command_line.glossary, from_file.glossary, path)) {
    const std::optional<std::string> bytes = ReadUsersFile(fs, path, "anlam dosyası", error);
    if (!bytes) return false;
    settings.glossary = Glossary::Parse(*bytes, alphabet, fault);
    if (!settings.glossary) {
      error = path + ", " + fault;
      return false;
    }
  }
  return true;
}

}  // namespace kavinta
