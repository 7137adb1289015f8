#include "run/interactive_run.h"

#include <string>
#include <vector>

#include "console/cp857.h"
#include "run/input_name.h"
#include "run/phases.h"
#include "run/screens.h"
#include "run/window_wait.h"

namespace kavinta {
namespace {

/// The files a run wrote besides its own (CP857) as rows of the final
/// screen's notes, each within the 55 columns right of the notes' column:
/// "Ayrıca yazıldı: a, b," then the rest, two at most, the last ending in
/// "..." where names are left out.
std::vector<std::string> ExtraFilesNote(const std::vector<std::string>& names) {
  constexpr size_t kWidth = 55;
  constexpr size_t kRows = 2;
  std::vector<std::string> rows;
  if (names.empty()) return rows;
  rows.push_back(Utf8ToCp857("Ayrıca yazıldı: "));
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string piece = names[k] + (k + 1 < names.size() ? "," : "");
    std::string& row = rows.back();
    const bool row_empty = row.size() <= 2 || row.back() == ' ';
    if (row.size() + (row_empty ? 0 : 1) + piece.size() <= kWidth) {
      if (!row_empty) row += ' ';
      row += piece;
      continue;
    }
    if (rows.size() == kRows) {
      // No room for the rest: the row ends in "...".
      while (row.size() + 4 > kWidth && row.find(' ') != std::string::npos) {
        row.resize(row.rfind(' '));
      }
      row += " ...";
      return rows;
    }
    rows.push_back("  " + piece);
  }
  return rows;
}

/// The file system's name for a name typed at the console (CP857), cut at
/// 255 bytes as every byte string.
std::string FileNameOfTyped(const std::string& typed) { return Cp857NameToUtf8(CutLine(typed)); }

}  // namespace

void ShowBanner(const Program& program, RunState& s) {
  DrawBanner(s.console, program.title, program.banner_line);
  s.console.Delay(6000);
}

void ReadInput(const Program& program, RunState& s) {
  Console& c = s.console;
  // The settings file of the folder the program runs in, and the alphabet
  // it names, before anything is asked or read.
  std::string error;
  if (!LoadSettings(s.fs, ".", RunChoices(), s.settings, error, program.has_locations)) {
    s.outcome = Outcome::kBadSettings;
    DrawBadSettingsScreen(c, error);
    return;
  }
  const std::string typed = PromptForName(c);
  // A name typed with its ".txt" names the text itself.
  const TextName names = NameTheText(typed, [&s](const std::string& name) {
    std::string id;
    return s.fs.Identity(FileNameOfTyped(name), &id);
  });
  s.base_name = names.base;
  s.text_name = names.text;

  OpenStatus status;
  std::unique_ptr<InputFile> input = s.fs.OpenRead(FileNameOfTyped(s.text_name), &status);
  // A name with no text of its own may be an edition of the settings file:
  // every volume is opened before any is read.
  std::vector<std::unique_ptr<InputFile>> volumes;
  const auto edition = s.settings.editions.find(Cp857NameToUtf8(typed));
  if (status == OpenStatus::kNotFound && edition != s.settings.editions.end()) {
    for (const std::string& path : edition->second) {
      volumes.push_back(s.fs.OpenRead(path, &status));
      if (!volumes.back()) {
        s.outcome = Outcome::kNotFound;
        DrawNotFoundScreen(c, CutLine(Utf8ToCp857(path)));
        return;
      }
    }
    s.volume_signs = VolumeSigns(edition->second, s.settings);
    s.volume_paths = edition->second;
  }
  if (status == OpenStatus::kNotFound) {
    s.outcome = Outcome::kNotFound;
    DrawNotFoundScreen(c, typed);
    return;
  }
  // Any other failed open reads as an input without lines.
  if (program.asks_count_question) {
    CountAnswer answer = AskCountQuestion(c);
    if (answer == CountAnswer::kKeysRanOut) {
      s.keys_ran_out = true;
      return;
    }
    s.with_counts = answer == CountAnswer::kYes;
  }
  DrawWorkingScreen(c, program.title, s.base_name, program.asks_count_question,
                    s.settings.AlphabetName());
  s.progress_bar.DrawTrack();
  DrawPhaseLabel(c, Phase::kReading);
  c.SetForeground(kBlue);

  BarProgress progress(s.progress_bar, c);
  bool a_volume_was_cut = false;
  const int32_t volume_capacity = s.records.capacity();
  if (!volumes.empty()) {
    // An edition holds ten volumes' worth, each volume one text's.
    s.records = RecordList(1);
    s.records = RecordList(10 * volume_capacity);
  }
  const ReadReport read =
      volumes.empty()
          ? ReadRecords(program, std::move(input), s.records, s.bytes_read, progress, s.settings)
          : ReadVolumes(program, std::move(volumes), s.records, volume_capacity, s.bytes_read,
                        progress, s.settings, a_volume_was_cut);
  s.input_size = read.input_size;
  s.encoding = read.encoding;
  s.spellings = read.spellings;
  const bool read_ok = read.ok;
  s.progress_bar.DrawTrack();
  if (s.records.refused()) {
    s.notes.push_back(Utf8ToCp857("Yalnızca ilk ") + std::to_string(s.records.capacity()) +
                      Utf8ToCp857(" kelime alındı; gerisi okunmadı."));
  }
  if (a_volume_was_cut) {
    s.notes.push_back(Utf8ToCp857("Bir cildin yalnızca ilk ") + std::to_string(volume_capacity) +
                      Utf8ToCp857(" kelimesi alındı."));
  }
  s.locations_need_padding = read.locations_need_padding;
  if (s.records.out_of_memory()) {
    s.outcome = Outcome::kOutOfMemory;
    DrawOutOfMemoryScreen(c);
  } else if (!read_ok) {
    s.outcome = Outcome::kReadError;
    DrawReadErrorScreen(c, s.text_name);
  } else if (s.records.size() == 0) {
    s.outcome = Outcome::kNoRecords;
    DrawNoRecordsScreen(c, s.base_name);
  }
}

