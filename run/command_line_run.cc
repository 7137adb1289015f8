// The runs of a command line: each FILE read, sorted and written as the
// interactive run would, its progress on a line of standard error, what
// became of it on standard output, and the exit status of the whole call.
#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "records/two_threads.h"
#include "run/command_line.h"
#include "run/input_name.h"
#include "run/phases.h"

namespace kavinta {
namespace {

/// A path without a leading "./", so that two spellings of one name compare
/// equal.
std::string Plain(const std::string& path) {
  std::string p = path;
  while (p.size() > 2 && p[0] == '.' && (p[1] == '/' || p[1] == '\\')) p.erase(0, 2);
  return p;
}

/// One FILE of the call: the input and the names of its outputs.
struct Job {
  std::string input;            ///< the input's path, as the file system takes it
  std::string shown;            ///< the input as the messages show it
  bool standard_input = false;  ///< "-": the input is the process's standard input
  std::vector<OutputName> outputs;
  RunSettings settings;  ///< the text's settings file and the command line
  /// An index (or a list) over several volumes (--merge): their paths, in
  /// order; empty for one text.
  std::vector<std::string> volumes;
};

Job MakeJob(const Program& program, const CommandLine& c, const std::string& file) {
  Job job;
  job.standard_input = file == "-";
  // Standard input's outputs are named from --name, or "stdin", in the
  // current folder unless the name or -o gives another.
  const TextName names = job.standard_input
                             ? TextName{c.input_name.empty() ? "stdin" : c.input_name, file}
                             : NameTheText(file);
  job.input = names.text;
  job.shown = job.standard_input ? "standart giriş" : job.input;
  const std::string& stem_with_folder = names.base;
  const std::string stem = FileNameOf(stem_with_folder);
  const bool has_folder = stem.size() != stem_with_folder.size();
  const std::string folder = !c.output_folder.empty() ? c.output_folder
                             : has_folder             ? FolderOf(stem_with_folder)
                                                      : ".";
  for (const OutputSpec& output : program.outputs) {
    // A file of a fixed name would be written over by the next FILE of the
    // call: with several, each takes its text's base name.
    std::string name = output.fixed_name && c.files.size() == 1 ? std::string(output.suffix)
                                                                : stem + std::string(output.suffix);
    OutputName out;
    out.file_name = JoinPath(folder, name);
    out.shown_name = out.file_name;
    job.outputs.push_back(std::move(out));
  }
  return job;
}

/// The one job of --merge NAME: the FILEs as volumes, the outputs named
/// NAME (NAMEMBS.txt too), in the current folder or -o DIR.
Job MakeMergedJob(const Program& program, const CommandLine& c) {
  Job job;
  job.input = c.merge_name;
  job.shown = c.merge_name;
  for (const std::string& file : c.files) job.volumes.push_back(NameTheText(file).text);
  const std::string folder = c.output_folder.empty() ? "." : c.output_folder;
  for (const OutputSpec& output : program.outputs) {
    OutputName out;
    out.file_name = JoinPath(folder, c.merge_name + std::string(output.suffix));
    out.shown_name = out.file_name;
    job.outputs.push_back(std::move(out));
  }
  return job;
}

/// The phases of one FILE as a line on standard error:
///   "cilt1.txt  2/3 sıralanıyor  45 %"
/// redrawn in place at most every tenth of a second, and nothing of it when
/// standard error is not a terminal or the call is quiet.
class ProgressLine {
 public:
  ProgressLine(CommandLineOutput& output, bool shown) : output_(output), shown_(shown) {}
  ~ProgressLine() { Clear(); }

