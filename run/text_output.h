// The buffered writer both programs' writers format their files through:
// bytes gathered in a block and handed to the output file in large writes,
// so that a line costs a few copies and no call into the file. The writers
// format Windows-1254; when the run's input was UTF-8, each byte is written
// as its UTF-8 character on the way to the file (after a byte order mark
// when the input had one). A writer whose file could not be created (or
// that the run leaves out) swallows its bytes.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.h"
#include "os/large_memory.h"
#include "words/text_encoding.h"

namespace kavinta {

/// Bytes after whose first at least 16 may be read: a short piece is then
/// put with one fixed 16-byte copy instead of a call. Made only by a
/// PaddedBlock or a PaddedArray, whose room past their last byte makes it
/// so.
class PaddedPiece {
 public:
  static constexpr size_t kReadable = 16;
  const char* data() const { return p_; }
  size_t size() const { return n_; }
  std::string_view view() const { return {p_, n_}; }
  /// The piece without its first `k` bytes (k <= size()), padded as well.
  PaddedPiece Skip(size_t k) const { return PaddedPiece(p_ + k, n_ - k); }

 private:
  friend class PaddedBlock;
  template <size_t>
  friend class PaddedArray;
  PaddedPiece(const char* p, size_t n) : p_(p), n_(n) {}
  const char* p_;
  size_t n_;
};

/// A block of bytes with room for a 16-byte read from any byte of it.
class PaddedBlock {
 public:
  /// Room for `bytes` bytes, and the pad past them; false without memory.
  bool Reserve(size_t bytes) {
    size_ = 0;
    if (!block_.Reserve(bytes + PaddedPiece::kReadable)) return false;
    size_ = bytes;
    return true;
  }
  char* data() const { return reinterpret_cast<char*>(block_.get()); }
  size_t size() const { return size_; }
  /// Bytes [at, at + n) of the block (at + n <= size()).
  PaddedPiece Piece(size_t at, size_t n) const { return PaddedPiece(data() + at, n); }

 private:
  LargeBlock block_;
  size_t size_ = 0;
};

/// `kBytes` bytes in place, with room for a 16-byte read from any of them.
template <size_t kBytes>
class PaddedArray {
 public:
  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  /// Bytes [at, at + n) (at + n <= kBytes).
  PaddedPiece Piece(size_t at, size_t n) const { return PaddedPiece(bytes_ + at, n); }

 private:
  char bytes_[kBytes + PaddedPiece::kReadable] = {};
};

/// Whole cache lines of its own: the outputs of the two halves of an index
/// are written on two threads at once.
class alignas(64) TextOutput {
 public:
  /// `file` may be null: the bytes then go nowhere.
  /// `characters`: what the bytes are written as in UTF-8 (null:
  /// Windows-1254); it outlives the output.
  explicit TextOutput(OutputFile* file, TextEncoding encoding = TextEncoding::kWindows1254,
                      const CharacterBytes* characters = nullptr)
      : file_(file),
        encoding_(encoding),
        characters_(characters != nullptr ? characters : &CharacterBytes::Windows1254()),
        bytes_(new char[kSize]) {
    if (file_ != nullptr && WritesBom(encoding_)) {
      file_->Write(kUtf8Bom, sizeof kUtf8Bom);
    }
    if (IsUtf8(encoding_)) utf8_.reset(new uint8_t[3 * kSize]);
  }
  ~TextOutput() { Flush(); }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void Put(const void* p, size_t n) {
    if (n > kSize - used_) {
      Flush();
      if (n > kSize) {
        Send(p, n);
        return;
      }
    }
    // An empty piece may have no address at all (an empty string_view).
    if (n > 0) std::memcpy(bytes_.get() + used_, p, n);
    used_ += n;
  }
  void Put(std::string_view s) { Put(s.data(), s.size()); }
  /// A short piece (the most) in one fixed copy: 16 bytes are read and
  /// its bytes kept.
  void Put(const PaddedPiece& piece) {
    constexpr size_t kCopy = PaddedPiece::kReadable;
    if (piece.size() > kCopy) {
      Put(piece.data(), piece.size());
      return;
    }
    if (kSize - used_ < kCopy) Flush();
    std::memcpy(bytes_.get() + used_, piece.data(), kCopy);
    used_ += piece.size();
  }
  void Put(const uint8_t* p, int n) { Put(static_cast<const void*>(p), static_cast<size_t>(n)); }
  void Put(char c) {
    if (used_ == kSize) Flush();
    bytes_[used_++] = c;
  }
  /// A number as plain decimal digits.
  void Number(int64_t v) {
    char digits[20];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    Put(digits, static_cast<size_t>(end - digits));
  }
  void LineEnd() { Put("\r\n", 2); }
  /// Hands what is gathered to the file.
  void Flush() {
    if (used_ > 0) Send(bytes_.get(), used_);
    used_ = 0;
  }

