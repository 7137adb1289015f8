// Memory for the record list's large blocks: address space reserved for a
// whole capacity at once but only paid for as it is written. A failure to
// reserve is an answer (null), never an exception, so that a run can tell
// the user that memory was not enough and end in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace kavinta {

/// Reserves `bytes` of zero-filled address space; null when it cannot.
void* ReserveLarge(size_t bytes);
void ReleaseLarge(void* p, size_t bytes);

/// Owns one block from ReserveLarge, or none.
class LargeBlock {
 public:
  LargeBlock() = default;
  ~LargeBlock() { Reset(); }
  LargeBlock(LargeBlock&& o) noexcept
      : bytes_(std::exchange(o.bytes_, 0)), p_(std::exchange(o.p_, nullptr)) {}
  LargeBlock& operator=(LargeBlock&& o) noexcept {
    std::swap(bytes_, o.bytes_);
    std::swap(p_, o.p_);
    return *this;
  }

  /// Reserves `bytes`; false (and no block) when the system refuses.
  bool Reserve(size_t bytes) {
    Reset();
    p_ = static_cast<uint8_t*>(ReserveLarge(bytes));
    bytes_ = p_ ? bytes : 0;
    return p_ != nullptr;
  }
  void Reset() {
    if (p_) ReleaseLarge(p_, bytes_);
    p_ = nullptr;
    bytes_ = 0;
  }
  uint8_t* get() const { return p_; }
  size_t size() const { return bytes_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  size_t bytes_ = 0;
  uint8_t* p_ = nullptr;
};

}  // namespace kavinta
