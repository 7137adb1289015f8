#include "run/reading_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace kavinta {
namespace {

/// The first byte of p[0..n) that ends a line or the input, or n.
size_t FindLineEnd(const uint8_t* p, size_t n) {
  size_t k = 0;
  // Eight bytes at a time: a byte below 0x20 is rare in a text but for the
  // tab, so most words pass without a look at their bytes one by one.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  for (; k + 8 <= n; k += 8) {
    uint64_t v;
    std::memcpy(&v, p + k, 8);
    if (((v - kOnes * 0x20) & ~v & kHighs) != 0) break;  // some byte below 0x20
  }
  for (; k < n; ++k) {
    const uint8_t b = p[k];
    if (b == '\n' || b == '\r' || b == 0x1A) return k;
  }
  return n;
}

}  // namespace

bool ReadLines(InputFile* input, LineSink& sink, const RecordList& records, int64_t input_size,
               int64_t& bytes_read, PhaseProgress& progress) {
  if (!input) return true;
  constexpr size_t kBlock = 1 << 18;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kBlock]);
  int64_t count = bytes_read;
  bool in_line = false;    // bytes of the current line have been read
  bool after_cr = false;   // the last block ended with CR: an LF next is part of it
  bool need_check = true;  // at a line start: look at the record list first
  // Once the list is full, reading stops. The rest of the input then only
  // tells whether it held a word that was dropped (the list notes a refused
  // record), so the final screen does not claim words were lost when only
  // blank or wordless lines followed. Nothing is counted or drawn meanwhile.
  bool probing = false;
  bool stop = false;
  auto end_line = [&] {
    in_line = false;
    need_check = true;
    sink.LineEnd();
    if (probing) return;
    ++count;
    bytes_read = count;
    progress.Step(count, input_size);
  };
  while (!stop) {
    long got = input->Read(block.get(), kBlock);
    if (got < 0) {
      bytes_read = count;
      return probing;  // a read error after the list filled loses nothing
    }
    if (got == 0) break;
    // A line may span many blocks and an input of unknown size shows no
    // progress: without this the screen could stay unshown and a signal
    // unheeded until the reading ends.
    progress.Tick();
    const uint8_t* p = block.get();
    const uint8_t* const end = p + got;
    if (after_cr) {
      after_cr = false;
      if (*p == '\n') ++p;
    }
    while (p < end) {
      if (need_check) {
        if (records.refused() || records.out_of_memory()) {
          stop = true;
          break;
        }
        if (records.full()) probing = true;
        need_check = false;
      }
      const size_t piece = FindLineEnd(p, static_cast<size_t>(end - p));
      if (piece > 0) {
        sink.Take(p, piece);
        if (!probing) count += static_cast<int64_t>(piece);
        in_line = true;
        p += piece;
        continue;
      }
      const uint8_t q = *p++;
      if (q == '\n') {
        end_line();
      } else if (q == '\r') {
        end_line();
        if (p < end) {
          if (*p == '\n') ++p;
        } else {
          after_cr = true;
        }
      } else {
        // 0x1A, the end of the input: it ends the line it stands in; at a
        // line start there is no further line to pass.
        if (in_line) end_line();
        bytes_read = count;
        return true;
      }
    }
    if ((records.refused() || records.out_of_memory()) && need_check) break;
  }
  // The last line needs no line end; it is passed all the same.
  if (in_line && !stop) end_line();
  bytes_read = count;
  return true;
}

}  // namespace kavinta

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

bool ReadLinesInParts(InputFile* input, std::unique_ptr<LineSink> (*make_sink)(RecordList&),
                      RecordList& records, int64_t input_size, int64_t& bytes_read,
                      PhaseProgress& progress, int64_t parts_from) {
  std::unique_ptr<LineSink> sink = make_sink(records);
  const int64_t start = input != nullptr && input_size >= parts_from && input_size > 0 &&
                                std::thread::hardware_concurrency() >= 2
                            ? SecondPartStart(*input, input_size)
                            : -1;
  std::unique_ptr<InputFile> second_input =
      start > 0 && start < input_size ? input->Part(start) : nullptr;
  if (!second_input) return ReadLines(input, *sink, records, input_size, bytes_read, progress);

  // The second part, on a thread of its own, into a list of its own. Its
  // reading owns everything it touches but `done` until it is joined.
  struct SecondPart {
    explicit SecondPart(int32_t capacity) : records(capacity) {}
    RecordList records;
    int64_t bytes = 0;
    int64_t bytes_after_last_record = 0;
    bool ok = false;
    std::atomic<bool> done{false};
  };
  auto second = std::make_unique<SecondPart>(records.capacity());
  // Joined however this function is left.
  struct Joined {
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
    std::thread thread;
  } part_reader;
  try {
    part_reader.thread = std::thread([&second_input, make_sink, part = second.get(), input_size] {
      {
        std::unique_ptr<LineSink> part_sink = make_sink(part->records);
        CountingSink counting(*part_sink);
        NoProgress quiet;
        int64_t ignored = 0;
        part->ok =
            ReadLines(second_input.get(), counting, part->records, input_size, ignored, quiet);
        part_sink.reset();  // hands over its last records
        part->bytes = counting.count();
        part->bytes_after_last_record = counting.count_after_last_record();
      }
      part->done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return ReadLines(input, *sink, records, input_size, bytes_read, progress);
  }

  InputHead head(*input, start);
  bool ok = ReadLines(&head, *sink, records, input_size, bytes_read, progress);
  // The first part is read: the run keeps heeding signals while it waits.
  while (!second->done.load(std::memory_order_acquire)) {
    progress.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  part_reader.thread.join();

  // Two lists take more memory than one. Where either ran out of it, the
  // input is read again from its start, on one thread, into a fresh list:
  // the reading then runs out of memory only where it always did.
  if ((records.out_of_memory() || second->records.out_of_memory()) && input->Rewind()) {
    second.reset();
    sink.reset();
    records = RecordList(records.capacity());
    sink = make_sink(records);
    bytes_read = 0;
    return ReadLines(input, *sink, records, input_size, bytes_read, progress);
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
  if (!records.out_of_memory() && !records.AppendList(second->records)) {
    return true;  // the list says it is out of memory
  }
  // The bar goes on from where the first part left it.
  progress.StepThrough(first_read, bytes_read, input_size);
  return true;
}

}  // namespace kavinta
