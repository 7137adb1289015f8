#include "run/utf8_input.h"

#include <algorithm>
#include <cstring>

namespace kavinta {

long ReplayedInput::Read(uint8_t* buf, size_t n) {
  if (at_ < head_.size()) {
    const size_t k = std::min(n, head_.size() - at_);
    std::memcpy(buf, head_.data() + at_, k);
    at_ += k;
    return static_cast<long>(k);
  }
  return rest_->Read(buf, n);
}

long SkippedInput::Read(uint8_t* buf, size_t n) {
  while (left_ > 0) {
    uint8_t dropped[4];
    const long got = raw_->Read(dropped, static_cast<size_t>(std::min<int64_t>(left_, 4)));
    if (got <= 0) return got;
    left_ -= got;
  }
  return raw_->Read(buf, n);
}

long Utf8Input::Read(uint8_t* buf, size_t n) {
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

bool Utf8Input::Rewind() {
  // Only the whole text goes back to its start (a part has no line starts).
  if (!line_starts_ || !raw_->Rewind()) return false;
  reader_ = Utf8Reader(0, characters_);
  ended_ = false;
  skip_ = 0;
  pending_at_ = pending_count_ = 0;
  return true;
}

std::unique_ptr<InputFile> Utf8Input::Part(int64_t from) {
  if (!line_starts_ || from < 0) return nullptr;
  // The last known line start at or before `from` (the text's start is one).
  LineStart at{0, 0};
  for (const LineStart& s : *line_starts_) {
    if (s.converted > from) break;
    at = s;
  }
  std::unique_ptr<InputFile> raw = raw_->Part(at.raw);
  if (!raw) return nullptr;
  return std::make_unique<Utf8Input>(std::move(raw), size_, characters_, nullptr, at.raw,
                                     from - at.converted);
}

long Utf8Input::Convert(uint8_t* buf, size_t n) {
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

void Utf16Input::Restart() {
  converter_ = Utf16ToUtf8(order_);
  mark_left_ = mark_size_;
  ended_ = false;
  std::memcpy(out_.get(), kUtf8Bom, sizeof kUtf8Bom);
  out_at_ = 0;
  out_count_ = sizeof kUtf8Bom;
}

bool Utf16Input::Rewind() {
  if (!raw_->Rewind()) return false;
  Restart();
  return true;
}

long Utf16Input::Read(uint8_t* buf, size_t n) {
  while (out_at_ == out_count_) {
    if (ended_) return 0;
    const long got = raw_->Read(in_.get(), kBlock);
    if (got < 0) return -1;
    out_at_ = 0;
    if (got == 0) {
      ended_ = true;
      out_count_ = converter_.Finish(out_.get());
      continue;
    }
    const size_t from = std::min(mark_left_, static_cast<size_t>(got));
    mark_left_ -= from;
    out_count_ = converter_.Convert(in_.get() + from, static_cast<size_t>(got) - from, out_.get());
  }
  const size_t k = std::min(n, out_count_ - out_at_);
  std::memcpy(buf, out_.get() + out_at_, k);
  out_at_ += k;
  return static_cast<long>(k);
}

}  // namespace kavinta
