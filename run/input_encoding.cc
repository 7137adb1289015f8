#include "run/input_encoding.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "run/reading_loop.h"

namespace kavinta {
namespace {

constexpr size_t kBlock = 1 << 18;
// A pipe is decided on at most this much of its beginning.
constexpr size_t kPipeLookAhead = 1 << 20;

/// A pipe's beginning, held while the encoding was told, then the rest.
class ReplayedInput : public InputFile {
 public:
  ReplayedInput(std::string head, std::unique_ptr<InputFile> rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}
  long Read(uint8_t* buf, size_t n) override {
    if (at_ < head_.size()) {
      const size_t k = std::min(n, head_.size() - at_);
      std::memcpy(buf, head_.data() + at_, k);
      at_ += k;
      return static_cast<long>(k);
    }
    return rest_->Read(buf, n);
  }
  int64_t Size() override { return rest_->Size(); }
  bool Rewind() override { return false; }

 private:
  std::string head_;
  size_t at_ = 0;
  std::unique_ptr<InputFile> rest_;
};

/// Where a UTF-8 text can be read from in the middle: just after a line
/// feed, where no character is cut, its byte in the text and the number of
/// Windows-1254 bytes the text gives before it.
struct LineStart {
  int64_t raw;
  int64_t converted;
};

/// UTF-8 read as Windows-1254, one byte per character. Of a text whose line
/// starts are known, parts can be read from any place of the Windows-1254
/// bytes (Part), as from a Windows-1254 text: from the last known line start
/// before it, with the bytes up to it left out.
class Utf8Input : public InputFile {
 public:
  Utf8Input(std::unique_ptr<InputFile> raw, int64_t converted_size,
            std::shared_ptr<const std::vector<LineStart>> line_starts = nullptr,
            int64_t raw_start = 0, int64_t skip = 0)
      : raw_(std::move(raw)),
        size_(converted_size),
        line_starts_(std::move(line_starts)),
        reader_(raw_start),
        skip_(skip) {}
  long Read(uint8_t* buf, size_t n) override {
    for (;;) {
      const long got = Convert(buf, n);
      if (got <= 0 || skip_ == 0) return got;
      const int64_t dropped = std::min<int64_t>(skip_, got);
      skip_ -= dropped;
      if (dropped < got) {
        std::memmove(buf, buf + dropped, static_cast<size_t>(got - dropped));
        return got - static_cast<long>(dropped);
      }
    }
  }
  int64_t Size() override { return size_; }
  bool Rewind() override {
    // Only the whole text goes back to its start (a part has no line starts).
    if (!line_starts_ || !raw_->Rewind()) return false;
    reader_ = Utf8Reader();
    ended_ = false;
    skip_ = 0;
    pending_at_ = pending_count_ = 0;
    return true;
  }
  std::unique_ptr<InputFile> Part(int64_t from) override {
    if (!line_starts_ || from < 0) return nullptr;
    // The last known line start at or before `from` (the text's start is one).
    LineStart at{0, 0};
    for (const LineStart& s : *line_starts_) {
      if (s.converted > from) break;
      at = s;
    }
    std::unique_ptr<InputFile> raw = raw_->Part(at.raw);
    if (!raw) return nullptr;
    return std::make_unique<Utf8Input>(std::move(raw), size_, nullptr, at.raw, from - at.converted);
  }

 private:
  /// Up to n converted bytes into buf, 0 at the end, -1 on a read error.
  long Convert(uint8_t* buf, size_t n) {
    // The end may owe up to kMaxFinishSize bytes: a short read cannot take
    // them, so it reads through a small buffer of its own.
    if (pending_at_ == pending_count_ && n < Utf8Reader::kMaxFinishSize) {
      const long got = Convert(pending_, sizeof pending_);
      if (got <= 0) return got;
      pending_at_ = 0;
      pending_count_ = static_cast<size_t>(got);
    }
    if (pending_at_ < pending_count_) {
      const size_t k = std::min(n, pending_count_ - pending_at_);
      std::memcpy(buf, pending_ + pending_at_, k);
      pending_at_ += k;
      return static_cast<long>(k);
    }
    // A block can give nothing (a byte order mark, a character it cuts):
    // read on until something comes or the input ends.
    while (!ended_) {
      long got = raw_->Read(buf, n);
      if (got < 0) return -1;
      if (got == 0) {
        ended_ = true;
        return static_cast<long>(reader_.Finish(buf));
      }
      const size_t out = reader_.Convert(buf, static_cast<size_t>(got), buf);
      if (out > 0) return static_cast<long>(out);
    }
    return 0;
  }

