// What the fuzz targets share: a check that stops the fuzzer with the
// broken property, readers for the programs' text files (CR LF lines,
// "label TAB number" totals), the text an input is read as and the bytes a
// file is written as in each encoding, and the notes of the final screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_console.h"
#include "formats/text_files.h"
#include "records/record_list.h"
#include "records/two_threads.h"
#include "run/input_encoding.h"
#include "run/program.h"
#include "run/reading_loop.h"
#include "run/settings.h"
#include "run/two_part_reading.h"
#include "tests/harness.h"
#include "words/text_encoding.h"

namespace kavinta {

[[noreturn]] inline void FuzzFailure(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\nproperty broken: %s (%s:%d)\n", what, file, line);
  std::abort();
}

/// Stops the fuzzer when a property does not hold; the input is saved as a crash.
#define FUZZ_CHECK(cond)                                            \
  do {                                                              \
    if (!(cond)) ::kavinta::FuzzFailure(#cond, __FILE__, __LINE__); \
  } while (0)

/// Reads `input` (as Windows-1254 bytes) with the program's line sink into
/// a list of `capacity` records, once on one thread and once in two parts at
/// once, cut wherever the input allows; both must leave the same records,
/// count of bytes, refusal and outcome. The list read in parts stays in
/// `in_parts`.
inline void CheckReadingInTwo(const Program& program, std::string_view input,
                              RecordList& in_parts) {
  RecordList one(in_parts.capacity());
  StringInput whole{std::string(input), 1 + input.size() % 61};
  NoProgress quiet;
  int64_t one_bytes = 0, two_bytes = 0;
  bool one_ok;
  {
    std::unique_ptr<LineSink> sink =
        program.make_line_sink(one, ReadingOf(program, Alphabet::BuiltIn()));
    one_ok = ReadLines(&whole, *sink, one, whole.Size(), one_bytes, quiet);
  }
  StringInput parts{std::string(input), 1 + input.size() % 61};
  ScopedThreading two_threads(2, kSplitAll);
  const bool two_ok =
      ReadLinesInParts(&parts, SinksOf(program, ReadingOf(program, Alphabet::BuiltIn())), in_parts,
                       parts.Size(), two_bytes, quiet);
  FUZZ_CHECK(one_ok == two_ok);
  FUZZ_CHECK(one_bytes == two_bytes);
  FUZZ_CHECK(one.refused() == in_parts.refused());
  FUZZ_CHECK(one.size() == in_parts.size());
  for (int32_t i = 1; i <= one.size(); ++i) FUZZ_CHECK(one.ToString(i) == in_parts.ToString(i));
}

/// The lines of a text file whose every line ends with CR LF; a lone CR or
/// LF breaks the property.
inline std::vector<std::string> CrLfLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    FUZZ_CHECK(end != std::string_view::npos);  // the last line ends with CR LF too
    std::string_view line = text.substr(at, end - at);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    lines.emplace_back(line);
    at = end + 2;
  }
  return lines;
}

/// A number written as plain decimal digits: no sign, no leading zero.
inline int64_t PlainNumber(std::string_view s) {
  FUZZ_CHECK(!s.empty() && s.size() <= 10);
  FUZZ_CHECK(s == "0" || s[0] != '0');
  int64_t v = 0;
  for (char c : s) {
    FUZZ_CHECK(c >= '0' && c <= '9');
    v = v * 10 + (c - '0');
  }
  return v;
}

/// The number after the last tab of "text TAB number".
inline int64_t NumberAfterTab(std::string_view line) {
  size_t tab = line.rfind('\t');
  FUZZ_CHECK(tab != std::string_view::npos);
  return PlainNumber(line.substr(tab + 1));
}

/// The number of a totals line, which must begin with `label` and a tab.
inline int64_t Total(std::string_view line, std::string_view label) {
  FUZZ_CHECK(line.size() > label.size() && line.substr(0, label.size()) == label);
  FUZZ_CHECK(line[label.size()] == '\t');
  return PlainNumber(line.substr(label.size() + 1));
}

inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

