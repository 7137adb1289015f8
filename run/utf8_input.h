// The inputs the reading takes a text through before its lines: a UTF-8
// text read as Windows-1254, one byte per character, from its start or from
// a line start within it; and a pipe's beginning, looked at to tell the
// encoding, replayed before the rest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/file_system.h"
#include "words/text_encoding.h"

namespace kavinta {

/// A pipe's beginning, held while the encoding was told, then the rest.
class ReplayedInput : public InputFile {
 public:
  ReplayedInput(std::string head, std::unique_ptr<InputFile> rest)
      : head_(std::move(head)), rest_(std::move(rest)) {}
  long Read(uint8_t* buf, size_t n) override;
  int64_t Size() override { return rest_->Size(); }
  bool Rewind() override { return false; }

 private:
  std::string head_;
  size_t at_ = 0;
  std::unique_ptr<InputFile> rest_;
};

/// A text after its first `skip` bytes (the byte order mark of a text that
/// is not UTF-8 after all), with parts of its own.
class SkippedInput : public InputFile {
 public:
  SkippedInput(std::unique_ptr<InputFile> raw, int64_t skip)
      : raw_(std::move(raw)), skip_(skip), left_(skip) {}
  long Read(uint8_t* buf, size_t n) override;
  int64_t Size() override {
    const int64_t size = raw_->Size();
    return size < 0 ? size : std::max<int64_t>(0, size - skip_);
  }
  bool Rewind() override {
    if (!raw_->Rewind()) return false;
    left_ = skip_;
    return true;
  }
  std::unique_ptr<InputFile> Part(int64_t from) override {
    std::unique_ptr<InputFile> part = raw_->Part(from + skip_);
    if (!part) return nullptr;
    return std::make_unique<SkippedInput>(std::move(part), 0);
  }

 private:
  std::unique_ptr<InputFile> raw_;
  int64_t skip_;
  int64_t left_;  // bytes still to leave out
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
  long Read(uint8_t* buf, size_t n) override;
  int64_t Size() override { return size_; }
  bool Rewind() override;
  std::unique_ptr<InputFile> Part(int64_t from) override;

 private:
  /// Up to n converted bytes into buf, 0 at the end, -1 on a read error.
  long Convert(uint8_t* buf, size_t n);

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

}  // namespace kavinta
