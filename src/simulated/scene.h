#pragma once

#include <cstdint>
#include <vector>

namespace imaging {

// The simulated camera's picture: a fixed test chart (grey wedge, ramp,
// Siemens star, checkerboard, rings and a 64-pixel grid), a bright part that
// moves 16 pixels to the right with each frame, and the frame number in drawn
// digits. Frame n at a given exposure is always the same picture; a region of
// it is the same pixels as that region of the whole frame.
//
// Brightness follows the exposure: a chart level v at the reference exposure
// becomes v * exposure / reference, saturating at 255 like a sensor.
class Scene {
 public:
  // False when the memory for the chart cannot be had.
  bool Init(std::int32_t width, std::int32_t height, std::int32_t referenceUs);
  void Release();

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

  // Sets the exposure of the frames rendered from now on.
  void SetExposure(std::int32_t exposureUs);

  // Renders the w x h region at (x, y) of frame n into dst (rows `stride`
  // bytes apart). The region must lie inside the sensor.
  void Render(std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
              std::uint8_t* dst, std::int32_t stride);

  // Where the moving part of frame n lies (left, top; it is kPartSize square).
  void PartPosition(std::uint64_t n, std::int32_t* x, std::int32_t* y) const;
  static constexpr std::int32_t kPartSize = 96;
  static constexpr std::int32_t kPartStep = 16;

 private:
  void Rebuild();
  void DrawPart(std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                std::uint8_t* dst, std::int32_t stride) const;
  void DrawCounter(std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::uint8_t* dst, std::int32_t stride) const;

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t referenceUs_ = 1;
  std::int32_t exposureUs_ = 1;
  bool dirty_ = true;
  std::vector<std::uint8_t> chart_;    // levels at the reference exposure
  std::vector<std::uint8_t> exposed_;  // the chart at the current exposure
  std::vector<std::uint8_t> part_;     // the moving part, 0 where it is transparent
  std::uint8_t lut_[256] = {};
};

}  // namespace imaging