inline size_t Occurrences(std::string_view s, std::string_view what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

inline const uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

/// The byte order of a UTF-16 input, told by its start.
inline Utf16Order Utf16OrderOfInput(std::string_view input) {
  return Utf16OrderOf(Bytes(input), std::min(input.size(), kUtf16Sample));
}

/// A UTF-16 input as its UTF-8 save: the UTF-8 byte order mark in place of
/// its own (a second mark after it stays a character, as in UTF-8).
inline std::string Utf16AsUtf8(std::string_view input) {
  const Utf16Order order = Utf16OrderOfInput(input);
  input.remove_prefix(Utf16MarkSize(order, Bytes(input), input.size()));
  Utf16ToUtf8 converter(order);
  std::string out(
      sizeof kUtf8Bom + Utf16ToUtf8::MaxOutput(input.size()) + Utf16ToUtf8::kMaxFinishSize, '\0');
  std::memcpy(out.data(), kUtf8Bom, sizeof kUtf8Bom);
  auto* at = reinterpret_cast<uint8_t*>(out.data());
  size_t n = sizeof kUtf8Bom;
  n += converter.Convert(Bytes(input), input.size(), at + n);
  n += converter.Finish(at + n);
  out.resize(n);
  return out;
}

/// The encoding the programs take an input for.
inline TextEncoding EncodingOf(std::string_view input) {
  if (Utf16OrderOfInput(input) != Utf16Order::kNone) return TextEncoding::kUtf16;
  EncodingDetector detector;
  detector.Feed(Bytes(input), input.size());
  return detector.Result();
}

/// UTF-8 text as Windows-1254, one byte per character, as the programs read
/// it.
inline std::string Utf8AsWindows1254(std::string_view utf8) {
  Utf8Reader reader;
  std::string out(utf8.size() + Utf8Reader::kMaxFinishSize, '\0');
  auto* at = reinterpret_cast<uint8_t*>(out.data());
  size_t n = reader.Convert(Bytes(utf8), utf8.size(), at);
  n += reader.Finish(at + n);
  out.resize(n);
  return out;
}

/// The Windows-1254 text the line sinks read for `input`: a UTF-8 text
/// converted, a marked text that is not UTF-8 after its mark, any other as
/// it is.
inline std::string AsRead(std::string_view input) {
  const TextEncoding encoding = EncodingOf(input);
  if (encoding == TextEncoding::kUtf16) return Utf8AsWindows1254(Utf16AsUtf8(input));
  if (IsUtf8(encoding)) return Utf8AsWindows1254(input);
  if (encoding == TextEncoding::kWindows1254AfterBom) {
    return std::string(input.substr(sizeof kUtf8Bom));
  }
  return std::string(input);
}

/// A file of Windows-1254 text as a run writes it for an input in
/// `encoding`: as it is, or in UTF-8 (after the byte-order mark when the
/// input had one).
inline std::string InEncoding(const std::string& windows1254, TextEncoding encoding) {
  if (!IsUtf8(encoding)) return windows1254;
  std::string out;
  if (WritesBom(encoding)) out.assign(kUtf8Bom, kUtf8Bom + sizeof kUtf8Bom);
  AppendWindows1254AsUtf8(Bytes(windows1254), windows1254.size(), out);
  return out;
}

/// The alphabet file a run finds through the settings file.
inline constexpr std::string_view kAlphabetFileName = "alfabe.txt";

/// The built-in alphabet as a user writes it in a file, in UTF-8 and in
/// Windows-1254 bytes: read from the file, it must leave every run as the
/// run without one.
inline constexpr std::string_view kBuiltInAlphabetFiles[2] = {
    "Sıra: a=â b c ç d D e é f g ğ h ı i=î j k l m n "
    "ñ N o ö p q r s ş t u=û ü v w x y z\n",
    "# Windows-1254\r\n"
    "S\xFDra: a=\xE2 b c \xE7 d D e \xE9 f g \xF0 h \xFD i=\xEE j k l m n \xF1 N o \xF6 p q r s "
    "\xFE t u=\xFB \xFC v w x y z\r\n",
};

/// The built-in alphabet with the circumflex vowels as letters of their own
/// in the places of a, i and u instead of folded into them; and its line in
/// the index, in Windows-1254.
inline constexpr std::string_view kVariantAlphabetFile =
    "Sıra: a/â b c ç d D e é f g ğ h ı i/î j k l m n "
    "ñ N o ö p q r s ş t u/û ü v w x y z\r\n";
inline constexpr std::string_view kVariantAlphabetLine =
    "S\xFDra: a/\xE2 b c \xE7 d D e \xE9 f g \xF0 h \xFD i/\xEE j k l m n \xF1 N o \xF6 p q r s "
    "\xFE t u/\xFB \xFC v w x y z";

/// Puts `alphabet` in an alphabet file and a kavinta.ini that names it
/// where an interactive run looks for them: the folder it runs in.
inline void AddAlphabet(MemoryFileSystem& fs, std::string_view alphabet) {
  fs.files[std::string(kSettingsFileName)] =
      "; ayarlar\r\nalfabe = " + std::string(kAlphabetFileName) + "\r\n";
  fs.files[std::string(kAlphabetFileName)] = std::string(alphabet);
}

/// The files a run wrote: all but the input "x.txt" and the settings.
inline std::map<std::string, std::string> WrittenFiles(
    const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> out = files;
  out.erase("x.txt");
  out.erase(std::string(kSettingsFileName));
  out.erase(std::string(kAlphabetFileName));
  return out;
}

/// Windows-1254 text with its circumflex vowels as the plain vowels the
/// built-in alphabet folds them into.
inline std::string WithoutCircumflexes(std::string text) {
  for (char& c : text) {
    if (c == '\xE2') c = 'a';
    if (c == '\xEE') c = 'i';
    if (c == '\xFB') c = 'u';
  }
  return text;
}

/// Whether the ASCII letters of a text (as read), taken together whatever
/// stands between them and in any case, spell a code of the built-in
/// tables: the letters' codes all hold "zzz". The built-in decoding shows
/// such a spelling as the code's letter ("szzzz" as "ş").
inline bool SpellsCode(std::string_view text) {
  int z = 0;
  for (char c : text) {
    if (c == 'z' || c == 'Z') {
      if (++z == 3) return true;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      z = 0;
    }
  }
  return false;
}

/// The files a run wrote, read back as Windows-1254 text (the input and the
/// settings left out).
inline std::map<std::string, std::string> OutputsAsWindows1254(
    const std::map<std::string, std::string>& files, TextEncoding encoding) {
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : WrittenFiles(files)) {
    if (!IsUtf8(encoding)) {
      out[name] = bytes;
      continue;
    }
    std::string_view text = bytes;
    if (WritesBom(encoding)) {
      FUZZ_CHECK(text.substr(0, sizeof kUtf8Bom) ==
                 std::string_view(reinterpret_cast<const char*>(kUtf8Bom), sizeof kUtf8Bom));
      text.remove_prefix(sizeof kUtf8Bom);
    }
    out[name] = Utf8AsWindows1254(text);
  }
  return out;
}

