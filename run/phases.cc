#include "run/phases.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "console/cp857.h"
#include "formats/documents.h"
#include "formats/frequency_order.h"
#include "formats/reverse_index.h"
#include "formats/statistics.h"
#include "os/large_memory.h"
#include "records/two_threads.h"
#include "run/bar_cells.h"
#include "run/occurrences.h"
#include "run/two_part_reading.h"

namespace kavinta {
namespace {

/// An input read as a whole: it has no parts to be read at once.
class WithoutParts : public InputFile {
 public:
  explicit WithoutParts(InputFile& input) : input_(input) {}
  long Read(uint8_t* buf, size_t n) override { return input_.Read(buf, n); }
  int64_t Size() override { return input_.Size(); }
  bool Rewind() override { return input_.Rewind(); }

 private:
  InputFile& input_;
};

/// An output file whose text is also kept in memory, in UTF-8, for the
/// documents made from it; `file` may be null (the text is only kept). The
/// text grows in one large block, which the system moves rather than copies
/// where it can, so that a large index is held once, not twice over.
class KeptOutput : public OutputFile {
 public:
  KeptOutput(OutputFile* file, TextEncoding encoding) : file_(file), utf8_(IsUtf8(encoding)) {}
  void Write(const void* p, size_t n) override {
    if (file_ != nullptr) file_->Write(p, n);
    // A Windows-1254 byte is at most three bytes of UTF-8.
    const size_t most = utf8_ ? n : 3 * n;
    if (failed_ || !Room(most)) return;
    const auto* bytes = static_cast<const uint8_t*>(p);
    if (utf8_) {
      std::memcpy(block_.get() + used_, bytes, n);
      used_ += n;
    } else {
      used_ += Windows1254ToUtf8(bytes, n, block_.get() + used_);
    }
  }
  bool Close() override { return file_ == nullptr || file_->Close(); }
  bool Commit() override { return file_ == nullptr || file_->Commit(); }
  bool Undo() override { return file_ == nullptr || file_->Undo(); }
  std::string error() const override { return file_ != nullptr ? file_->error() : ""; }

  /// Whether memory for the text ran out.
  bool failed() const { return failed_; }
  std::string_view text() const { return {reinterpret_cast<const char*>(block_.get()), used_}; }

 private:
  /// Room for `n` more bytes; false (and failed) without memory.
  bool Room(size_t n) {
    if (size_ - used_ >= n) return true;
    const size_t size = std::max(used_ + n, std::max<size_t>(size_ + size_ / 2, 1 << 20));
    if (!block_.Resize(size)) {
      failed_ = true;
      block_.Reset();
      return false;
    }
    size_ = size;
    return true;
  }

  OutputFile* file_;
  const bool utf8_;
  LargeBlock block_;
  size_t size_ = 0;
  size_t used_ = 0;
  bool failed_ = false;
};

/// Writes UTF-8 text in a run's encoding: as it is (after the byte order
/// mark where the run writes one), or as Windows-1254, a character it lacks
/// as "?".
void WriteText(std::string_view utf8, TextEncoding encoding, OutputFile& file) {
  if (IsUtf8(encoding)) {
    if (WritesBom(encoding)) file.Write(kUtf8Bom, sizeof kUtf8Bom);
    file.Write(utf8.data(), utf8.size());
    return;
  }
  std::string bytes;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t code_point = NextCodePointOf(utf8, i);
    const uint8_t byte =
        code_point < 0x80 ? static_cast<uint8_t>(code_point) : ExactWindows1254Byte(code_point);
    bytes += byte != 0 ? static_cast<char>(byte) : '?';
  }
  file.Write(bytes.data(), bytes.size());
}

/// The text files the documents are made from: the index and its problem
/// file, or the frequency list.
constexpr size_t kDocumentSources = 2;

}  // namespace

