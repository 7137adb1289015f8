#include "run/two_part_reading.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "records/two_threads.h"
#include "run/reading_loop.h"

namespace kavinta {
namespace {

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

/// The first line start at or after byte `from` of an input: just after the
/// first LF from there on (a CR before it stays with its LF); -1 when none
/// is near or the input has no parts.
int64_t LineStartFrom(InputFile& input, int64_t from) {
  std::unique_ptr<InputFile> look = input.Part(from);
  if (!look) return -1;
  constexpr size_t kLook = 1 << 16;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kLook]);
  int64_t at = from;
  while (at - from < (int64_t{1} << 20)) {
    const long got = look->Read(block.get(), kLook);
    if (got <= 0) return -1;
    const void* lf = std::memchr(block.get(), '\n', static_cast<size_t>(got));
    if (lf != nullptr) return at + (static_cast<const uint8_t*>(lf) - block.get()) + 1;
    at += got;
  }
  return -1;
}

}  // namespace

int64_t SecondPartStart(InputFile& input, int64_t size) { return LineStartFrom(input, size / 2); }

namespace {

/// Where a part being read ends and stands, shared by its reader and the
/// other thread, which may take the far end of what is left of it, from a
/// line start, once its own part is read.
struct PartShare {
  std::mutex mutex;
  int64_t start = 0;
  int64_t end = 0;
  int64_t reserved = 0;  // bytes up to here are read, or being read
  bool taken_from = false;
};

/// A part of an input, read from where the input stands (`share.start`) up
/// to `share.end`, which the other thread may bring forward meanwhile, but
/// not below what is read; tells whether its reader read all the part.
class SharedPartInput : public InputFile {
 public:
  SharedPartInput(InputFile& input, PartShare& share)
      : input_(input), share_(share), at_(share.start) {}
  long Read(uint8_t* buf, size_t n) override {
    {
      std::lock_guard lock(share_.mutex);
      n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), share_.end - at_));
      share_.reserved = at_ + static_cast<int64_t>(n);
    }
    if (n == 0) {
      reached_end_ = true;
      return 0;
    }
    const long got = input_.Read(buf, n);
    if (got > 0) at_ += got;
    return got;
  }
  int64_t Size() override { return input_.Size(); }
  bool Rewind() override { return false; }
  bool reached_end() const { return reached_end_; }

 private:
  InputFile& input_;
  PartShare& share_;
  int64_t at_;
  bool reached_end_ = false;
};

/// Progress that shows nothing of its own reading but lets the run heed
/// signals: for a piece the first thread reads apart from its own part.
class TicksOnly : public PhaseProgress {
 public:
  explicit TicksOnly(PhaseProgress& shown) : shown_(shown) {}
  void Tick() override { shown_.Tick(); }

 private:
  int64_t Show(int64_t, int64_t) override { return INT64_MAX; }
  PhaseProgress& shown_;
};

/// A piece read into a list of its own, and what its reading counted.
struct Piece {
  explicit Piece(int32_t capacity) : records(capacity) {}
  RecordList records;
  int64_t start = -1;  // where it begins in the input; -1: not read
  int64_t bytes = 0;
  int64_t bytes_after_last_record = 0;
  bool ok = false;
  bool reached_end = false;
};

/// Reads a piece into its list, through a sink of its own.
void ReadPiece(SharedPartInput& input, const SinkMaker& make_sink, Piece& piece, int64_t input_size,
               PhaseProgress& progress) {
  std::unique_ptr<LineSink> sink = make_sink(piece.records);
  CountingSink counting(*sink);
  int64_t ignored = 0;
  piece.ok = ReadLines(&input, counting, piece.records, input_size, ignored, progress);
  sink.reset();  // hands over its last records
  piece.bytes = counting.count();
  piece.bytes_after_last_record = counting.count_after_last_record();
  piece.reached_end = input.reached_end();
}

