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
/// Gives back the memory of the whole pages within p[0..bytes) of a
/// reserved block; what they held is gone, and they are not touched again.
void ForgetLarge(void* p, size_t bytes);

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
  /// Gives back the memory of bytes [from, from + n) that are no longer
  /// needed (whole 4 KiB pages within them).
  void Forget(size_t from, size_t n) {
    constexpr size_t kPage = 4096;
    const size_t first = (reinterpret_cast<uintptr_t>(p_ + from) + kPage - 1) / kPage * kPage;
    const size_t end = reinterpret_cast<uintptr_t>(p_ + from + n) / kPage * kPage;
    if (p_ && end > first) ForgetLarge(reinterpret_cast<void*>(first), end - first);
  }
  uint8_t* get() const { return p_; }
  size_t size() const { return bytes_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  size_t bytes_ = 0;
  uint8_t* p_ = nullptr;
};

}  // namespace kavinta
