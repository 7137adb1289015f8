#include "run/two_part_reading.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "records/two_threads.h"
#include "run/reading_loop.h"

namespace kavinta {
namespace {

/// The first `limit` bytes of an input; tells whether its reader reached
/// their end.
class InputHead : public InputFile {
 public:
  InputHead(InputFile& input, int64_t limit) : input_(input), left_(limit) {}
  long Read(uint8_t* buf, size_t n) override {
    if (left_ == 0) {
      reached_end_ = true;
      return 0;
    }
    const long got = input_.Read(buf, static_cast<size_t>(std::min<int64_t>(left_, n)));
    if (got > 0) left_ -= got;
    return got;
  }
  int64_t Size() override { return input_.Size(); }
  bool Rewind() override { return false; }
  bool reached_end() const { return reached_end_; }

 private:
  InputFile& input_;
  int64_t left_;
  bool reached_end_ = false;
};

/// Passes a part's lines on to its sink and counts them as the reading
/// loop does (every byte, one for every line end), noting the count after
/// the last line that made a record.
class CountingSink : public LineSink {
 public:
  explicit CountingSink(LineSink& inner) : inner_(inner) {}
  void Take(const uint8_t* bytes, size_t n) override {
    count_ += static_cast<int64_t>(n);
    inner_.Take(bytes, n);
  }
  void LineEnd() override {
    inner_.LineEnd();
    ++count_;
    const int64_t made = inner_.records_made();
    if (made != made_) {
      made_ = made;
      count_after_last_record_ = count_;
    }
  }
  int64_t records_made() const override { return inner_.records_made(); }
  int64_t count() const { return count_; }
  int64_t count_after_last_record() const { return count_after_last_record_; }

 private:
  LineSink& inner_;
  int64_t count_ = 0;
  int64_t made_ = 0;
  int64_t count_after_last_record_ = 0;
};

}  // namespace

int64_t SecondPartStart(InputFile& input, int64_t size) {
  const int64_t middle = size / 2;
  std::unique_ptr<InputFile> look = input.Part(middle);
  if (!look) return -1;
  constexpr size_t kLook = 1 << 16;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kLook]);
  int64_t at = middle;
  while (at - middle < (int64_t{1} << 20)) {
    const long got = look->Read(block.get(), kLook);
    if (got <= 0) return -1;
    const void* lf = std::memchr(block.get(), '\n', static_cast<size_t>(got));
    if (lf != nullptr) return at + (static_cast<const uint8_t*>(lf) - block.get()) + 1;
    at += got;
  }
  return -1;
}

namespace {

/// Reads the whole input again from its start, on one thread, into a fresh
/// list: what one reading leaves.
bool ReadAgainFromStart(InputFile* input, const SinkMaker& make_sink, RecordList& records,
                        int64_t input_size, int64_t& bytes_read, PhaseProgress& progress) {
  records = RecordList(records.capacity());
  std::unique_ptr<LineSink> sink = make_sink(records);
  bytes_read = 0;
  return ReadLines(input, *sink, records, input_size, bytes_read, progress);
}

}  // namespace

bool ReadLinesInParts(InputFile* input, const SinkMaker& make_sink, RecordList& records,
                      int64_t input_size, int64_t& bytes_read, PhaseProgress& progress) {
  std::unique_ptr<LineSink> sink = make_sink(records);
  const int64_t start = input != nullptr && SplitFrom(input_size, Splits().read_bytes)
                            ? SecondPartStart(*input, input_size)
                            : -1;
  std::unique_ptr<InputFile> second_input =
      start > 0 && start < input_size ? input->Part(start) : nullptr;
  if (!second_input) return ReadLines(input, *sink, records, input_size, bytes_read, progress);

  // The second part, into a list of its own. Its reading owns everything it
  // touches until it is joined.
  struct SecondPart {
    explicit SecondPart(int32_t capacity) : records(capacity) {}
    RecordList records;
    int64_t bytes = 0;
    int64_t bytes_after_last_record = 0;
    bool ok = false;
  };
  auto second = std::make_unique<SecondPart>(records.capacity());
  SecondThread part_reader;
  const bool started =
      part_reader.Start([&second_input, make_sink, part = second.get(), input_size] {
        std::unique_ptr<LineSink> part_sink = make_sink(part->records);
        CountingSink counting(*part_sink);
        NoProgress quiet;
        int64_t ignored = 0;
        part->ok =
            ReadLines(second_input.get(), counting, part->records, input_size, ignored, quiet);
        part_sink.reset();  // hands over its last records
        part->bytes = counting.count();
        part->bytes_after_last_record = counting.count_after_last_record();
      });
  if (!started) return ReadLines(input, *sink, records, input_size, bytes_read, progress);

  InputHead head(*input, start);
  bool ok = ReadLines(&head, *sink, records, input_size, bytes_read, progress);
  // The first part is read: the run keeps heeding signals while it waits.
  part_reader.Join([&progress] { progress.Tick(); });

  // Two lists take more memory than one: where either ran out of it, the
  // input is read again from its start.
  if ((records.out_of_memory() || second->records.out_of_memory()) && input->Rewind()) {
    second.reset();
    sink.reset();
    return ReadAgainFromStart(input, make_sink, records, input_size, bytes_read, progress);
  }
  // The first part ended early (the end-of-text byte, a full list that
  // refused a record, a read error): so does the whole input.
  if (!ok || !head.reached_end() || records.refused() || records.out_of_memory()) return ok;
  const int64_t first_read = bytes_read;
  // The first part's records, with those still in its sink's batch.
  const int64_t first_records = sink->records_made();
  const RecordList& more = second->records;
  const bool joinable = second->ok && !more.refused() && !more.out_of_memory() &&
                        first_records + more.size() <= records.capacity();
  if (!joinable) {
    // Read the second part again after the first, as one reading would:
    // the input stands where the first part ended.
    return ReadLines(input, *sink, records, input_size, bytes_read, progress);
  }
  // A list that is full now stopped counting after the line of its last
  // record; one that filled in the first part counted nothing further.
  if (first_records == records.capacity()) {
    // nothing of the second part is counted
  } else if (first_records + more.size() == records.capacity()) {
    bytes_read += second->bytes_after_last_record;
  } else {
    bytes_read += second->bytes;
  }
  sink.reset();  // hands over the first part's last records
  if (records.out_of_memory() || !records.AppendList(second->records)) {
    second.reset();
    if (!input->Rewind()) return true;  // the list says it is out of memory
    return ReadAgainFromStart(input, make_sink, records, input_size, bytes_read, progress);
  }
  // The bar goes on from where the first part left it.
  progress.StepThrough(first_read, bytes_read, input_size);
  return true;
}

}  // namespace kavinta
