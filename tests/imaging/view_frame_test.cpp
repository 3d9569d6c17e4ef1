// The rows the view keeps for the screen, from each pixel type: widths that
// fill whole vector blocks, leave a part of one, or fit in none, read from an
// address that is not aligned.
#include "pixels/view_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace imaging {
namespace {

// Both ways the rows can be made, where this processor can run them.
std::vector<RowPath> Paths() {
  std::vector<RowPath> paths;
  for (const RowPath path : {RowPath::kScalar, RowPath::kAvx2, RowPath::kBest})
    if (RowPathAvailable(path)) paths.push_back(path);
  return paths;
}

std::string Named(RowPath path) {
  return path == RowPath::kScalar ? "scalar" : path == RowPath::kAvx2 ? "AVX2" : "best";
}

TEST(ViewFrame, DeepGreyKeepsTheTopEightOfItsSignificantBits) {
  struct Case {
    int bits;
    std::uint16_t sample;
    std::uint8_t shown;
  };
  const Case cases[] = {
      {12, 4095, 255}, {12, 4080, 255},   {12, 4079, 254},  {12, 2048, 128},  {12, 15, 0},
      {12, 16, 1},     {12, 4096, 255},   {12, 65535, 255}, {10, 1023, 255},  {10, 4, 1},
      {10, 3, 0},      {14, 16383, 255},  {14, 64, 1},      {16, 65535, 255}, {16, 255, 0},
      {16, 256, 1},    {16, 0x8000, 128}, {9, 511, 255},    {9, 510, 255},    {9, 2, 1},
      {9, 65535, 255},
  };
  for (const RowPath path : Paths()) {
    SCOPED_TRACE(Named(path));
    for (const int width : {1, 31, 32, 33, 64, 70}) {
      for (const Case& c : cases) {
        // One byte into the row, so the samples are not where a uint16_t would lie.
        std::vector<std::uint8_t> in(1 + 2 * static_cast<std::size_t>(width), 0);
        for (int x = 0; x < width; ++x) {
          // The case's sample in the last place, a black neighbour before it.
          const std::uint16_t v = x == width - 1 ? c.sample : 0;
          std::memcpy(in.data() + 1 + 2 * x, &v, 2);
        }
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) + 1, 0xAA);
        std::vector<std::uint16_t> kept(static_cast<std::size_t>(width) + 1, 0xAAAA);
        Gray16RowToGray8(in.data() + 1, out.data(), width, c.bits, path);
        // The view keeps the samples themselves beside.
        CopyGray16Row(in.data() + 1, kept.data(), width, path);
        EXPECT_EQ(out[width - 1], c.shown) << c.bits << " bits, " << c.sample << ", width " << width;
        EXPECT_EQ(kept[width - 1], c.sample) << "the sample is kept as it is";
        if (width > 1) {
          EXPECT_EQ(out[width - 2], 0) << width;
          EXPECT_EQ(kept[width - 2], 0) << width;
        }
        EXPECT_EQ(out[width], 0xAA) << "nothing written beyond the row, width " << width;
        EXPECT_EQ(kept[width], 0xAAAA) << "nothing kept beyond the row, width " << width;
      }
    }
  }
}

TEST(ViewFrame, ColourBecomesOpaqueWordsInItsOwnOrder) {
  for (const RowPath path : Paths()) {
    SCOPED_TRACE(Named(path));
    for (const int width : {1, 9, 10, 11, 17, 40}) {
      std::vector<std::uint8_t> in(1 + 3 * static_cast<std::size_t>(width));
      for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 37 + 5);
      std::vector<std::uint32_t> out(static_cast<std::size_t>(width) + 1, 0xDEADBEEF);
      Rgb8RowToRgb32(in.data() + 1, out.data(), width, path);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = in.data() + 1 + 3 * x;
        EXPECT_EQ(out[x], 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2]) << x << " of " << width;
      }
      EXPECT_EQ(out[width], 0xDEADBEEFu) << "nothing written beyond the row, width " << width;
    }
  }
}

}  // namespace
}  // namespace imaging
