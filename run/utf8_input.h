// The inputs the reading takes a text through before its lines: a UTF-8
// text read as Windows-1254, one byte per character, from its start or from
// a line start within it; a UTF-16 text turned into UTF-8; and a pipe's
// beginning, looked at to tell the encoding, replayed before the rest.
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

/// A UTF-16 text as UTF-8 that begins with the byte order mark (whether or
/// not the text had its own mark), so that it is read, and its files are
/// written, as a marked UTF-8 text. Its size is not known before it is read
/// through, and it has no parts.
class Utf16Input : public InputFile {
 public:
  Utf16Input(std::unique_ptr<InputFile> raw, Utf16Order order, size_t mark_size)
      : raw_(std::move(raw)), order_(order), mark_size_(mark_size), converter_(order) {
    Restart();
  }
  long Read(uint8_t* buf, size_t n) override;
  int64_t Size() override { return -1; }
  bool Rewind() override;

 private:
  static constexpr size_t kBlock = 1 << 16;
  void Restart();

  std::unique_ptr<InputFile> raw_;
  Utf16Order order_;
  size_t mark_size_;
  Utf16ToUtf8 converter_;
  size_t mark_left_ = 0;  // bytes of the text's own mark still to leave out
  bool ended_ = false;
  std::unique_ptr<uint8_t[]> in_{new uint8_t[kBlock]};
  std::unique_ptr<uint8_t[]> out_{
      new uint8_t[Utf16ToUtf8::MaxOutput(kBlock) + Utf16ToUtf8::kMaxFinishSize]};
  size_t out_at_ = 0, out_count_ = 0;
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
  /// `characters`: what characters are read as (null: Windows-1254); it
  /// outlives the input.
  Utf8Input(std::unique_ptr<InputFile> raw, int64_t converted_size,
            const CharacterBytes* characters = nullptr,
            std::shared_ptr<const std::vector<LineStart>> line_starts = nullptr,
            int64_t raw_start = 0, int64_t skip = 0)
      : raw_(std::move(raw)),
        size_(converted_size),
        characters_(characters),
        line_starts_(std::move(line_starts)),
        reader_(raw_start, characters),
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
  const CharacterBytes* characters_;
  std::shared_ptr<const std::vector<LineStart>> line_starts_;  // null: no parts
  Utf8Reader reader_;
  int64_t skip_;  // converted bytes still to leave out
  bool ended_ = false;
  uint8_t pending_[16];
  size_t pending_at_ = 0;
  size_t pending_count_ = 0;
};

}  // namespace kavinta