/// Takes the far end of what is left of another thread's part, from a
/// line start, into `taken`: as much as leaves its reader as much as this
/// thread takes, both at the pace they read so far (half, where the other
/// has read nothing yet). Nothing is taken where too little is left to pay
/// for a list of its own (where both read at about the same pace), where
/// no line starts near, or where the other has read past it meanwhile; nor
/// where this thread met many words, few times each: a third list would
/// hold many of them once more.
void TakeRest(PartShare& other, int64_t own_bytes, int64_t own_records, int32_t own_words,
              InputFile& input, const SinkMaker& make_sink, Piece& taken, int64_t input_size,
              PhaseProgress& progress) {
  constexpr int32_t kManyWords = 1 << 16;
  constexpr int64_t kRecordsPerWord = 16;
  if (own_words > kManyWords && int64_t{own_words} * kRecordsPerWord > own_records) return;
  int64_t from = 0;
  {
    std::lock_guard lock(other.mutex);
    const int64_t left = other.end - other.reserved;
    // Less than an eighth of the other's part is not worth a list of its
    // own.
    const int64_t least =
        std::max({(other.end - other.start) / 8, Splits().take_bytes, int64_t{2}});
    if (other.taken_from || left < least) return;
    const int64_t other_done = other.reserved - other.start;
    // own_bytes and other_done were read in about the same time.
    const double keep =
        other_done > 0 && own_bytes > 0
            ? static_cast<double>(other_done) / static_cast<double>(other_done + own_bytes)
            : 0.5;
    from = other.reserved + std::clamp<int64_t>(static_cast<int64_t>(keep * left), 1, left - 1);
  }
  const int64_t start = LineStartFrom(input, from);
  std::unique_ptr<InputFile> rest = start > 0 ? input.Part(start) : nullptr;
  if (!rest) return;
  PartShare share;
  {
    std::lock_guard lock(other.mutex);
    if (other.taken_from || start < other.reserved || start >= other.end) return;
    share.start = share.reserved = start;
    share.end = other.end;
    other.end = start;
    other.taken_from = true;
  }
  SharedPartInput piece(*rest, share);
  ReadPiece(piece, make_sink, taken, input_size, progress);
  taken.start = start;
}

/// Reads the whole input again from its start, on one thread, into a fresh
/// list: what one reading leaves.
bool ReadAgainFromStart(InputFile* input, const SinkMaker& make_sink, RecordList& records,
                        int64_t input_size, int64_t& bytes_read, PhaseProgress& progress) {
  records = RecordList(records.capacity());
  std::unique_ptr<LineSink> sink = make_sink(records);
  bytes_read = 0;
  return ReadLines(input, *sink, records, input_size, bytes_read, progress);
}