std::vector<OutputName> ExtraNames(const Program& program, const OutputName& text,
                                   const RunSettings& settings, bool shown_in_cp857) {
  const auto renamed = [&program](const std::string& name, std::string_view ending) {
    // The index file's name without the program's ending for it.
    std::string base = name;
    const std::string_view suffix = program.outputs[0].suffix;
    if (base.ends_with(suffix)) base.resize(base.size() - suffix.size());
    return base.append(ending);
  };
  const bool html = (settings.formats & kFormatHtml) != 0;
  const std::pair<bool, std::string_view> kinds[] = {
      {(settings.formats & kFormatDocx) != 0, "Dizin.docx"},
      {html, "Dizin.html"},
      {settings.glossary != nullptr && program.has_locations, "Anlam-eksik.txt"},
      {settings.concordance, "Bağlam.txt"},
      {settings.reverse, "Ters.txt"},
      {settings.reverse && html, "Ters.html"},
      {settings.by_count && !program.has_locations, "Sıklık.txt"},
  };
  std::vector<OutputName> names;
  for (const auto& [wanted, ending] : kinds) {
    if (!wanted) continue;
    OutputName name;
    name.file_name = renamed(text.file_name, ending);
    name.shown_name = renamed(text.shown_name, shown_in_cp857 ? Utf8ToCp857(ending) : ending);
    names.push_back(std::move(name));
  }
  return names;
}

namespace {

/// ReadRecords, with the spellings counted into `spellings` (null: not
/// counted) and each location after `volume` (0: none).
ReadReport ReadInto(const Program& program, std::unique_ptr<InputFile> input, RecordList& records,
                    int64_t& bytes_read, PhaseProgress& progress, const RunSettings& settings,
                    SpellingCounter* spellings, uint8_t volume) {
  const Alphabet& alphabet = settings.alphabet ? *settings.alphabet : Alphabet::BuiltIn();
  ReadReport report;
  DecodedInput decoded = DecodeInput(std::move(input), progress, &alphabet.characters());
  if (decoded.read_error) {
    report.ok = false;
    return report;
  }
  report.encoding = decoded.encoding;
  report.input_size = decoded.input ? decoded.input->Size() : -1;
  // Spellings are counted in the order of the text, so the text is read
  // on one thread.
  std::unique_ptr<InputFile> whole;
  InputFile* input_read = decoded.input.get();
  if (spellings != nullptr && input_read != nullptr) {
    whole = std::make_unique<WithoutParts>(*input_read);
    input_read = whole.get();
  }
  WordReading reading = ReadingOf(program, alphabet, IsUtf8(decoded.encoding),
                                  settings.locations_by_number, spellings);
  reading.volume = program.has_locations ? volume : 0;
  report.ok = ReadLinesInParts(input_read, SinksOf(program, reading), records, report.input_size,
                               bytes_read, progress);
  return report;
}

/// What the reading of a whole list leaves besides its records: the words'
/// spellings, and whether its locations need padding.
void EndReading(const Program& program, const RunSettings& settings, const RecordList& records,
                const SpellingCounter* spellings, ReadReport& report) {
  const Alphabet& alphabet = settings.alphabet ? *settings.alphabet : Alphabet::BuiltIn();
  if (spellings != nullptr) {
    report.spellings = std::make_shared<ShownSpellings>(
        *spellings, alphabet.coding(program.has_locations), program.head_of);
  }
  report.locations_need_padding = !settings.locations_by_number && report.ok &&
                                  !records.out_of_memory() && records.size() > 0 &&
                                  program.locations_need_padding != nullptr &&
                                  program.locations_need_padding(records);
}

/// The progress of one volume as a stretch of the progress over all of
/// them, by their sizes.
class VolumeProgress : public PhaseProgress {
 public:
  VolumeProgress(PhaseProgress& all, int64_t before, int64_t size, int64_t total)
      : all_(all), before_(before), size_(size), total_(total) {}
  void Tick() override { all_.Tick(); }

 private:
  int64_t Show(int64_t done, int64_t total) override {
    const int64_t part =
        total > 0 ? static_cast<int64_t>(static_cast<double>(done) / static_cast<double>(total) *
                                         static_cast<double>(size_))
                  : 0;
    all_.Step(before_ + std::min(part, size_), total_);
    // The next step that may move the bar by a thousandth of the whole.
    return done + std::max<int64_t>(1, total / 1000);
  }