  void Phase(std::string_view file, std::string_view phase) {
    file_ = std::string(file);
    phase_ = std::string(phase);
    percent_ = -1;
    Draw(true);
  }
  void Percent(int percent) {
    percent_ = percent;
    Draw(false);
  }
  void Clear() {
    if (width_ > 0) {
      // Built by appending: GCC 12 reports a false -Wrestrict for "\r" + std::string.
      std::string blank(1, '\r');
      blank.append(width_, ' ').push_back('\r');
      output_.Err(blank);
    }
    width_ = 0;
  }

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(bool now) {
    if (!shown_) return;
    const Clock::time_point t = Clock::now();
    if (!now && t - last_ < std::chrono::milliseconds(100)) return;
    last_ = t;
    std::string line = file_ + "  " + phase_;
    if (percent_ >= 0) line += "  " + std::to_string(percent_) + " %";
    size_t width = 0;
    for (char ch : line) width += (static_cast<uint8_t>(ch) & 0xC0) != 0x80 ? 1 : 0;
    std::string text(1, '\r');
    text += line;
    if (width < width_) text += std::string(width_ - width, ' ');
    width_ = width;
    output_.Err(text);
  }

  CommandLineOutput& output_;
  const bool shown_;
  std::string file_, phase_;
  int percent_ = -1;
  size_t width_ = 0;
  Clock::time_point last_{};
};

/// A phase's progress as the percent of the progress line.
class LineProgress : public PhaseProgress {
 public:
  LineProgress(ProgressLine& line, CommandLineOutput& output) : line_(line), output_(output) {}
  void Tick() override { output_.Poll(); }

 protected:
  int64_t Show(int64_t done, int64_t total) override {
    output_.Poll();
    if (total <= 0) return std::numeric_limits<int64_t>::max();
    const int64_t percent = std::min<int64_t>(100, done * 100 / total);
    line_.Percent(static_cast<int>(percent));
    return percent >= 100 ? std::numeric_limits<int64_t>::max()
                          : ((percent + 1) * total + 99) / 100;
  }

