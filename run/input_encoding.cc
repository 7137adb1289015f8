#include "run/input_encoding.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "records/two_threads.h"
#include "run/two_part_reading.h"
#include "run/utf8_input.h"

namespace kavinta {
namespace {

constexpr size_t kBlock = 1 << 18;
// A pipe is decided on at most this much of its beginning.
constexpr size_t kPipeLookAhead = 1 << 20;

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

/// Where the second half of a text without a line feed near its middle
/// begins: just after the first ASCII byte from the middle on, which ends
/// whatever came before it as UTF-8 (a sequence it breaks is broken in the
/// first half). -1 when none comes soon.
int64_t AfterAsciiNear(InputFile& raw, int64_t middle) {
  std::unique_ptr<InputFile> look = raw.Part(middle);
  if (!look) return -1;
  uint8_t block[4096];
  const long got = look->Read(block, sizeof block);
  for (long k = 0; k < got; ++k) {
    if (block[k] < 0x80) return middle + k + 1;
  }
  return -1;
}

/// The second half of a file, looked at on a thread of its own from the
/// first line start past its middle (or, in a text of one long line, from
/// a character start near it), while the first looks at the rest.
/// Whole cache lines of its own: the second thread writes it while this
/// one writes its own detector beside it.
class alignas(64) SecondHalf {
 public:
  ~SecondHalf() { Finish(true); }

  /// Starts looking; returns where the second half begins, or -1 (nothing
  /// started) for a file below the split size, without a line feed near
  /// its middle, or without parts or a second thread.
  int64_t Start(InputFile& raw) {
    const int64_t size = raw.Size();
    if (size <= 0 || !SplitFrom(size, Splits().read_bytes)) return -1;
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
    int64_t start = SecondPartStart(raw, size);
    if (start < 0) start = AfterAsciiNear(raw, size / 2);
    if (start < 0 || start >= size) return -1;
    part_ = raw.Part(start);
    if (!part_) return -1;
    detector_ = EncodingDetector(start, marked);
    const bool started = thread_.Start([this, start] {
      std::vector<uint8_t> buffer(kBlock);
      int64_t fed = start;
      while (!stop_.load(std::memory_order_relaxed)) {
        const long got = part_->Read(buffer.data(), buffer.size());
        if (got < 0) read_error_ = true;
        if (got <= 0) break;
        FeedNotingLineStarts(detector_, buffer.data(), static_cast<size_t>(got), fed, line_starts_);
        fed += got;
        if (detector_.settled()) {
          settled_.store(true, std::memory_order_release);
          break;
        }
      }
    });
    return started ? start : -1;
  }
  /// The second half settled the text as Windows-1254.
  bool settled() const { return settled_.load(std::memory_order_acquire); }
  /// Waits for the looking to end; `stop`: stops it first, as what the
  /// first half found settled the text.
  void Finish(bool stop) {
    if (stop) stop_.store(true, std::memory_order_relaxed);
    thread_.Join();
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
  SecondThread thread_;  // last: joined before the rest goes
};

/// A UTF-16 text, told by its first bytes, as UTF-8 (Utf16Input); any other
/// as it is, back at its start or with its first bytes replayed. Sets
/// `utf16`; false on a read error of an input that cannot go back.
bool TurnUtf16IntoUtf8(std::unique_ptr<InputFile>& raw, bool& utf16) {
  const bool can_rewind = raw->Rewind();
  std::string head(kUtf16Sample, '\0');
  size_t have = 0;
  bool failed = false;
  while (have < head.size()) {
    const long got = raw->Read(reinterpret_cast<uint8_t*>(head.data()) + have, head.size() - have);
    if (got < 0) failed = true;
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  head.resize(have);
  if (can_rewind) {
    // A read error here is met again, where it is, by the passes to come.
    if (!raw->Rewind()) return false;
  } else {
    if (failed) return false;
    raw = std::make_unique<ReplayedInput>(head, std::move(raw));
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
  const Utf16Order order = failed ? Utf16Order::kNone : Utf16OrderOf(bytes, head.size());
  utf16 = order != Utf16Order::kNone;
  if (utf16) {
    raw = std::make_unique<Utf16Input>(std::move(raw), order,
                                       Utf16MarkSize(order, bytes, head.size()));
  }
  return true;
}

}  // namespace

DecodedInput DecodeInput(std::unique_ptr<InputFile> raw, PhaseProgress& progress,
                         const CharacterBytes* characters) {
  DecodedInput result;
  if (!raw) return result;
  bool utf16 = false;
  if (!TurnUtf16IntoUtf8(raw, utf16)) {
    result.read_error = true;
    return result;
  }
  EncodingDetector detector;
  // Less than a whole block for a smaller file (a read past its size still
  // finds its end).
  const int64_t size = raw->Size();
  std::vector<uint8_t> block(
      size > 0 && size < static_cast<int64_t>(kBlock) ? static_cast<size_t>(size) + 1 : kBlock);
  auto line_starts = std::make_shared<std::vector<LineStart>>();
  int64_t fed = 0;
  // An input that cannot go back keeps what was looked at.
  const bool can_rewind = raw->Rewind();
  // A large file in two halves at once: this loop looks at the first.
  SecondHalf second;
  const int64_t first_end = can_rewind ? second.Start(*raw) : -1;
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
    // The second half holds a sequence that is not UTF-8: the text is
    // Windows-1254 whatever this half holds.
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
  // Turned into UTF-8, a UTF-16 text is always marked valid UTF-8.
  if (utf16 && result.encoding == TextEncoding::kUtf8WithBom)
    result.encoding = TextEncoding::kUtf16;
  if (result.encoding == TextEncoding::kWindows1254AfterBom) {
    result.input = std::make_unique<SkippedInput>(std::move(raw), sizeof kUtf8Bom);
  } else if (IsUtf8(result.encoding)) {
    if (can_rewind) {
      result.input = std::make_unique<Utf8Input>(std::move(raw), converted_size, characters,
                                                 std::move(line_starts));
    } else {
      result.input = std::make_unique<Utf8Input>(std::move(raw), -1, characters);
    }
  } else {
    result.input = std::move(raw);
  }
  return result;
}

}  // namespace kavinta
