#include "values/image_buffer.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "base/frame_block.h"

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

  bool black = false;  // a fresh store comes zeroed
  if (bytes == 0) {
    pixels_.reset();
  } else if (bytes != bytes_ || !Unheld(pixels_)) {
    // A failed allocation keeps the previous image and format. A store a
    // viewer holds is left to it: the new format starts in a fresh one.
    Store fresh(platform::AllocateFrameBlock(bytes), platform::FreeFrameBlock);
    if (!fresh) return E_OUTOFMEMORY;
    pixels_ = std::move(fresh);
    black = true;
  }
  if (bytes != bytes_) {
    spare_.reset();
    for (Store& s : lent_) s.reset();
  }
  filling_ = false;
  // A new format starts black, also when the size did not change.
  if (bytes && !black) std::memset(pixels_.get(), 0, bytes);
  width_ = width;
  height_ = height;
  type_ = type;
  bits_ = bits;
  bytes_ = bytes;
  ++sequence_;
  holdsImage_ = false;
  return S_OK;
}

components::PixelSpan ImageBuffer::SpanOf(std::uint8_t* data) const {
  return components::PixelSpan{data,  width_, height_, width_ * components::BytesPerPixel(type_),
                               type_, bits_};
}

Status ImageBuffer::raw_GetPixels(components::PixelSpan* pixels) {
  if (!pixels) return E_POINTER;
  *pixels = SpanOf(pixels_.get());
  return S_OK;
}

bool ImageBuffer::Unheld(const Store& store) {
  if (store.use_count() != 1) return false;
  // The count is read without ordering; a holder on another thread let go
  // with a release, and this makes its reads of the store come before the
  // capture's writes.
  std::atomic_thread_fence(std::memory_order_acquire);
  return true;
}

Status ImageBuffer::FreeSpare() {
  if (spare_ && Unheld(spare_)) {
    // Stores that came back are not needed while the spare is free.
    for (Store& s : lent_) {
      if (s && Unheld(s)) s.reset();
    }
    return S_OK;
  }
  Store* parked = nullptr;  // a place for the held spare
  for (Store& s : lent_) {
    if (s && Unheld(s)) {
      std::swap(spare_, s);  // one that came back; the held spare waits in its place
      return S_OK;
    }
    if (!s && !parked) parked = &s;
  }
  // The first capture while the image is held, or one whose stores are all
  // still held. It starts black, as a new format does: a capture that fills
  // only part of it shows no memory it never wrote.
  Store fresh(platform::AllocateFrameBlock(bytes_), platform::FreeFrameBlock);
  if (!fresh) return E_OUTOFMEMORY;
  // A held spare beyond what is kept stays with its holders alone.
  if (spare_ && parked) *parked = std::move(spare_);
  spare_ = std::move(fresh);
  return S_OK;
}

Status ImageBuffer::raw_GetPixelsToFill(components::PixelSpan* pixels) {
  if (!pixels) return E_POINTER;
  filling_ = false;
  // Nobody else holds the image: the capture fills it in place.
  if (!pixels_ || Unheld(pixels_)) return raw_GetPixels(pixels);
  if (const Status s = FreeSpare(); platform::Failed(s)) return s;
  filling_ = true;
  *pixels = SpanOf(spare_.get());
  return S_OK;
}

std::shared_ptr<const void> ImageBuffer::HoldPixels() { return pixels_; }

Status ImageBuffer::raw_GetSequence(std::uint64_t* sequence) {
  if (!sequence) return E_POINTER;
  *sequence = sequence_;
  return S_OK;
}

Status ImageBuffer::raw_MarkChanged() {
  if (filling_) {
    std::swap(pixels_, spare_);
    filling_ = false;
  }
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
