// Memory for the record list's large blocks: address space that is only
// paid for as it is written, asked for as the records need it. A failure to
// reserve is an answer (null), never an exception, so that a run can tell
// the user that memory was not enough and end in order.
//
// Tests make reservations fail on purpose (ScopedLargeMemoryFaults), so
// that every way of running out of memory is reached by a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace kavinta {

/// The unit the programs take large memory in: value chunks, gathered
/// output, and the size reserved blocks round to. 2 MiB, a huge page each
/// where the system grants it; in a build for fuzzing 64 KiB, so that a
/// short input touches little memory and runs are many.
#ifdef KAVINTA_SMALL_BLOCKS
inline constexpr size_t kBlockUnit = size_t{64} << 10;
#else
inline constexpr size_t kBlockUnit = size_t{2} << 20;
#endif

/// The size to reserve for a block of `bytes`: from an eighth of the unit
/// on, whole units, so that the system can give the block huge pages, a
/// fault and a TLB entry for 2 MiB instead of 512 of each.
constexpr size_t ReservedSize(size_t bytes) {
  return bytes < kBlockUnit / 8 ? bytes : (bytes + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
}

/// How a block's pages are asked for. Huge pages (2 MiB where the system
/// grants them) cost one fault and one TLB entry for 2 MiB, but the first
/// touch of one zeroes all of it: a block that may stay nearly empty (the
/// first chunk of a table, the first keys of a list) takes small pages, so
/// that a short text costs little (a run over thousands of texts).
enum class Pages { kHuge, kSmall };

/// Reserves `bytes` of zero-filled address space; null when it cannot.
void* ReserveLarge(size_t bytes, Pages pages = Pages::kHuge);
void ReleaseLarge(void* p, size_t bytes);
/// Makes a reserved block of `bytes` one of `new_bytes`, keeping what the
/// first min(bytes, new_bytes) held; a block that grows reads as zeros past
/// its old end. Returns where it is now, which may be elsewhere, or null,
/// and the block as it was, when the system refuses.
void* ResizeLarge(void* p, size_t bytes, size_t new_bytes);
/// Gives back the memory of the whole pages within p[0..bytes) of a
/// reserved block; what they held is gone, and they are not touched again.
void ForgetLarge(void* p, size_t bytes);
/// A block reserved with small pages that turned out to be much used (the
/// first chunk of a large table) takes huge pages now, where the system
/// can make them of the pages it holds.
void PreferHugePages(void* p, size_t bytes);
/// Moves the pages of from[0..bytes) to to[0..bytes), both page-aligned
/// ranges of reserved blocks, without copying them: the memory that held
/// them now holds them at `to`, and `from` reads as zeros again. False,
/// and nothing moved, where the system cannot.
bool MoveLarge(void* from, size_t bytes, void* to);
/// Whether MoveLarge can move pages on this system (Linux; not in a build
/// with ThreadSanitizer, which cannot follow moved pages).
bool PagesCanMove();

/// Makes every thread of the process take its heap memory from one arena.
/// Called once at the start of a program: glibc gives a second thread an
/// arena of its own, 64 MiB of address space that stays taken for the rest
/// of the process, which a run under an address-space limit cannot spare.
void ShareOneHeapArena();

/// The system's side of the above, one file for each platform
/// (large_memory_posix.cc, large_memory_win32.cc); the functions above add
/// the faults a test asks for.
namespace system_memory {
void ShareOneHeapArena();
void* Reserve(size_t bytes, Pages pages);
void Release(void* p, size_t bytes);
void* Resize(void* p, size_t bytes, size_t new_bytes);
void Forget(void* p, size_t bytes);
void PreferHugePages(void* p, size_t bytes);
bool Move(void* from, size_t bytes, void* to);
bool PagesCanMove();
}  // namespace system_memory

/// Which reservations a test makes fail: those of the thread that made the
/// plan and those of every other thread are counted apart, so that a plan
/// fails the same reservations however two threads' work interleaves.
struct LargeMemoryFaults {
  /// The reservations counted on one side fail from the `from`-th (1 for
  /// the first; 0: none), `count` of them.
  struct Side {
    int64_t from = 0;
    int64_t count = INT64_MAX;
  };
  Side this_thread;
  Side other_threads;
  /// MoveLarge says no, as it does on Windows.
  bool refuse_moves = false;
};

/// For tests: the faults of `plan` while it lives, and the number of
/// reservations asked for meanwhile (resizes count as reservations).
class ScopedLargeMemoryFaults {
 public:
  explicit ScopedLargeMemoryFaults(LargeMemoryFaults plan = {});
  ~ScopedLargeMemoryFaults();
  ScopedLargeMemoryFaults(const ScopedLargeMemoryFaults&) = delete;
  ScopedLargeMemoryFaults& operator=(const ScopedLargeMemoryFaults&) = delete;

  int64_t this_thread_reservations() const;
  int64_t other_thread_reservations() const;
  /// Reservations the plan made fail.
  int64_t failed() const;
};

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
  bool Reserve(size_t bytes, Pages pages = Pages::kHuge) {
    Reset();
    p_ = static_cast<uint8_t*>(ReserveLarge(bytes, pages));
    bytes_ = p_ ? bytes : 0;
    return p_ != nullptr;
  }
  /// Makes the block `bytes` long, keeping what it holds (the whole block,
  /// or its first `bytes`), perhaps at another address; a block without
  /// memory reserves, with small pages (a grown block takes huge ones).
  /// False, and the block as it was, when the system refuses.
  bool Resize(size_t bytes) {
    if (!p_) return Reserve(bytes, Pages::kSmall);
    void* moved = ResizeLarge(p_, bytes_, bytes);
    if (!moved) return false;
    p_ = static_cast<uint8_t*>(moved);
    bytes_ = bytes;
    return true;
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
  /// See PreferHugePages.
  void PreferHugePages() {
    if (p_) kavinta::PreferHugePages(p_, bytes_);
  }
  uint8_t* get() const { return p_; }
  size_t size() const { return bytes_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  size_t bytes_ = 0;
  uint8_t* p_ = nullptr;
};

}  // namespace kavinta