  std::unique_ptr<InputFile> raw_;
  int64_t size_;
  std::shared_ptr<const std::vector<LineStart>> line_starts_;  // null: no parts
  Utf8Reader reader_;
  int64_t skip_;  // converted bytes still to leave out
  bool ended_ = false;
  uint8_t pending_[16];
  size_t pending_at_ = 0;
  size_t pending_count_ = 0;
};

/// Feeds p[0..n) to the detector, noting the first line start past each
/// kLineStartEvery bytes of the text as it goes; `fed` is the number of
/// bytes fed before.
constexpr int64_t kLineStartEvery = 1 << 20;
void FeedNotingLineStarts(EncodingDetector& detector, const uint8_t* p, size_t n, int64_t fed,
                          std::vector<LineStart>& line_starts) {
  size_t done = 0;
  while (done < n) {
    const int64_t due =
        (line_starts.empty() ? 0 : line_starts.back().raw / kLineStartEvery + 1) * kLineStartEvery;
    const int64_t from = std::max<int64_t>(due - fed, static_cast<int64_t>(done));
    if (from >= static_cast<int64_t>(n)) break;
    const void* lf = std::memchr(p + from, '\n', n - static_cast<size_t>(from));
    if (lf == nullptr) break;
    const size_t after = static_cast<size_t>(static_cast<const uint8_t*>(lf) - p) + 1;
    detector.Feed(p + done, after - done);
    done = after;
    line_starts.push_back({fed + static_cast<int64_t>(after), detector.converted_size()});
  }
  detector.Feed(p + done, n - done);
}

/// The second half of a file, looked at on a thread of its own from the
/// first line start past its middle, while the first looks at the rest.
class SecondHalf {
 public:
  ~SecondHalf() { Finish(true); }

  /// Starts looking; returns where the second half begins, or -1 (nothing
  /// started) for a file too small, without a line feed near its middle,
  /// or without parts or a second processor.
  int64_t Start(InputFile& raw, int64_t halves_from) {
    const int64_t size = raw.Size();
    if (size < halves_from || size <= 0 || std::thread::hardware_concurrency() < 2) return -1;
    std::unique_ptr<InputFile> look = raw.Part(0);
    if (!look) return -1;
    // Whether the text begins with the mark, which makes it UTF-8 whatever
    // follows, the second half included.
    uint8_t first[sizeof kUtf8Bom] = {};
    size_t have = 0;
    while (have < sizeof first) {
      const long got = look->Read(first + have, sizeof first - have);
      if (got <= 0) break;
      have += static_cast<size_t>(got);
    }
    const bool marked = have == sizeof first && std::memcmp(first, kUtf8Bom, have) == 0;
    const int64_t start = SecondPartStart(raw, size);
    if (start < 0 || start >= size) return -1;
    part_ = raw.Part(start);
    if (!part_) return -1;
    detector_ = EncodingDetector(start, marked);
    try {
      thread_ = std::thread([this, start] {
        std::vector<uint8_t> buffer(kBlock);
        int64_t fed = start;
        while (!stop_.load(std::memory_order_relaxed)) {
          const long got = part_->Read(buffer.data(), buffer.size());
          if (got < 0) read_error_ = true;
          if (got <= 0) break;
          FeedNotingLineStarts(detector_, buffer.data(), static_cast<size_t>(got), fed,
                               line_starts_);
          fed += got;
          if (detector_.settled()) {
            settled_.store(true, std::memory_order_release);
            break;
          }
        }
      });
    } catch (const std::system_error&) {
      return -1;
    }
    return start;
  }
  /// The second half settled the text as Windows-1254.
  bool settled() const { return settled_.load(std::memory_order_acquire); }
  /// Waits for the looking to end; `stop`: stops it first, as what the
  /// first half found settled the text.
  void Finish(bool stop) {
    if (stop) stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
  }
  bool read_error() const { return read_error_; }
  const EncodingDetector& detector() const { return detector_; }
  const std::vector<LineStart>& line_starts() const { return line_starts_; }