/// A Windows-1254 text whose UTF-8 form must give the UTF-8 form of its
/// files: it holds a byte outside ASCII and none that Windows-1254 leaves
/// undefined (0x81 0x8D 0x8E 0x8F 0x90 0x9D 0x9E).
inline bool HasUtf8Twin(std::string_view input) {
  if (EncodingOf(input) != TextEncoding::kWindows1254) return false;
  bool outside_ascii = false;
  for (char c : input) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b == 0x81 || b == 0x8D || b == 0x8E || b == 0x8F || b == 0x90 || b == 0x9D || b == 0x9E) {
      return false;
    }
    outside_ascii = outside_ascii || b >= 0x80;
  }
  return outside_ascii;
}

/// Checks the UTF-8 twins of a Windows-1254 text, with and without the
/// byte-order mark, and its UTF-16 twins, little-endian with the mark and
/// big-endian without: `run` maps an input to the files its run writes, and
/// each twin's files must be the text's files in UTF-8 (after the mark for
/// a marked or a UTF-16 twin).
template <class RunFiles>
void CheckUtf8Twins(std::string_view input, const std::map<std::string, std::string>& files,
                    RunFiles run) {
  if (!HasUtf8Twin(input)) return;
  const std::string utf8 = InEncoding(std::string(input), TextEncoding::kUtf8);
  const struct {
    std::string text;
    TextEncoding encoding;
  } twins[] = {
      {utf8, TextEncoding::kUtf8},
      {InEncoding(std::string(input), TextEncoding::kUtf8WithBom), TextEncoding::kUtf8WithBom},
      {"\xFF\xFE" + Utf8ToUtf16(utf8, false), TextEncoding::kUtf16},
      {Utf8ToUtf16(utf8, true), TextEncoding::kUtf16},
  };
  for (const auto& [text, encoding] : twins) {
    // A twin is one only when it reads in its encoding: a UTF-16 twin
    // without its mark when its NUL bytes tell it, and a text with NUL bytes
    // of its own can have a UTF-8 twin that they make look like UTF-16.
    if (EncodingOf(text) != encoding) continue;
    const std::map<std::string, std::string> twin_files = run(text);
    FUZZ_CHECK(twin_files.size() == files.size());
    for (const auto& [name, bytes] : files) {
      auto it = twin_files.find(name);
      FUZZ_CHECK(it != twin_files.end());
      FUZZ_CHECK(it->second == InEncoding(bytes, encoding));
    }
  }
}

