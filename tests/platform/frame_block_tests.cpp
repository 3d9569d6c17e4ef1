#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/frame_block.h"

namespace {

// Blocks start black (a store that a capture fills only in part shows no
// memory it never wrote), reach their last byte, and the large ones sit on
// a huge-page boundary.
TEST(FrameBlock, IsZeroedWholeAndLargeOnesStartOnAHugePage) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  for (const std::size_t bytes :
       {std::size_t{1}, std::size_t{4095}, kHuge - 1, kHuge, std::size_t{2048} * 1088, 3 * kHuge + 17}) {
    SCOPED_TRACE(bytes);
    std::uint8_t* block = platform::AllocateFrameBlock(bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(std::all_of(block, block + bytes, [](std::uint8_t b) { return b == 0; }));
    std::fill(block, block + bytes, std::uint8_t{0xA5});
    EXPECT_EQ(block[bytes - 1], 0xA5);
    if (bytes >= kHuge) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHuge, 0U);
    }
    platform::FreeFrameBlock(block);
  }
}

}  // namespace