 private:
  ProgressLine& line_;
  CommandLineOutput& output_;
};

/// What became of one FILE.
int RunJob(const Program& program, const CommandLine& c, const Job& job, FileSystem& fs,
           CommandLineOutput& output, int32_t capacity) {
  const std::string who = std::string(program.command) + ": ";
  // Every volume is opened before any is read: a missing one stops the run
  // before anything is written.
  std::vector<std::unique_ptr<InputFile>> inputs;
  const std::vector<std::string> names =
      job.volumes.empty() ? std::vector<std::string>{job.input} : job.volumes;
  for (const std::string& name : names) {
    OpenStatus status = OpenStatus::kOtherFailure;
    inputs.push_back(job.standard_input ? fs.OpenStandardInput() : fs.OpenRead(name, &status));
    if (!inputs.back()) {
      const std::string shown = job.volumes.empty() ? job.shown : job.shown + ": cilt " + name;
      output.Err(
          who + shown +
          (status == OpenStatus::kNotFound ? ": dosya bulunamadı\n" : ": dosya açılamadı\n"));
      return kExitInputFailed;
    }
  }
  ProgressLine line(output, !c.quiet && output.ErrIsTerminal());
  // An index over several volumes holds ten volumes' worth, each volume
  // one text's.
  RecordList records(job.volumes.empty() ? capacity : 10 * capacity);
  int64_t bytes_read = 0;
  ReadReport read;
  bool a_volume_was_cut = false;
  {
    line.Phase(job.shown, "1/3 okunuyor");
    LineProgress progress(line, output);
    read = job.volumes.empty() ? ReadRecords(program, std::move(inputs[0]), records, bytes_read,
                                             progress, job.settings)
                               : ReadVolumes(program, std::move(inputs), records, capacity,
                                             bytes_read, progress, job.settings, a_volume_was_cut);
  }
  const bool read_ok = read.ok;
  if (records.out_of_memory()) {
    line.Clear();
    output.Err(who + job.shown + ": bellek yetmedi; hiçbir dosyaya dokunulmadı\n");
    return kExitOutputFailed;
  }
  if (!read_ok) {
    line.Clear();
    output.Err(who + job.shown + ": dosya okunamadı; önceki dosyalar olduğu gibi kaldı\n");
    return kExitInputFailed;
  }
  if (records.size() == 0) {
    line.Clear();
    output.Err(who + job.shown + ": dizin için uygun kayıt bulunamadı\n");
    return kExitInputFailed;
  }
  {
    line.Phase(job.shown, "2/3 sıralanıyor");
    LineProgress progress(line, output);
    SortRecords(records, progress);
  }
  FileWriting writing(program, fs, job.outputs, job.settings);
  if (!job.standard_input) {
    writing.ReadAgainFrom(job.volumes.empty() ? std::vector<std::string>{job.input} : job.volumes,
                          !job.volumes.empty(), capacity);
  }
  {
    line.Phase(job.shown, "3/3 yazılıyor");
    LineProgress progress(line, output);
    WriteOptions options =
        OptionsOf(c.options.with_counts, job.settings, read.encoding, read.spellings.get());
    const std::vector<std::string> signs = VolumeSigns(job.volumes, job.settings);
    if (!job.volumes.empty() && program.has_locations) options.volume_signs = &signs;
    writing.Write(records, options, progress);
  }
  WriteReport report = writing.Commit();
  line.Clear();
  if (records.refused()) {
    output.Err(who + job.shown + ": yalnızca ilk " + std::to_string(records.capacity()) +
               " kelime alındı; gerisi okunmadı\n");
  }
  if (a_volume_was_cut) {
    output.Err(who + job.shown + ": bir cildin yalnızca ilk " + std::to_string(capacity) +
               " kelimesi alındı; gerisi okunmadı\n");
  }
  if (!report.ok) {
    std::string message = who + "çıkış dosyası yazılamadı: " + report.failed_name;
    if (!report.reason.empty()) message += " (" + report.reason + ")";
    if (report.changed.empty()) {
      message += "; önceki dosyalar olduğu gibi kaldı\n";
    } else {
      message += "; eskisi geri konamayan dosyalar:";
      for (const std::string& name : report.changed) message += " " + name;
      message += "\n";
    }
    output.Err(message);
    return kExitOutputFailed;
  }
  for (const auto& [note, name] : report.earlier_stayed)
    output.Err(who + std::string(note) + name + "\n");
  if (read.locations_need_padding)
    output.Err(who + job.shown + ": " + std::string(kPaddingMessage) + "\n");
  std::string summary = job.shown + ": " + std::to_string(records.size()) + " kelime, " +
                        std::to_string(report.result.heads) + " madde başı";
  if (!job.settings.AlphabetName().empty()) summary += ", alfabe " + job.settings.AlphabetName();
  summary += "; yazıldı";
  if (read.encoding == TextEncoding::kUtf16) {
    summary += " (UTF-16 okundu; çıkış UTF-8, başında işaretiyle):";
  } else if (IsUtf8(read.encoding)) {
    summary += " (UTF-8, girişi gibi):";
  } else if (read.encoding == TextEncoding::kWindows1254AfterBom) {
    summary += " (başında UTF-8 işareti var; metin Windows-1254 okundu):";
  } else {
    summary += ":";
  }
  for (size_t k = 0; k < job.outputs.size(); ++k) {
    if (report.result.keep[k]) summary += " " + job.outputs[k].shown_name;
  }
  for (const OutputName& document : writing.extra_names()) summary += " " + document.shown_name;
  output.Out(summary + "\n");
  return kExitDone;
}

}  // namespace

int RunCommandLine(const Program& program, const CommandLine& c, FileSystem& fs,
                   CommandLineOutput& output, int32_t capacity) {
  const std::string who = std::string(program.command) + ": ";
  switch (c.action) {
    case CommandLine::Action::kHelp:
      output.Out(HelpText(program));
      return kExitDone;
    case CommandLine::Action::kVersion:
      output.Out(VersionText(program));
      return kExitDone;
    case CommandLine::Action::kUsageError:
    case CommandLine::Action::kInteractive:
      output.Err(who + c.error + "\nAyrıntılar için: " + std::string(program.command) +
                 " --help\n");
      return kExitUsage;
    case CommandLine::Action::kRun:
      break;
  }
  auto usage = [&](const std::string& message) {
    output.Err(who + message + "\nAyrıntılar için: " + std::string(program.command) + " --help\n");
    return kExitUsage;
  };
  if (c.threads > 0) SetThreadCount(c.threads);
  if (!c.output_folder.empty() && !fs.IsFolder(c.output_folder)) {
    std::string ignored;
    return usage(
        (fs.Identity(c.output_folder, &ignored) ? "bir klasör değil: " : "böyle bir klasör yok: ") +
        c.output_folder);
  }
  std::vector<Job> jobs;
  if (!c.merge_name.empty()) {
    jobs.push_back(MakeMergedJob(program, c));
  } else {
    for (const std::string& file : c.files) jobs.push_back(MakeJob(program, c, file));
  }
  // Nothing is written when an output would land on an input, or two texts
  // would write the same file: each name, and each existing file's
  // identity, is looked up once in a set, so that a call of thousands of
  // texts is checked in time linear in them.
  std::set<std::string> inputs, input_files, outputs;
  for (const Job& job : jobs) {
    if (job.standard_input) continue;
    for (const std::string& input :
         job.volumes.empty() ? std::vector<std::string>{job.input} : job.volumes) {
      inputs.insert(Plain(input));
      std::string id;
      if (fs.Identity(input, &id)) input_files.insert(id);
    }
  }
  // The fault of an output's name, or an empty string.
  const auto name_fault = [&](const OutputName& out) {
    const std::string name = Plain(out.file_name);
    std::string id;
    const bool on_input =
        inputs.count(name) != 0 || (fs.Identity(out.file_name, &id) && input_files.count(id) != 0);
    if (on_input) return "çıkış dosyası bir girişin üzerine yazılırdı: " + out.shown_name;
    if (!outputs.insert(name).second) {
      return "iki giriş aynı çıkış dosyasını yazardı: " + out.shown_name;
    }
    return std::string();
  };
  for (const Job& job : jobs) {
    for (const OutputName& out : job.outputs) {
      const std::string fault = name_fault(out);
      if (!fault.empty()) return usage(fault);
    }
  }
  // Each text goes by the settings file of its folder: all are read, and
  // their alphabets, before any text is, so that a fault in one writes
  // nothing at all.
  std::map<std::string, RunSettings> settings_of_folder;
  for (Job& job : jobs) {
    // An index over several volumes goes by the current folder's settings.
    const std::string folder =
        job.standard_input || !job.volumes.empty() ? "." : FolderOf(job.input);
    auto known = settings_of_folder.find(folder);
    if (known == settings_of_folder.end()) {
      RunSettings settings;
      std::string error;
      if (!LoadSettings(fs, folder, c.choices, settings, error, program.has_locations)) {
        output.Err(who + error + "\n");
        return kExitUsage;
      }
      known = settings_of_folder.emplace(folder, std::move(settings)).first;
    }
    job.settings = known->second;
  }
  // The documents, as the settings ask for them, by the same rules.
  for (const Job& job : jobs) {
    if (job.standard_input && (job.settings.concordance || job.settings.by_count)) {
      return usage("standart giriş ikinci kez okunamaz: bağlam ve sıklık sırası bir dosya ister");
    }
    for (const OutputName& out : ExtraNames(program, job.outputs[0], job.settings)) {
      const std::string fault = name_fault(out);
      if (!fault.empty()) return usage(fault);
    }
  }
  int status = kExitDone;
  for (const Job& job : jobs)
    status = std::max(status, RunJob(program, c, job, fs, output, capacity));
  return status;
}

}  // namespace kavinta