/// Holds a thread back until the other lets it go (a test's order of the
/// readings).
class Gate {
 public:
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace

bool ReadLinesInParts(InputFile* input, const SinkMaker& make_sink, RecordList& records,
                      int64_t input_size, int64_t& bytes_read, PhaseProgress& progress,
                      PartReading* parts) {
  std::unique_ptr<LineSink> sink = make_sink(records);
  const int64_t middle = input != nullptr && SplitFrom(input_size, Splits().read_bytes)
                             ? SecondPartStart(*input, input_size)
                             : -1;
  std::unique_ptr<InputFile> second_input =
      middle > 0 && middle < input_size ? input->Part(middle) : nullptr;
  if (!second_input) return ReadLines(input, *sink, records, input_size, bytes_read, progress);

  // Each thread reads its part; the one that is done first (its processor
  // the faster, or the other's busy with other work) takes the far end of
  // what is left of the other's part into a list of its own, so that both
  // end at about the same time. The lists then join in the order of the
  // text.
  PartShare first_share, second_share;
  first_share.end = middle;
  second_share.start = second_share.reserved = middle;
  second_share.end = input_size;

  // The second part, and a piece taken from the first part's end, into
  // lists of their own. Their reading owns everything it touches until it
  // is joined.
  auto second = std::make_unique<Piece>(records.capacity());
  auto taken = std::make_unique<Piece>(records.capacity());
  const ReadingRace race = parts != nullptr ? parts->race : ReadingRace::kAsTheyCome;
  Gate first_done;
  SecondThread part_reader;
  const bool started = part_reader.Start([&] {
    if (race == ReadingRace::kFirstPartFirst) first_done.Wait();
    NoProgress quiet;
    SharedPartInput own(*second_input, second_share);
    ReadPiece(own, make_sink, *second, input_size, quiet);
    second->start = middle;
    if (!second->ok || !second->reached_end || second->records.refused() ||
        second->records.out_of_memory()) {
      return;
    }
    TakeRest(first_share, second->bytes, second->records.size(), second->records.word_count(),
             *input, make_sink, *taken, input_size, quiet);
  });
  if (!started) return ReadLines(input, *sink, records, input_size, bytes_read, progress);
  // The second thread waits for this one only while this one has not
  // opened the gate: on every way out of here, it is opened.
  struct Opener {
    Gate& gate;
    ~Opener() { gate.Open(); }
  } opener{first_done};
  if (race == ReadingRace::kSecondPartFirst) part_reader.Join([&progress] { progress.Tick(); });

  SharedPartInput head(*input, first_share);
  bool ok = ReadLines(&head, *sink, records, input_size, bytes_read, progress);
  if (ok && head.reached_end() && !records.refused() && !records.out_of_memory()) {
    TicksOnly ticks(progress);
    TakeRest(second_share, bytes_read, sink->records_made(), records.word_count(), *input,
             make_sink, *taken, input_size, ticks);
  }
  first_done.Open();
  // The first part is read: the run keeps heeding signals while it waits.
  part_reader.Join([&progress] { progress.Tick(); });

  // Several lists take more memory than one: where any ran out of it, the
  // input is read again from its start.
  if ((records.out_of_memory() || second->records.out_of_memory() ||
       taken->records.out_of_memory()) &&
      input->Rewind()) {
    second.reset();
    taken.reset();
    sink.reset();
    return ReadAgainFromStart(input, make_sink, records, input_size, bytes_read, progress);
  }
  // The first part ended early (the end-of-text byte, a full list that
  // refused a record, a read error): so does the whole input.
  if (!ok || !head.reached_end() || records.refused() || records.out_of_memory()) return ok;
  const int64_t first_read = bytes_read;
  // Where the input stands: where the first part ended.
  const int64_t input_at = first_share.end;
  // The lists after the first, in the order of the text.
  Piece* pieces[2] = {second.get(), nullptr};
  if (taken->start >= 0) {
    if (taken->start <= middle) {
      pieces[0] = taken.get();
      pieces[1] = second.get();
    } else {
      pieces[1] = taken.get();
    }
  }
  const int count = pieces[1] != nullptr ? 2 : 1;
  if (parts != nullptr) parts->lists = 1 + count;
  for (int k = 0; k < count; ++k) {
    Piece& piece = *pieces[k];
    const RecordList& more = piece.records;
    // The first part's records, with those still in its sink's batch.
    const int64_t made = k == 0 ? sink->records_made() : records.size();
    const bool last = k + 1 == count;
    const bool joinable = piece.ok && (last || piece.reached_end) && !more.refused() &&
                          !more.out_of_memory() && made + more.size() <= records.capacity();
    if (!joinable) {
      // Read from this piece on again after what is joined, as one reading
      // would: the input stands where the first part ended.
      std::unique_ptr<InputFile> rest =
          piece.start == input_at ? nullptr : input->Part(piece.start);
      InputFile* from = piece.start == input_at ? input : rest.get();
      if (from == nullptr) return false;
      if (k > 0) {
        // The bar goes on from where the first part left it to where the
        // pieces joined so far end.
        progress.StepThrough(first_read, bytes_read, input_size);
        sink = make_sink(records);
      }
      return ReadLines(from, *sink, records, input_size, bytes_read, progress);
    }
    // A list that is full now stopped counting after the line of its last
    // record; one that filled before this piece counted nothing further.
    if (made == records.capacity()) {
      // nothing of this piece is counted
    } else if (made + more.size() == records.capacity()) {
      bytes_read += piece.bytes_after_last_record;
    } else {
      bytes_read += piece.bytes;
    }
    sink.reset();  // hands over the first part's last records
    // The first join makes the room for the second, which then takes the
    // pages of its list as well.
    const int32_t joined_after = last ? 0 : pieces[k + 1]->records.size();
    if (records.out_of_memory() || !records.AppendList(piece.records, true, joined_after)) {
      second.reset();
      taken.reset();
      if (!input->Rewind()) return true;  // the list says it is out of memory
      return ReadAgainFromStart(input, make_sink, records, input_size, bytes_read, progress);
    }
  }
  // The bar goes on from where the first part left it.
  progress.StepThrough(first_read, bytes_read, input_size);
  return true;
}

}  // namespace kavinta
