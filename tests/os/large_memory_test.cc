#include "os/large_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

namespace kavinta {
namespace {

constexpr size_t kHuge = size_t{2} << 20;

// The record list joins another list's keys by taking its pages: the bytes
// must arrive whole past what the block held, where they lay within a huge
// page, and leave zeros behind; a block without the room takes nothing.
TEST(LargeBlockTest, TakenPagesHoldTheBytesPastWhatTheBlockHeld) {
  constexpr size_t kHeld = 1000;
  for (const size_t n : {size_t{1}, size_t{4096}, 3 * kHuge + 123}) {
    LargeBlock to;
    LargeBlock from;
    ASSERT_TRUE(to.Reserve(8 * kHuge + LargeBlock::kTakeRoom));
    ASSERT_TRUE(from.Reserve(4 * kHuge));
    std::memset(to.get(), 'x', kHeld);
    for (size_t k = 0; k < n; ++k) from.get()[k] = static_cast<uint8_t>(k * 7 + 1);

    const uint8_t* moved = to.TakePages(from, n, kHeld);
    if (moved == nullptr) {
      // Where pages cannot move (Windows) the caller copies; nothing moved.
      ASSERT_FALSE(PagesCanMove()) << "pages not moved, n = " << n;
      EXPECT_EQ(from.get()[n - 1], static_cast<uint8_t>((n - 1) * 7 + 1));
      continue;
    }
    ASSERT_GE(moved, to.get() + kHeld) << n;
    ASSERT_LT(moved, to.get() + kHeld + LargeBlock::kTakeRoom) << n;
    EXPECT_EQ(
        (reinterpret_cast<uintptr_t>(moved) - reinterpret_cast<uintptr_t>(from.get())) % kHuge, 0u)
        << n;
    for (size_t k = 0; k < n; ++k) {
      ASSERT_EQ(moved[k], static_cast<uint8_t>(k * 7 + 1)) << n << " at " << k;
      ASSERT_EQ(from.get()[k], 0) << n << " at " << k;
    }
    for (size_t k = 0; k < kHeld; ++k) ASSERT_EQ(to.get()[k], 'x') << n;
  }

  LargeBlock small;
  LargeBlock from;
  ASSERT_TRUE(small.Reserve(kHuge));
  ASSERT_TRUE(from.Reserve(kHuge));
  from.get()[0] = 42;
  EXPECT_EQ(small.TakePages(from, 4096, kHuge - 100), nullptr);
  EXPECT_EQ(from.get()[0], 42);
}

// A block grows and shrinks keeping its bytes; past its old end it reads
// as zeros.
TEST(LargeBlockTest, AResizedBlockKeepsItsBytes) {
  LargeBlock block;
  ASSERT_TRUE(block.Resize(5000));  // a block without memory reserves
  for (size_t k = 0; k < 5000; ++k) block.get()[k] = static_cast<uint8_t>(k * 3 + 1);
  size_t held = 5000;
  for (const size_t bytes : {3 * kHuge + 7, size_t{100}, 5 * kHuge}) {
    ASSERT_TRUE(block.Resize(bytes));
    ASSERT_EQ(block.size(), bytes);
    for (size_t k = 0; k < 100; ++k) {
      ASSERT_EQ(block.get()[k], static_cast<uint8_t>(k * 3 + 1)) << bytes << " at " << k;
    }
    if (bytes > held) {
      ASSERT_EQ(block.get()[bytes - 1], 0) << bytes;
    }
    held = bytes;
  }
}

// The faults of a plan fall on the reservations it names, counted apart on
// the thread that made it and on others; a refused resize leaves the block
// as it was, a refused move moves nothing.
TEST(LargeMemoryFaultsTest, APlanFailsTheReservationsItNames) {
  LargeMemoryFaults plan;
  plan.this_thread = {2, 2};  // the second and third
  plan.other_threads = {1, 1};
  plan.refuse_moves = true;
  ScopedLargeMemoryFaults faults(plan);
  LargeBlock a, b, c, d;
  EXPECT_TRUE(a.Reserve(4096));
  EXPECT_FALSE(b.Reserve(4096));
  a.get()[0] = 7;
  EXPECT_FALSE(a.Resize(3 * 4096));
  EXPECT_EQ(a.size(), 4096u);
  EXPECT_EQ(a.get()[0], 7);
  EXPECT_TRUE(c.Reserve(4096));
  bool other_first = true, other_second = false;
  std::thread other([&] {
    LargeBlock e, f;
    other_first = e.Reserve(4096);
    other_second = f.Reserve(4096);
  });
  other.join();
  EXPECT_FALSE(other_first);
  EXPECT_TRUE(other_second);
  EXPECT_EQ(faults.this_thread_reservations(), 4);
  EXPECT_EQ(faults.other_thread_reservations(), 2);
  EXPECT_EQ(faults.failed(), 3);
  ASSERT_TRUE(d.Reserve(kHuge + LargeBlock::kTakeRoom));
  EXPECT_EQ(d.TakePages(c, 4096, 0), nullptr);
}

}  // namespace
}  // namespace kavinta
