#pragma once

#include <cstdint>
#include <memory>

#include "base/component.h"

namespace components {

// What one pixel of a buffer is.
//   kGray8:  one byte, 0 (black) .. 255 (white).
//   kGray16: one native std::uint16_t (little-endian on every platform the
//            program runs on), 0 .. 2^bits - 1; `bits` is 9 .. 16.
//   kRgb8:   three bytes, red, green, blue, 0 .. 255 each.
enum class PixelType : std::int32_t { kGray8 = 0, kGray16 = 1, kRgb8 = 2 };

constexpr std::int32_t BytesPerPixel(PixelType type) {
  switch (type) {
    case PixelType::kGray8:
      return 1;
    case PixelType::kGray16:
      return 2;
    case PixelType::kRgb8:
      return 3;
  }
  return 0;
}

// Whether a buffer can hold pixels of this type with this many significant
// bits: 8 for kGray8 and kRgb8 (per channel), 9 to 16 for kGray16.
constexpr bool ValidPixelFormat(PixelType type, std::int32_t bits) {
  switch (type) {
    case PixelType::kGray8:
    case PixelType::kRgb8:
      return bits == 8;
    case PixelType::kGray16:
      return bits >= 9 && bits <= 16;
  }
  return false;
}

// The pixels of a buffer: `height` rows of `width` pixels of `type`, each row
// `stride` bytes after the one before (at least width * BytesPerPixel(type)).
struct PixelSpan {
  std::uint8_t* data = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;  // bytes
  PixelType type = PixelType::kGray8;
  std::int32_t bits = 8;  // significant bits of a sample
};

// Image memory. The application only asks for the size; the other components
// (device, view, file) reach the pixels through the component-side operations.
class IImageBuffer : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IImageBuffer";
  virtual platform::Status raw_GetWidth(std::int32_t* width) = 0;
  virtual platform::Status raw_GetHeight(std::int32_t* height) = 0;
  // Component side: make the buffer hold an 8-bit mono image of this size
  // (0 x 0 releases the pixels); fails with E_INVALIDARG or E_OUTOFMEMORY.
  virtual platform::Status raw_SetFormat(std::int32_t width, std::int32_t height) = 0;
  // Component side: the same for pixels of any type (see ValidPixelFormat);
  // SetFormat(w, h) is SetFormatOf(w, h, kGray8, 8).
  virtual platform::Status raw_SetFormatOf(std::int32_t width, std::int32_t height, PixelType type,
                                           std::int32_t bits) = 0;
  // Component side: the pixels of the current format (data null for 0 x 0).
  virtual platform::Status raw_GetPixels(PixelSpan* pixels) = 0;
  // Component side: the pixels a capture is to fill, of the current format.
  // They become the buffer's image at MarkChanged: while the image is held
  // (HoldPixels) the capture fills other memory, so what a viewer shows stays
  // whole. A buffer that never lends its pixels gives GetPixels' own.
  virtual platform::Status raw_GetPixelsToFill(PixelSpan* pixels) { return raw_GetPixels(pixels); }
  // Component side: keeps the pixels GetPixels gives now as they are for as
  // long as the result is held, so a viewer can show them without a copy;
  // null when this buffer cannot (then a viewer copies them).
  virtual std::shared_ptr<const void> HoldPixels() { return nullptr; }
  // Component side: counts every change of the pixels, so a viewer can tell a new image.
  virtual platform::Status raw_GetSequence(std::uint64_t* sequence) = 0;
  virtual platform::Status raw_MarkChanged() = 0;
  // Component side: 1 when the pixels hold an image that was put there since
  // the format was last set (a capture marks it with MarkChanged), else 0. A
  // format that was just set holds none: it is black, not a picture.
  virtual platform::Status raw_HoldsImage(std::int32_t* holds) = 0;

  std::int32_t GetWidth() {
    std::int32_t v = 0;
    platform::Check(raw_GetWidth(&v));
    return v;
  }
  std::int32_t GetHeight() {
    std::int32_t v = 0;
    platform::Check(raw_GetHeight(&v));
    return v;
  }
  void SetFormat(std::int32_t w, std::int32_t h) { platform::Check(raw_SetFormat(w, h)); }
  void SetFormatOf(std::int32_t w, std::int32_t h, PixelType type, std::int32_t bits) {
    platform::Check(raw_SetFormatOf(w, h, type, bits));
  }
  PixelSpan GetPixels() {
    PixelSpan p;
    platform::Check(raw_GetPixels(&p));
    return p;
  }

 protected:
  ~IImageBuffer() = default;
};

}  // namespace components