  PhaseProgress& all_;
  int64_t before_, size_, total_;
};

}  // namespace

ReadReport ReadRecords(const Program& program, std::unique_ptr<InputFile> input,
                       RecordList& records, int64_t& bytes_read, PhaseProgress& progress,
                       const RunSettings& settings) {
  std::unique_ptr<SpellingCounter> spellings;
  if (settings.as_written && input != nullptr) spellings = std::make_unique<SpellingCounter>();
  ReadReport report = ReadInto(program, std::move(input), records, bytes_read, progress, settings,
                               spellings.get(), 0);
  if (report.ok) EndReading(program, settings, records, spellings.get(), report);
  return report;
}

ReadReport ReadVolumes(const Program& program, std::vector<std::unique_ptr<InputFile>> inputs,
                       RecordList& records, int32_t volume_capacity, int64_t& bytes_read,
                       PhaseProgress& progress, const RunSettings& settings,
                       bool& a_volume_was_cut) {
  const size_t count = inputs.size();
  std::vector<int64_t> sizes;
  int64_t total = 0;
  for (const auto& input : inputs) {
    sizes.push_back(std::max<int64_t>(input->Size(), 0));
    total += sizes.back();
  }
  std::unique_ptr<SpellingCounter> spellings;
  if (settings.as_written) spellings = std::make_unique<SpellingCounter>();
  ReadReport report;
  bool utf8 = false;
  a_volume_was_cut = false;
  // A volume's reading: false where it failed and the reading must stop.
  const auto read_well = [&](const ReadReport& one) {
    if (!one.ok) {
      report.ok = false;
      return false;
    }
    // The output is UTF-8 where a volume was: letters Windows-1254 lacks
    // stay.
    if (IsUtf8(one.encoding) && !utf8) {
      report.encoding = one.encoding;
      utf8 = true;
    }
    return true;
  };
  // A volume read into a list of its own joins the edition's; false where
  // the reading must stop.
  const auto take = [&](const ReadReport& one, RecordList& volume) {
    if (!read_well(one)) return false;
    a_volume_was_cut = a_volume_was_cut || volume.refused();
    if (volume.out_of_memory()) {
      records.MarkOutOfMemory();
      return false;
    }
    // The edition's list is joined again and again: its block grows in
    // place where the keys are copied in, not moved.
    return records.AppendList(volume, false);
  };
  // Two volumes are read at once where a second thread may run: one on it,
  // into a list that takes all its volumes one after another, and one here,
  // straight into the edition's list, each volume in one part (a volume's
  // own parts would want more threads) and up to its own capacity. The two
  // lists are joined once, at the end, as the two parts of one text are: a
  // list for each volume would fill fresh memory, and hold each word once
  // per volume, only to be copied into the edition's. The spellings are
  // counted in the order of the text, on one thread.
  std::unique_ptr<RecordList> theirs;
  // Whether volumes may still be read straight into the edition's list:
  // a list that another has joined takes no further records of its own.
  bool straight = true;
  const auto join_theirs = [&] {
    if (theirs == nullptr) return;
    straight = false;
    if (!records.AppendList(*theirs)) records.MarkOutOfMemory();
    theirs.reset();
  };
  int64_t before = 0;
  for (size_t v = 0; v < count;) {
    // Where the edition might not hold two more whole volumes (past ten
    // volumes' worth), each volume is read alone.
    const int64_t held = int64_t{records.size()} + (theirs != nullptr ? theirs->size() : 0);
    const bool room_for_two = records.capacity() - held >= 2 * int64_t{volume_capacity};
    struct Next {
      std::unique_ptr<InputFile> input, whole;
      ReadReport report;
      int64_t read = 0;
    };
    std::unique_ptr<Next> next;
    SecondThread thread;
    bool paired = false;
    if (spellings == nullptr && v + 1 < count && room_for_two && straight) {
      if (theirs == nullptr) theirs = std::make_unique<RecordList>(records.capacity());
      theirs->LimitTo(theirs->size() + volume_capacity);
      next = std::make_unique<Next>();
      next->input = std::move(inputs[v + 1]);
      next->whole = std::make_unique<WithoutParts>(*next->input);
      paired = thread.Start([&program, &settings, part = next.get(), list = theirs.get(), v] {
        NoProgress quiet;
        part->report = ReadInto(program, std::move(part->whole), *list, part->read, quiet, settings,
                                nullptr, static_cast<uint8_t>(v + 2));
      });
      if (!paired) {
        inputs[v + 1] = std::move(next->input);
        next.reset();
      }
    }
    std::unique_ptr<InputFile> input = std::move(inputs[v]);
    VolumeProgress part(progress, before, sizes[v], total);
    int64_t read = 0;
    if (paired) {
      records.LimitTo(records.size() + volume_capacity);
      const ReadReport one = ReadInto(program, std::make_unique<WithoutParts>(*input), records,
                                      read, part, settings, nullptr, static_cast<uint8_t>(v + 1));
      thread.Join([&progress] { progress.Tick(); });
      bytes_read += read + next->read;
      before += sizes[v] + sizes[v + 1];
      progress.Step(before, total);
      const bool well = read_well(one) && read_well(next->report);
      a_volume_was_cut = a_volume_was_cut || records.refused() || theirs->refused();
      records.RemoveLimit();
      theirs->RemoveLimit();
      if (!well) break;
      if (records.out_of_memory() || theirs->out_of_memory()) {
        records.MarkOutOfMemory();
        break;
      }
      v += 2;
      continue;
    }
    // One volume alone, after the second thread's volumes have joined the
    // edition's list.
    join_theirs();
    if (records.out_of_memory()) break;
    straight = false;
    RecordList volume(volume_capacity);
    // Near the edition's capacity a volume is read up to what the edition
    // still holds: an edition past it is cut there and says so, as one text
    // past its own is.
    const int64_t room = records.capacity() - records.size();
    const bool last_room = room <= volume_capacity;
    if (last_room) volume.LimitTo(static_cast<int32_t>(room));
    // In parts where a second thread may run.
    const ReadReport one = ReadInto(program, std::move(input), volume, read, part, settings,
                                    spellings.get(), static_cast<uint8_t>(v + 1));
    bytes_read += read;
    before += sizes[v];
    const bool edition_full = last_room && volume.refused();
    if (!take(one, volume)) break;
    if (edition_full) {
      records.MarkRefused();
      break;
    }
    v += 1;
  }
  join_theirs();
  progress.Step(total, total);
  if (report.ok) EndReading(program, settings, records, spellings.get(), report);
  return report;
}