 private:
  std::unique_ptr<InputFile> part_;
  EncodingDetector detector_;
  std::vector<LineStart> line_starts_;  // converted places counted from the half's start
  bool read_error_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> settled_{false};
  std::thread thread_;
};

}  // namespace

DecodedInput DecodeInput(std::unique_ptr<InputFile> raw, PhaseProgress& progress,
                         int64_t halves_from) {
  DecodedInput result;
  if (!raw) return result;
  EncodingDetector detector;
  std::vector<uint8_t> block(kBlock);
  auto line_starts = std::make_shared<std::vector<LineStart>>();
  int64_t fed = 0;
  // An input that cannot go back keeps what was looked at.
  const bool can_rewind = raw->Rewind();
  // A large file in two halves at once: this loop looks at the first.
  SecondHalf second;
  const int64_t first_end = can_rewind ? second.Start(*raw, halves_from) : -1;
  std::string head;
  bool reached_end = false;
  for (;;) {
    const size_t want = first_end < 0
                            ? block.size()
                            : static_cast<size_t>(std::min<int64_t>(block.size(), first_end - fed));
    if (want == 0) break;
    long got = raw->Read(block.data(), want);
    if (got < 0) {
      // Nothing tells the encoding now. An input that can go back is read
      // as Windows-1254, so that the reading meets the error where it would
      // have met it (after a full list it loses nothing).
      if (can_rewind && raw->Rewind()) {
        result.input = std::move(raw);
        return result;
      }
      result.read_error = true;
      return result;
    }
    if (got == 0) {
      reached_end = true;
      break;
    }
    progress.Tick();
    if (can_rewind) {
      FeedNotingLineStarts(detector, block.data(), static_cast<size_t>(got), fed, *line_starts);
    } else {
      detector.Feed(block.data(), static_cast<size_t>(got));
    }
    fed += got;
    if (!can_rewind)
      head.append(reinterpret_cast<const char*>(block.data()), static_cast<size_t>(got));
    if (detector.settled()) break;
    if (!can_rewind && head.size() >= kPipeLookAhead) break;
    // The second half holds a sequence that is not UTF-8, and the text has
    // no mark: it is Windows-1254 whatever this half holds.
    if (second.settled()) break;
  }
  if (first_end >= 0) {
    second.Finish(detector.settled());
    if (second.read_error()) {
      // As a read error of one pass: the reading meets it where it is.
      if (raw->Rewind()) {
        result.input = std::move(raw);
        return result;
      }
      result.read_error = true;
      return result;
    }
    if (!detector.settled() && !second.settled()) {
      const int64_t before = detector.converted_size();
      detector.Join(second.detector());
      for (LineStart s : second.line_starts()) {
        s.converted += before;
        line_starts->push_back(s);
      }
    } else {
      detector.Join(second.detector());  // settled: Windows-1254
    }
  }
  int64_t converted_size = -1;
  if (can_rewind) {
    if (!raw->Rewind()) {
      result.read_error = true;
      return result;
    }
    result.encoding = detector.Result();
    converted_size = detector.converted_size();
  } else {
    // What the beginning shows: a byte order mark, an invalid sequence, or
    // valid multi-byte characters; a character cut by the end of the
    // look-ahead is left out of the judgement.
    TextEncoding seen = detector.Result();
    if (!reached_end && !detector.settled()) {
      size_t valid = head.size();
      size_t back = 0;
      while (back < 3 && valid > 0 && (static_cast<uint8_t>(head[valid - 1]) & 0xC0) == 0x80) {
        --valid;
        ++back;
      }
      if (valid > 0 && (static_cast<uint8_t>(head[valid - 1]) & 0xC0) == 0xC0) --valid;
      EncodingDetector prefix;
      prefix.Feed(reinterpret_cast<const uint8_t*>(head.data()), valid);
      seen = prefix.Result();
    }
    result.encoding = seen;
    raw = std::make_unique<ReplayedInput>(std::move(head), std::move(raw));
  }
  if (IsUtf8(result.encoding)) {
    if (can_rewind) {
      result.input =
          std::make_unique<Utf8Input>(std::move(raw), converted_size, std::move(line_starts));
    } else {
      result.input = std::make_unique<Utf8Input>(std::move(raw), -1);
    }
  } else {
    result.input = std::move(raw);
  }
  return result;
}

}  // namespace kavinta