/// The notes on the final screen's rows 18 to 20, from column 25.
inline std::vector<std::string> ScreenNotes(const MemoryConsole& console) {
  std::vector<std::string> notes;
  for (int row = 18; row <= 20; ++row) {
    const std::string text = console.Text(row);
    if (!text.empty()) notes.push_back(text.substr(std::min<size_t>(24, text.size())));
  }
  return notes;
}

/// The notes a complete run shows: the UTF-8 or UTF-16 note (or the note
/// for a marked text that is not UTF-8), the capacity line when a word was
/// not taken, and the note on locations that sort out of the order of
/// their numbers; three rows at most.
inline std::vector<std::string> ExpectedNotes(TextEncoding encoding, bool refused, int32_t capacity,
                                              bool needs_padding = false) {
  std::vector<std::string> notes;
  if (encoding == TextEncoding::kUtf16) {
    notes.push_back("Giriş UTF-16 idi; çıkış dosyaları UTF-8 (BOM) yazıldı.");
  } else if (IsUtf8(encoding)) {
    notes.push_back("Giriş UTF-8 idi; çıkış dosyaları da UTF-8 yazıldı.");
  }
  if (encoding == TextEncoding::kWindows1254AfterBom) {
    notes.push_back("Başında UTF-8 işareti var; metin Windows-1254 okundu.");
  }
  if (refused) {
    notes.push_back("Yalnızca ilk " + std::to_string(capacity) +
                    " kelime alındı; gerisi okunmadı.");
  }
  if (needs_padding) {
    notes.push_back("Yer numaraları metin gibi sıralandı: 001 gibi yazınız");
    notes.push_back("ya da kavinta.ini'ye \"yer sırası = sayı\" yazınız.");
  }
  if (notes.size() > 3) notes.resize(3);
  return notes;
}

}  // namespace kavinta

namespace kavinta {

/// The concordance of `input` (--concordance, on the command line, over a
/// list of `capacity` records) stands one to one with the index's forms and
/// their locations, or with the list's words and their counts: each form in
/// its order, a line for each location it lists (repeats too), in order.
inline void CheckConcordance(const Program& program, std::string_view input, int32_t capacity) {
  MemoryFileSystem fs;
  fs.files["x.txt"] = std::string(input);
  const Call call = CallProgram(program, fs, {"--concordance", "x.txt"}, false, capacity);
  if (call.status != 0) return;  // no records: nothing to stand by
  const bool index = program.has_locations;
  const std::string concordance = FileTextAsUtf8(fs.files["xBa\xC4\x9Flam.txt"]);
  // The forms of the concordance, each with the locations of its lines.
  std::vector<std::pair<std::string, std::vector<std::string>>> forms;
  std::string_view rest = concordance;
  for (int k = 0; !rest.empty(); ++k) {
    const std::string_view line = TakeLine(rest);
    if (k < 2 || line.empty()) continue;
    // An occurrence's line is indented by 4 (the list: 2), then its
    // location, which may be empty.
    const size_t indent = line.find_first_not_of(' ');
    const size_t at = index ? 4 : 2;
    if (indent >= at) {
      FUZZ_CHECK(!forms.empty());
      forms.back().second.emplace_back(line.substr(at, line.find(' ', at) - at));
    } else if (indent == at - 2) {
      forms.push_back({std::string(line.substr(indent)), {}});
    } else {
      FUZZ_CHECK(index && indent == 0);  // a head
    }
  }
  const std::string listing = FileTextAsUtf8(fs.files["xDizin.txt"]);
  if (index) {
    const IndexText text =
        ReadIndexText(listing, FileTextAsUtf8(fs.files["xSorun.txt"]), Alphabet::BuiltIn());
    FUZZ_CHECK(forms.size() == text.forms.size());
    for (size_t f = 0; f < forms.size(); ++f) {
      std::vector<std::string> locations;
      LocationRun run(text.forms[f].locations);
      RepeatedLocation at;
      while (run.Next(at)) {
        for (int64_t t = 0; t < at.times; ++t) locations.emplace_back(at.location);
      }
      FUZZ_CHECK(forms[f].first == text.forms[f].shown);
      FUZZ_CHECK(forms[f].second == locations);
    }
  } else {
    const ListText list = ReadListText(listing);
    FUZZ_CHECK(forms.size() == list.entries.size());
    for (size_t f = 0; f < forms.size(); ++f) {
      FUZZ_CHECK(static_cast<int64_t>(forms[f].second.size()) == list.entries[f].count);
    }
  }
}

}  // namespace kavinta
