#pragma once

#include <cstdint>

#include "pixels/screen_rows.h"

namespace imaging {

// The rows of a frame turned into what the view keeps for the screen: 8-bit
// grey for the grey types, opaque 0xFFRRGGBB words for colour.

// 16-bit grey samples (native order, read unaligned) with `bits` significant
// bits (9 to 16) to 8-bit grey: the top eight of the significant bits, so the
// largest value of the range is white. A sample above the range (stray high
// bits) is white too.
void Gray16RowToGray8(const std::uint8_t* in, std::uint8_t* out, int width, int bits,
                      RowPath path = RowPath::kBest);

// The row's 16-bit samples copied as they are (unaligned source).
void CopyGray16Row(const std::uint8_t* in, std::uint16_t* samples, int width, RowPath path = RowPath::kBest);

// R, G, B bytes to opaque 0xFFRRGGBB words.
void Rgb8RowToRgb32(const std::uint8_t* in, std::uint32_t* out, int width, RowPath path = RowPath::kBest);

}  // namespace imaging
