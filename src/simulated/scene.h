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

  // Turns the region that Render made of frame `from` in dst into the same
  // region of frame n, at the same revision (see Revision): frames differ
  // only in the moving part and the counter, so only those are drawn again.
  // The result is the same pixels Render gives.
  void Advance(std::uint64_t from, std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w,
               std::int32_t h, std::uint8_t* dst, std::int32_t stride);

  // Changes whenever the picture's levels do (a new size or exposure): a
  // frame rendered at another revision cannot be advanced.
  std::uint64_t Revision();

  // Where the moving part of frame n lies (left, top; it is kPartSize square).
  void PartPosition(std::uint64_t n, std::int32_t* x, std::int32_t* y) const;
  static constexpr std::int32_t kPartSize = 96;
  static constexpr std::int32_t kPartStep = 16;

 private:
  void Rebuild();
  // Copies the chart's pixels of the box [x0, x1) x [y0, y1), clipped to the
  // region at (x, y), back over dst.
  void RestoreBox(int x0, int y0, int x1, int y1, std::int32_t x, std::int32_t y, std::int32_t w,
                  std::int32_t h, std::uint8_t* dst, std::int32_t stride) const;
  void DrawPart(std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                std::uint8_t* dst, std::int32_t stride) const;
  void DrawCounter(std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::uint8_t* dst, std::int32_t stride) const;

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t referenceUs_ = 1;
  std::int32_t exposureUs_ = 1;
  bool dirty_ = true;
  std::uint64_t revision_ = 0;         // counts the rebuilds
  std::vector<std::uint8_t> chart_;    // levels at the reference exposure
  std::vector<std::uint8_t> exposed_;  // the chart at the current exposure
  std::vector<std::uint8_t> part_;     // the moving part, 0 where it is transparent
  std::uint8_t lut_[256] = {};
};

}  // namespace imaging
