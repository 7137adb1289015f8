#include "run/input_encoding.h"

#include <cstring>
#include <string>
#include <vector>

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

/// UTF-8 read as Windows-1254, one byte per character.
class Utf8Input : public InputFile {
 public:
  Utf8Input(std::unique_ptr<InputFile> raw, int64_t converted_size)
      : raw_(std::move(raw)), size_(converted_size) {}
  long Read(uint8_t* buf, size_t n) override {
    if (n < Utf8Reader::kMaxFinishSize) return -1;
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
  int64_t Size() override { return size_; }
  bool Rewind() override { return false; }

 private:
  std::unique_ptr<InputFile> raw_;
  int64_t size_;
  Utf8Reader reader_;
  bool ended_ = false;
};

}  // namespace

DecodedInput DecodeInput(std::unique_ptr<InputFile> raw, PhaseProgress& progress) {
  DecodedInput result;
  if (!raw) return result;
  EncodingDetector detector;
  std::vector<uint8_t> block(kBlock);
  // An input that cannot go back keeps what was looked at.
  const bool can_rewind = raw->Rewind();
  std::string head;
  bool reached_end = false;
  for (;;) {
    long got = raw->Read(block.data(), block.size());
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
    detector.Feed(block.data(), static_cast<size_t>(got));
    if (!can_rewind)
      head.append(reinterpret_cast<const char*>(block.data()), static_cast<size_t>(got));
    if (detector.settled()) break;
    if (!can_rewind && head.size() >= kPipeLookAhead) break;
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
    result.input = std::make_unique<Utf8Input>(std::move(raw), can_rewind ? converted_size : -1);
  } else {
    result.input = std::move(raw);
  }
  return result;
}

}  // namespace kavinta