std::vector<std::string> VolumeSigns(const std::vector<std::string>& paths,
                                     const RunSettings& settings) {
  const Alphabet& alphabet = settings.alphabet ? *settings.alphabet : Alphabet::BuiltIn();
  std::vector<std::string> signs;
  for (const std::string& path : paths) {
    std::string base = FileNameOf(path);
    if (base.size() > 4 && base.ends_with(".txt")) base.resize(base.size() - 4);
    const std::string sign = settings.SignOf(base);
    std::string bytes;
    for (size_t i = 0; i < sign.size();) {
      bytes += static_cast<char>(alphabet.characters().ByteOf(NextCodePointOf(sign, i)));
    }
    signs.push_back(bytes.substr(0, kMaxVolumeSign));
  }
  return signs;
}

WriteOptions OptionsOf(bool with_counts, const RunSettings& settings, TextEncoding encoding,
                       const ShownSpellings* spellings) {
  WriteOptions options;
  options.with_counts = with_counts;
  options.encoding = encoding;
  options.alphabet = settings.alphabet.get();
  options.spellings = spellings;
  options.locations_by_number = settings.locations_by_number;
  options.tilde_forms = settings.tilde_forms;
  options.stop_list = settings.stop_list.get();
  return options;
}

void SortRecords(RecordList& records, PhaseProgress& progress) {
  SortSteps steps(progress, records.size());
  records.Sort(1, records.size(), &steps);
}

