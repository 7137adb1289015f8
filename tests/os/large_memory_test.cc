#include "os/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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
#ifdef _WIN32
      EXPECT_EQ(from.get()[n - 1], static_cast<uint8_t>((n - 1) * 7 + 1));
      continue;
#else
      FAIL() << "pages not moved, n = " << n;
#endif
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

}  // namespace
}  // namespace kavinta