 private:
  static constexpr size_t kSize = 64 * 1024;
  void Send(const void* p, size_t n) {
    if (file_ == nullptr) return;
    if (!utf8_) {
      file_->Write(p, n);
      return;
    }
    const auto* bytes = static_cast<const uint8_t*>(p);
    for (size_t done = 0; done < n;) {
      const size_t k = std::min(n - done, kSize);
      file_->Write(utf8_.get(), Windows1254ToUtf8(bytes + done, k, utf8_.get(), *characters_));
      done += k;
    }
  }

  OutputFile* file_;
  TextEncoding encoding_;
  const CharacterBytes* characters_;
  std::unique_ptr<uint8_t[]> utf8_;  // room for the UTF-8 form of a block
  std::unique_ptr<char[]> bytes_;
  size_t used_ = 0;
};

/// An output file in memory, in large blocks of 2 MiB, for text formatted
/// on one thread and written to its file by another. Memory it cannot have
/// is a failure of the file (as a full disk would be).
class GatheredOutput : public OutputFile {
 public:
  void Write(const void* p, size_t n) override {
    const auto* bytes = static_cast<const uint8_t*>(p);
    while (n > 0 && !failed_) {
      if (blocks_.empty() || last_used_ == kBlock) {
        blocks_.emplace_back();
        if (!blocks_.back().Reserve(kBlock)) {
          blocks_.pop_back();
          failed_ = true;
          return;
        }
        last_used_ = 0;
      }
      const size_t k = std::min(n, kBlock - last_used_);
      std::memcpy(blocks_.back().get() + last_used_, bytes, k);
      last_used_ += k;
      bytes += k;
      n -= k;
    }
  }
  bool Close() override { return !failed_; }
  bool Commit() override { return !failed_; }
  bool Undo() override { return true; }
  std::string error() const override { return failed_ ? "bellek yetmedi" : ""; }
  bool failed() const { return failed_; }
  /// Everything written, as one string (for tests).
  std::string Text() const {
    std::string all;
    for (size_t k = 0; k < blocks_.size(); ++k) {
      all.append(reinterpret_cast<const char*>(blocks_[k].get()), Used(k));
    }
    return all;
  }
  /// Hands everything written to `out` (Windows-1254 text, which `out`
  /// writes in its own encoding), and forgets it.
  void MoveTo(TextOutput& out) {
    for (size_t k = 0; k < blocks_.size(); ++k) {
      out.Put(static_cast<const void*>(blocks_[k].get()), Used(k));
      blocks_[k].Reset();
    }
    blocks_.clear();
  }

 private:
  static constexpr size_t kBlock = kBlockUnit;
  size_t Used(size_t k) const { return k + 1 == blocks_.size() ? last_used_ : kBlock; }
  std::vector<LargeBlock> blocks_;
  size_t last_used_ = 0;
  bool failed_ = false;
};

}  // namespace kavinta