FileWriting::FileWriting(const Program& program, FileSystem& fs, std::vector<OutputName> names,
                         const RunSettings& settings, bool shown_in_cp857)
    : program_(program),
      fs_(fs),
      names_(std::move(names)),
      settings_(settings),
      formats_(settings.formats),
      glossary_(program.has_locations ? settings.glossary : nullptr),
      set_(fs) {
  const std::string base = names_[0].file_name.substr(
      0, names_[0].file_name.size() - (names_[0].file_name.ends_with(program.outputs[0].suffix)
                                           ? program.outputs[0].suffix.size()
                                           : 0));
  for (OutputName& name : ExtraNames(program, names_[0], settings, shown_in_cp857)) {
    extra_endings_.push_back(name.file_name.substr(base.size()));
    names_.push_back(std::move(name));
  }
  for (const OutputName& name : names_) {
    index_in_set_.push_back(name.is_input ? -1 : set_.Add(name.file_name));
  }
}

FileWriting::~FileWriting() = default;

void FileWriting::Write(RecordList& records, const WriteOptions& options, PhaseProgress& progress) {
  std::vector<std::unique_ptr<TextOutput>> outputs;
  std::vector<TextOutput*> files;
  std::vector<std::unique_ptr<KeptOutput>> kept;
  for (size_t i = 0; i < program_.outputs.size(); ++i) {
    const int k = index_in_set_[i];
    OutputFile* file = k < 0 ? nullptr : set_.file(k);
    if (keeps_texts() && i < kDocumentSources) {
      kept.push_back(std::make_unique<KeptOutput>(file, options.encoding));
      file = kept.back().get();
    }
    outputs.push_back(std::make_unique<TextOutput>(file, options.encoding,
                                                   &options.alphabet_in_use().characters()));
    files.push_back(outputs.back().get());
  }
  result_ = program_.write(records, options, files, progress);
  if (names_.size() == program_.outputs.size()) return;
  outputs.clear();  // each hands the rest of its bytes to its file
  // A fault before the extras are made fails each of them.
  const auto fail_extras = [this](const std::string& reason) {
    for (size_t d = program_.outputs.size(); d < names_.size(); ++d) {
      if (index_in_set_[d] >= 0) set_.Fail(index_in_set_[d], reason);
    }
  };
  std::string_view texts[kDocumentSources];
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->failed()) return fail_extras("bellek yetmedi");
    texts[i] = kept[i]->text();
  }
  std::unique_ptr<TextOccurrences> occurrences;
  if (reads_again()) {
    if (texts_.empty()) return fail_extras("standart giriş ikinci kez okunamaz");
    // The records are no longer needed: their memory holds the text's
    // second reading.
    records.GiveBackRecords();
    std::vector<std::unique_ptr<InputFile>> inputs;
    for (const std::string& path : texts_) {
      OpenStatus status = OpenStatus::kOtherFailure;
      inputs.push_back(fs_.OpenRead(path, &status));
      if (!inputs.back()) return fail_extras(path + " ikinci kez açılamadı");
    }
    // An edition's locations carry their volumes' signs, the list's line
    // numbers too.
    WriteOptions again = options;
    if (edition_) {
      signs_ = VolumeSigns(texts_, settings_);
      again.volume_signs = &signs_;
    }
    std::string error;
    occurrences = TextOccurrences::Read(program_, std::move(inputs), edition_, capacity_, settings_,
                                        again, settings_.concordance, error);
    if (!occurrences) return fail_extras(error);
  }
  WriteExtras(texts, options, occurrences.get());
}

OutputFile* FileWriting::Extra(std::string_view ending, int* in_set) {
  for (size_t e = 0; e < extra_endings_.size(); ++e) {
    if (extra_endings_[e] != ending) continue;
    const int k = index_in_set_[program_.outputs.size() + e];
    if (in_set != nullptr) *in_set = k;
    return k < 0 ? nullptr : set_.file(k);
  }
  return nullptr;
}

