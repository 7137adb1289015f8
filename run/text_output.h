// The buffered writer both programs' writers format their files through:
// bytes gathered in a block and handed to the output file in large writes,
// so that a line costs a few copies and no call into the file. A writer
// whose file could not be created (or that the run leaves out) swallows
// its bytes.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "os/file_system.h"

namespace kavinta {

class TextOutput {
 public:
  /// `file` may be null: the bytes then go nowhere.
  explicit TextOutput(OutputFile* file) : file_(file), bytes_(new char[kSize]) {}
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
    std::memcpy(bytes_.get() + used_, p, n);
    used_ += n;
  }
  void Put(std::string_view s) { Put(s.data(), s.size()); }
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
    if (file_ != nullptr) file_->Write(p, n);
  }

  OutputFile* file_;
  std::unique_ptr<char[]> bytes_;
  size_t used_ = 0;
};

}  // namespace kavinta
