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
/// Moves the pages of from[0..bytes) to to[0..bytes), both page-aligned
/// ranges of reserved blocks, without copying them: the memory that held
/// them now holds them at `to`, and `from` reads as zeros again. False,
/// and nothing moved, where the system cannot.
bool MoveLarge(void* from, size_t bytes, void* to);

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
  /// Address space a block needs beyond its bytes to take another's pages
  /// (TakePages).
  static constexpr size_t kTakeRoom = size_t{2} << 20;
  /// Moves the first `n` bytes of `from` into this block at or after byte
  /// `at`, where they lie as they did within a 2 MiB page, so that huge
  /// pages move whole; the written pages of `from` are not copied but
  /// moved, and `from` reads as zeros there again. Returns where the bytes
  /// are now, or null when they were not moved (where the system cannot,
  /// or where they would reach past this block; a block of
  /// at + n + kTakeRoom bytes always has the room).
  uint8_t* TakePages(LargeBlock& from, size_t n, size_t at) {
    constexpr size_t kPage = 4096;
    constexpr size_t kHuge = size_t{2} << 20;
    if (!p_ || !from.p_ || n == 0) return nullptr;
    const size_t pages = (n + kPage - 1) / kPage * kPage;
    const uintptr_t want = reinterpret_cast<uintptr_t>(p_) + at;
    uintptr_t to = (want & ~(kHuge - 1)) | (reinterpret_cast<uintptr_t>(from.p_) & (kHuge - 1));
    if (to < want) to += kHuge;
    if (to + pages > reinterpret_cast<uintptr_t>(p_) + bytes_ || pages > from.bytes_ + kPage - 1) {
      return nullptr;
    }
    if (!MoveLarge(from.p_, pages, reinterpret_cast<void*>(to))) return nullptr;
    return reinterpret_cast<uint8_t*>(to);
  }
  uint8_t* get() const { return p_; }
  size_t size() const { return bytes_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  size_t bytes_ = 0;
  uint8_t* p_ = nullptr;
};

}  // namespace kavinta
