#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/component.h"
#include "components/image_buffer.h"

namespace imaging {

// Image memory for one image of any pixel type, rows packed (stride ==
// width * bytes per pixel). The format is bounded so that no caller, and no settings file behind one,
// can make it allocate without limit.
//
// The pixels live in reference-counted stores. A viewer holds the image's
// store while it shows it (HoldPixels); a capture then fills the buffer's
// other store (GetPixelsToFill), which becomes the image when the capture
// marks it changed. The store shown is never written, and no copy is made
// for the screen: two stores, each of one frame. Another thread may hold a
// store too (a recording's writer, until it has written the frame); a
// capture that finds both held fills a third, and the stores that come back
// are filled again rather than new ones made, until none is held any more.
class ImageBuffer final : public platform::ComponentBase<components::IImageBuffer> {
 public:
  static constexpr std::int32_t kMaxSide = 16384;
  static constexpr std::size_t kMaxBytes = std::size_t{256} * 1024 * 1024;

  platform::Status raw_GetWidth(std::int32_t* width) override;
  platform::Status raw_GetHeight(std::int32_t* height) override;
  platform::Status raw_SetFormat(std::int32_t width, std::int32_t height) override;
  platform::Status raw_SetFormatOf(std::int32_t width, std::int32_t height, components::PixelType type,
                                   std::int32_t bits) override;
  platform::Status raw_GetPixels(components::PixelSpan* pixels) override;
  platform::Status raw_GetPixelsToFill(components::PixelSpan* pixels) override;
  std::shared_ptr<const void> HoldPixels() override;
  platform::Status raw_GetSequence(std::uint64_t* sequence) override;
  platform::Status raw_MarkChanged() override;
  platform::Status raw_HoldsImage(std::int32_t* holds) override;

 private:
  using Store = std::shared_ptr<std::uint8_t[]>;
  // Nobody but this buffer holds `store` (any thread's reads of it are over).
  static bool Unheld(const Store& store);
  components::PixelSpan SpanOf(std::uint8_t* data) const;
  // The spare store a capture may fill: spare_ when nobody holds it, else
  // one that came back from a holder, else a new one.
  platform::Status FreeSpare();

  Store pixels_;  // the image
  // The other store, of the same size: filled by a capture while the image
  // is held. Kept for the next capture once the image has moved on.
  Store spare_;
  // Stores of the same size that were still held when a capture needed a
  // spare: filled again once they come back.
  static constexpr std::size_t kLentStores = 16;
  std::array<Store, kLentStores> lent_;
  bool filling_ = false;  // a capture was given spare_: it becomes the image at MarkChanged
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  components::PixelType type_ = components::PixelType::kGray8;
  std::int32_t bits_ = 8;
  std::size_t bytes_ = 0;
  std::uint64_t sequence_ = 0;
  bool holdsImage_ = false;  // marked since the format was set
};

}  // namespace imaging
