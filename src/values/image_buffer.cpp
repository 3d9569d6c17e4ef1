#include "values/image_buffer.h"

#include <cstring>
#include <new>

namespace imaging {

using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;

Status ImageBuffer::raw_GetWidth(std::int32_t* width) {
  if (!width) return E_POINTER;
  *width = width_;
  return S_OK;
}

Status ImageBuffer::raw_GetHeight(std::int32_t* height) {
  if (!height) return E_POINTER;
  *height = height_;
  return S_OK;
}

Status ImageBuffer::raw_SetFormat(std::int32_t width, std::int32_t height) {
  return raw_SetFormatOf(width, height, components::PixelType::kGray8, 8);
}

Status ImageBuffer::raw_SetFormatOf(std::int32_t width, std::int32_t height, components::PixelType type,
                                    std::int32_t bits) {
  if (!components::ValidPixelFormat(type, bits)) return E_INVALIDARG;
  if (width < 0 || height < 0) return E_INVALIDARG;
  if ((width == 0) != (height == 0)) return E_INVALIDARG;
  if (width > kMaxSide || height > kMaxSide) return E_INVALIDARG;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                            static_cast<std::size_t>(components::BytesPerPixel(type));
  if (bytes > kMaxBytes) return E_OUTOFMEMORY;

  if (bytes == 0) {
    pixels_.reset();
  } else if (bytes != bytes_) {
    // A failed allocation keeps the previous image and format.
    std::unique_ptr<std::uint8_t[]> fresh(new (std::nothrow) std::uint8_t[bytes]);
    if (!fresh) return E_OUTOFMEMORY;
    pixels_ = std::move(fresh);
  }
  // A new format starts black, also when the size did not change.
  if (bytes) std::memset(pixels_.get(), 0, bytes);
  width_ = width;
  height_ = height;
  type_ = type;
  bits_ = bits;
  bytes_ = bytes;
  ++sequence_;
  holdsImage_ = false;
  return S_OK;
}

Status ImageBuffer::raw_GetPixels(components::PixelSpan* pixels) {
  if (!pixels) return E_POINTER;
  pixels->data = pixels_.get();
  pixels->width = width_;
  pixels->height = height_;
  pixels->stride = width_ * components::BytesPerPixel(type_);
  pixels->type = type_;
  pixels->bits = bits_;
  return S_OK;
}

Status ImageBuffer::raw_GetSequence(std::uint64_t* sequence) {
  if (!sequence) return E_POINTER;
  *sequence = sequence_;
  return S_OK;
}

Status ImageBuffer::raw_MarkChanged() {
  ++sequence_;
  holdsImage_ = width_ > 0;
  return S_OK;
}

Status ImageBuffer::raw_HoldsImage(std::int32_t* holds) {
  if (!holds) return E_POINTER;
  *holds = holdsImage_ ? 1 : 0;
  return S_OK;
}

}  // namespace imaging