void FileWriting::WriteExtras(const std::string_view* texts, const WriteOptions& options,
                              const TextOccurrences* occurrences) {
  if (OutputFile* file = Extra("Bağlam.txt")) {
    TextOutput out(file, options.encoding, &options.alphabet_in_use().characters());
    WriteConcordanceText(*occurrences, occurrences->location_width(), program_.has_locations, out);
  }
  if (!keeps_texts()) return;
  // The title is the text's base name: the index file's name without the
  // program's ending for it.
  std::string title = FileNameOf(names_[0].file_name);
  if (title.ends_with(program_.outputs[0].suffix)) {
    title.resize(title.size() - program_.outputs[0].suffix.size());
  }
  DocumentInfo info{title, &options.alphabet_in_use(), options.tilde_forms, glossary_.get()};
  if (settings_.concordance) info.concordance = occurrences;
  IndexText index;
  ListText list;
  if (program_.has_locations) {
    index =
        ReadIndexText(texts[0], result_.keep[1] ? texts[1] : std::string_view(), *info.alphabet);
  } else {
    list = ReadListText(texts[0]);
  }
  // The list by count, with the statistics of its words, which its web
  // page shows too; the standardised ratio takes the words in the text's
  // order.
  TextStatistics statistics;
  if (settings_.by_count && !program_.has_locations) {
    statistics = StatisticsOf(list);
    AddStandardisedRatio(occurrences->ListedWordIds(), statistics);
    info.statistics = &statistics;
    if (OutputFile* file = Extra("Sıklık.txt")) {
      WriteText(FrequencyOrderText(list, statistics), options.encoding, *file);
    }
  }
  if (settings_.reverse) {
    const ReverseIndex reverse = program_.has_locations ? ReverseIndexOf(index, *info.alphabet)
                                                        : ReverseIndexOf(list, *info.alphabet);
    if (OutputFile* file = Extra("Ters.txt")) {
      WriteText(ReverseIndexText(reverse), options.encoding, *file);
    }
    int k = -1;
    if (OutputFile* file = Extra("Ters.html", &k)) {
      const std::string error = WriteReverseHtml(reverse, info, *file);
      if (!error.empty()) set_.Fail(k, error);
    }
  }
  for (const OutputFormat format : {kFormatDocx, kFormatHtml}) {
    int k = -1;
    OutputFile* file = Extra(format == kFormatDocx ? "Dizin.docx" : "Dizin.html", &k);
    if (file == nullptr) continue;
    std::string error;
    if (program_.has_locations) {
      error = format == kFormatDocx ? WriteIndexDocx(index, info, *file)
                                    : WriteIndexHtml(index, info, *file);
    } else {
      error = format == kFormatDocx ? WriteListDocx(list, info, *file)
                                    : WriteListHtml(list, info, *file);
    }
    if (!error.empty()) set_.Fail(k, error);
  }
  if (OutputFile* file = Extra("Anlam-eksik.txt")) {
    WriteText(glossary_->MissingMeanings(index), options.encoding, *file);
  }
}

WriteReport FileWriting::Commit() {
  WriteReport report;
  report.result = result_;
  for (size_t k = 0; k < program_.outputs.size(); ++k) {
    if (!result_.keep[k] && index_in_set_[k] >= 0) set_.Drop(index_in_set_[k]);
  }
  OutputSet::Result committed = set_.CommitAll();
  if (!committed.ok) {
    report.ok = false;
    for (size_t k = 0; k < names_.size(); ++k) {
      if (index_in_set_[k] == committed.failed) report.failed_name = names_[k].shown_name;
    }
    report.reason = committed.reason;
    for (int changed : committed.changed) {
      for (size_t k = 0; k < names_.size(); ++k) {
        if (index_in_set_[k] == changed) report.changed.push_back(names_[k].shown_name);
      }
    }
    return report;
  }
  // A file the writer left out may have an earlier file of its name that
  // would now mislead (a problem file of a run with problems); it goes, but
  // only after a run whose files are all in place.
  for (size_t k = 0; k < program_.outputs.size(); ++k) {
    const OutputSpec& output = program_.outputs[k];
    if (result_.keep[k] || names_[k].is_input || output.note_when_earlier_stays.empty()) continue;
    if (!fs_.Remove(names_[k].file_name)) {
      report.earlier_stayed.emplace_back(output.note_when_earlier_stays, names_[k].shown_name);
    }
  }
  return report;
}

}  // namespace kavinta
