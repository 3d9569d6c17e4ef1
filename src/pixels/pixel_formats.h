#pragma once

// The GenICam pixel formats the program can show and save, and their
// conversion from a camera's frame into an image buffer's pixel type. Plain
// arithmetic on bytes: no camera, no buffer component, no Qt.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/image_buffer.h"
#include "pixels/row_path.h"

namespace genicam {

// How a format lays its samples out in the frame.
enum class PixelLayout {
  kMono8,       // one byte a pixel
  kMono16,      // two bytes a pixel, little-endian, the value in the low `bits`
  kPacked,      // a bit stream: pixel n at bit n * bits, least significant bit first
  kGigePacked,  // two pixels in three bytes: the high bits whole, the low bits shared
  kBayer8,      // a colour filter mosaic, one byte a pixel
  kBayer16,     // a colour filter mosaic, as kMono16
  kRgb8,        // R, G, B bytes
  kBgr8,        // B, G, R bytes
};

// The colours of the mosaic's top-left 2 x 2 cell, left to right, then top to bottom.
enum class BayerOrder { kNone, kRG, kGR, kGB, kBG };

struct PixelFormatInfo {
  std::string_view name;  // as cameras name it (PixelFormat feature)
  std::uint32_t code;     // its number in the pixel format naming convention
  PixelLayout layout;
  std::int32_t bits;  // significant bits of a sample
  BayerOrder order = BayerOrder::kNone;
};

// Every format the program handles, in the order it prefers them when the
// settings file names none and the camera's current one is not among them.
std::span<const PixelFormatInfo> HandledPixelFormats();

// The handled format of this name (letter case ignored) or number; null for
// any other.
const PixelFormatInfo* FindPixelFormat(std::string_view name);
const PixelFormatInfo* FindPixelFormat(std::uint32_t code);

// The buffer's pixel type for frames of this format: colour mosaics become
// RGB when demosaiced, else grey of their own depth.
struct ImageType {
  components::PixelType type = components::PixelType::kGray8;
  std::int32_t bits = 8;
  friend bool operator==(const ImageType&, const ImageType&) = default;
};
ImageType ImageTypeOf(const PixelFormatInfo& format, bool demosaic);

// The bytes a frame of width x height needs in this format (the camera's
// frames are rows without padding; the packed formats run on from one row
// into the next).
std::size_t FrameBytes(const PixelFormatInfo& format, std::int32_t width, std::int32_t height);

// Whether the frame's bytes are the image itself, row for row.
bool FrameIsImage(const PixelFormatInfo& format, bool demosaic);

// Converts a frame of width x height (at least FrameBytes of it) into rows of
// ImageTypeOf(format, demosaic), `toStride` bytes apart. Demosaicing is
// bilinear: a missing colour is the mean of the neighbours of that colour
// among the eight around the pixel, within the frame, rounded to nearest.
// `path` chooses the code for Mono12p and the 8-bit mosaics as the view's
// rows do (kBest: AVX2 where the processor has it); every path gives the
// same image.
void ConvertFrame(const PixelFormatInfo& format, bool demosaic, const std::uint8_t* from, std::int32_t width,
                  std::int32_t height, std::uint8_t* to, std::size_t toStride,
                  imaging::RowPath path = imaging::RowPath::kBest);

// A rectangle of a frame, in pixels from its top-left corner.
struct FramePart {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// The part of the frame's image that ConvertFrame would make, pixel for
// pixel (a mosaic demosaiced with the frame's pixels around the part), into
// rows `toStride` bytes apart, without converting the rest of the frame. A
// part not inside the frame converts nothing.
void ConvertFramePart(const PixelFormatInfo& format, bool demosaic, const std::uint8_t* from,
                      std::int32_t width, std::int32_t height, const FramePart& part, std::uint8_t* to,
                      std::size_t toStride, imaging::RowPath path = imaging::RowPath::kBest);

}  // namespace genicam
