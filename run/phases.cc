#include "run/phases.h"

#include <memory>

#include "run/bar_cells.h"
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

}  // namespace

ReadReport ReadRecords(const Program& program, std::unique_ptr<InputFile> input,
                       RecordList& records, int64_t& bytes_read, PhaseProgress& progress,
                       const RunSettings& settings) {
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
  std::unique_ptr<SpellingCounter> spellings;
  std::unique_ptr<InputFile> whole;
  InputFile* input_read = decoded.input.get();
  if (settings.as_written && input_read != nullptr) {
    spellings = std::make_unique<SpellingCounter>();
    whole = std::make_unique<WithoutParts>(*input_read);
    input_read = whole.get();
  }
  report.ok =
      ReadLinesInParts(input_read,
                       SinksOf(program, ReadingOf(program, alphabet, IsUtf8(decoded.encoding),
                                                  settings.locations_by_number, spellings.get())),
                       records, report.input_size, bytes_read, progress);
  if (spellings) {
    report.spellings = std::make_shared<ShownSpellings>(
        *spellings, alphabet.coding(program.has_locations), program.head_of);
  }
  report.locations_need_padding = !settings.locations_by_number && report.ok &&
                                  !records.out_of_memory() && records.size() > 0 &&
                                  program.locations_need_padding != nullptr &&
                                  program.locations_need_padding(records);
  return report;
}

WriteOptions OptionsOf(bool with_counts, const RunSettings& settings, TextEncoding encoding,
                       const ShownSpellings* spellings) {
  WriteOptions options;
  options.with_counts = with_counts;
  options.encoding = encoding;
  options.alphabet = settings.alphabet.get();
  options.spellings = spellings;
  options.locations_by_number = settings.locations_by_number;
  return options;
}

void SortRecords(RecordList& records, PhaseProgress& progress) {
  SortSteps steps(progress, records.size());
  records.Sort(1, records.size(), &steps);
}

FileWriting::FileWriting(const Program& program, FileSystem& fs, std::vector<OutputName> names)
    : program_(program), fs_(fs), names_(std::move(names)), set_(fs) {
  for (const OutputName& name : names_) {
    index_in_set_.push_back(name.is_input ? -1 : set_.Add(name.file_name));
  }
}

FileWriting::~FileWriting() = default;

void FileWriting::Write(const RecordList& records, const WriteOptions& options,
                        PhaseProgress& progress) {
  std::vector<std::unique_ptr<TextOutput>> outputs;
  std::vector<TextOutput*> files;
  for (int k : index_in_set_) {
    outputs.push_back(std::make_unique<TextOutput>(k < 0 ? nullptr : set_.file(k), options.encoding,
                                                   &options.alphabet_in_use().characters()));
    files.push_back(outputs.back().get());
  }
  result_ = program_.write(records, options, files, progress);
  // The outputs hand what they gathered to the files as they go.
}

WriteReport FileWriting::Commit() {
  WriteReport report;
  report.result = result_;
  for (size_t k = 0; k < names_.size(); ++k) {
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
  for (size_t k = 0; k < names_.size(); ++k) {
    const OutputSpec& output = program_.outputs[k];
    if (result_.keep[k] || names_[k].is_input || output.note_when_earlier_stays.empty()) continue;
    if (!fs_.Remove(names_[k].file_name)) {
      report.earlier_stayed.emplace_back(output.note_when_earlier_stays, names_[k].shown_name);
    }
  }
  return report;
}

}  // namespace kavinta
