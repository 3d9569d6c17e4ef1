#pragma once

#include <cstdint>

#include "platform/component.h"

namespace components {

// 8-bit mono pixels of a buffer: rows of `width` bytes, `stride` bytes apart.
struct PixelSpan {
  std::uint8_t* data = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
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
  // Component side: the pixels of the current format (data null for 0 x 0).
  virtual platform::Status raw_GetPixels(PixelSpan* pixels) = 0;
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
  PixelSpan GetPixels() {
    PixelSpan p;
    platform::Check(raw_GetPixels(&p));
    return p;
  }

 protected:
  ~IImageBuffer() = default;
};

}  // namespace components