void SortRecords(RunState& s) {
  Console& c = s.console;
  c.SetForeground(kYellow);
  s.progress_bar.DrawTrack();
  DrawPhaseLabel(c, Phase::kSorting);
  c.SetForeground(kBlue);
  BarProgress progress(s.progress_bar, c);
  SortRecords(s.records, progress);
  s.progress_bar.DrawTrack();
}

void WriteOutput(const Program& program, RunState& s) {
  Console& c = s.console;
  const std::string input_name = FileNameOfTyped(s.text_name);
  std::vector<OutputName> names;
  for (const OutputSpec& output : program.outputs) {
    OutputName name;
    // An edition's files all take its name (NAMEMBS.txt too).
    const bool fixed = output.fixed_name && s.volume_signs.empty();
    name.shown_name =
        CutLine(fixed ? std::string(output.suffix) : s.base_name + std::string(output.suffix));
    name.file_name = Cp857NameToUtf8(name.shown_name);
    // A file of a fixed name may be the input itself: it is left alone.
    name.is_input = fixed && s.fs.SameFile(input_name, name.file_name);
    names.push_back(std::move(name));
  }
  FileWriting writing(program, s.fs, names, s.settings, true);
  if (s.volume_paths.empty()) {
    writing.ReadAgainFrom({FileNameOfTyped(s.text_name)}, false, s.records.capacity());
  } else {
    writing.ReadAgainFrom(s.volume_paths, true, s.records.capacity() / 10);
  }

  c.SetForeground(kYellow);
  s.progress_bar.DrawTrack();
  DrawPhaseLabel(c, Phase::kWriting);
  c.SetForeground(kBlue);
  BarProgress progress(s.progress_bar, c);
  WriteOptions options = OptionsOf(s.with_counts, s.settings, s.encoding, s.spellings.get());
  if (!s.volume_signs.empty() && program.has_locations) options.volume_signs = &s.volume_signs;
  writing.Write(s.records, options, progress);
  s.progress_bar.DrawTrack();

  WriteReport report = writing.Commit();
  if (!report.ok) {
    s.failure = Utf8ToCp857("Çıkış dosyası yazılamadı: ") + report.failed_name;
    // Built by appending: GCC 12 at -O3 reports a false -Wrestrict for
    // "(" + std::string.
    if (!report.reason.empty()) {
      s.notes.push_back(std::string("(").append(Utf8ToCp857(report.reason)).append(")"));
    }
    if (report.changed.empty()) {
      s.notes.push_back(Utf8ToCp857("Önceki dosyalar olduğu gibi kaldı."));
    } else {
      // Each name that changed all the same, on its own line.
      s.notes.push_back(Utf8ToCp857("Eskisi geri konamayan dosyalar:"));
      for (const std::string& name : report.changed) s.notes.push_back("  " + name);
    }
  } else {
    if (s.encoding == TextEncoding::kUtf16) {
      s.notes.insert(s.notes.begin(),
                     Utf8ToCp857("Giriş UTF-16 idi; çıkış dosyaları UTF-8 (BOM) yazıldı."));
    } else if (IsUtf8(s.encoding)) {
      s.notes.insert(s.notes.begin(),
                     Utf8ToCp857("Giriş UTF-8 idi; çıkış dosyaları da UTF-8 yazıldı."));
    } else if (s.encoding == TextEncoding::kWindows1254AfterBom) {
      s.notes.insert(s.notes.begin(),
                     Utf8ToCp857("Başında UTF-8 işareti var; metin Windows-1254 okundu."));
    }
    // The files written besides, before the padding note: the notes have
    // three rows.
    std::vector<std::string> extras;
    for (const OutputName& extra : writing.extra_names()) extras.push_back(extra.shown_name);
    for (std::string& row : ExtraFilesNote(extras)) s.notes.push_back(std::move(row));
    if (s.locations_need_padding) {
      for (std::string_view line : kPaddingNote) s.notes.push_back(Utf8ToCp857(line));
    }
    for (const auto& [note, name] : report.earlier_stayed) {
      s.notes.push_back(Utf8ToCp857(note) + name);
    }
    for (const OutputName& name : names) {
      if (name.is_input) {
        s.notes.push_back(name.shown_name + Utf8ToCp857(" giriş dosyası olduğu için yazılmadı."));
      }
    }
  }
  DrawFinalTexts(c, s.failure, s.notes);
}

int RunInteractive(const Program& program, RunState& s) {
  Console& c = s.console;
  if (!WaitForLargeEnoughWindow(c)) {
    c.Finish();
    return 0;
  }
  c.FollowWindow(kNeededWindow, WaitWhileTooSmall);
  ShowBanner(program, s);
  ReadInput(program, s);
  if (s.keys_ran_out) {
    c.Finish();
    return 0;
  }
  if (s.outcome == Outcome::kGoOn) {
    SortRecords(s);
    WriteOutput(program, s);
  }
  DrawClosingPrompt(c);
  // The key is never read; the wait ends as soon as one is pending.
  while (!c.KeyPending()) {
    if (c.InputEnded()) break;
    c.Idle();
  }
  c.Finish();
  return 0;
}

}  // namespace kavinta
