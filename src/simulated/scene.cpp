#include "simulated/scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace imaging {
namespace {

constexpr std::uint8_t kBackground = 48;
constexpr std::uint8_t kDigitLevel = 250;

// Frame counter: eight seven-segment digits on a black plate.
constexpr int kDigits = 8;
constexpr int kDigitW = 24;
constexpr int kDigitH = 40;
constexpr int kDigitPitch = 32;
constexpr int kSeg = 4;

struct Box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};

// Segments a to g of a digit box.
constexpr Box kSegments[7] = {
    {kSeg, 0, kDigitW - kSeg, kSeg},                                         // a: top
    {kDigitW - kSeg, kSeg, kDigitW, kDigitH / 2},                            // b: top right
    {kDigitW - kSeg, kDigitH / 2, kDigitW, kDigitH - kSeg},                  // c: bottom right
    {kSeg, kDigitH - kSeg, kDigitW - kSeg, kDigitH},                         // d: bottom
    {0, kDigitH / 2, kSeg, kDigitH - kSeg},                                  // e: bottom left
    {0, kSeg, kSeg, kDigitH / 2},                                            // f: top left
    {kSeg, kDigitH / 2 - kSeg / 2, kDigitW - kSeg, kDigitH / 2 + kSeg / 2},  // g: middle
};
// Bit k set: segment k lit.
constexpr std::uint8_t kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

int BandHeight(int height) { return std::max(1, height / 8); }

void CounterOrigin(int height, int* x, int* y) {
  *x = 16;
  *y = BandHeight(height) + 16;
}

std::uint8_t ChartLevel(int x, int y, int w, int h) {
  const int band = BandHeight(h);
  if (y < band) return static_cast<std::uint8_t>(std::min(15, x * 16 / w) * 17);       // 16-step wedge
  if (y >= h - band) return static_cast<std::uint8_t>(w > 1 ? x * 255 / (w - 1) : 0);  // ramp

  int cx, cy;
  CounterOrigin(h, &cx, &cy);
  if (x >= cx - 8 && x < cx + kDigits * kDigitPitch && y >= cy - 8 && y < cy + kDigitH + 8) return 0;

  const int mid = h - 2 * band;
  const int radius = std::max(1, std::min(w, mid) / 4);
  const int starX = w / 2, starY = h / 2;
  const double dx = x - starX, dy = y - starY;
  const double r2 = dx * dx + dy * dy;
  if (r2 < double(radius) * radius) {
    if (r2 < double(radius) * radius / 100.0) return 128;
    const double turn = (std::atan2(dy, dx) + std::numbers::pi) / (2 * std::numbers::pi);
    return (static_cast<int>(turn * 36) % 2) ? 235 : 25;  // Siemens star, 18 spokes
  }
  const int checkX = w / 16;
  if (x >= checkX && x < checkX + radius * 2 && y >= starY - radius && y < starY + radius &&
      starX - radius > checkX + radius * 2) {
    return (((x - checkX) / 16 + (y - starY + radius) / 16) % 2) ? 200 : 40;
  }
  const int ringX = w - w / 16 - radius;
  if (ringX - radius > starX + radius) {
    const double rx = x - ringX;
    const double rr = rx * rx + dy * dy;
    if (rr < double(radius) * radius) {
      return static_cast<std::uint8_t>(128 +
                                       100 * std::cos(std::numbers::pi * rr / (2.0 * radius)));  // zone plate
    }
  }
  if (x % 256 < 2 || (y - band) % 256 < 2) return 150;
  if (x % 64 == 0 || (y - band) % 64 == 0) return 96;
  return kBackground;
}

// The moving part: a bright disc with a dark bore and a notch; 0 outside it.
std::uint8_t PartLevel(int x, int y) {
  const int c = Scene::kPartSize / 2;
  const int dx = x - c, dy = y - c;
  const int r2 = dx * dx + dy * dy;
  if (r2 >= (c - 2) * (c - 2)) return 0;
  if (r2 < 14 * 14) return 30;
  if (std::abs(dx) < 6 && dy < -(c - 16)) return 30;
  return 220;
}

}  // namespace

bool Scene::Init(std::int32_t width, std::int32_t height, std::int32_t referenceUs) {
  Release();
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  try {
    chart_.resize(pixels);
    exposed_.resize(pixels);
    part_.resize(static_cast<std::size_t>(kPartSize) * kPartSize);
  } catch (const std::bad_alloc&) {
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  referenceUs_ = std::max(1, referenceUs);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = chart_.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) row[x] = ChartLevel(x, y, width, height);
  }
  dirty_ = true;
  return true;
}

void Scene::Release() {
  std::vector<std::uint8_t>().swap(chart_);
  std::vector<std::uint8_t>().swap(exposed_);
  std::vector<std::uint8_t>().swap(part_);
  width_ = height_ = 0;
  dirty_ = true;
}

void Scene::SetExposure(std::int32_t exposureUs) {
  if (exposureUs != exposureUs_) dirty_ = true;
  exposureUs_ = exposureUs;
}

void Scene::Rebuild() {
  for (int v = 0; v < 256; ++v) {
    const std::int64_t level = (std::int64_t{v} * exposureUs_ + referenceUs_ / 2) / referenceUs_;
    lut_[v] = static_cast<std::uint8_t>(std::min<std::int64_t>(255, level));
  }
  for (std::size_t i = 0; i < chart_.size(); ++i) exposed_[i] = lut_[chart_[i]];
  for (int y = 0; y < kPartSize; ++y) {
    for (int x = 0; x < kPartSize; ++x) {
      const std::uint8_t v = PartLevel(x, y);
      // 0 marks "not the part"; a lit pixel that comes out black stays opaque as 1.
      part_[static_cast<std::size_t>(y) * kPartSize + x] = v ? std::max<std::uint8_t>(1, lut_[v]) : 0;
    }
  }
  dirty_ = false;
  ++revision_;
}

std::uint64_t Scene::Revision() {
  if (dirty_) Rebuild();
  return revision_;
}

void Scene::PartPosition(std::uint64_t n, std::int32_t* x, std::int32_t* y) const {
  const std::uint64_t track = static_cast<std::uint64_t>(width_) + kPartSize;
  *x = static_cast<std::int32_t>((n * kPartStep) % track) - kPartSize;
  *y = std::max(0, height_ - BandHeight(height_) - kPartSize - 8);
}

void Scene::Render(std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::uint8_t* dst, std::int32_t stride) {
  if (dirty_) Rebuild();
  if (x == 0 && w == width_ && stride == width_) {  // whole rows: one block
    std::memcpy(dst, exposed_.data() + static_cast<std::size_t>(y) * width_, static_cast<std::size_t>(w) * h);
  } else {
    for (int row = 0; row < h; ++row) {
      std::memcpy(dst + static_cast<std::size_t>(row) * stride,
                  exposed_.data() + static_cast<std::size_t>(y + row) * width_ + x,
                  static_cast<std::size_t>(w));
    }
  }
  DrawPart(n, x, y, w, h, dst, stride);
  DrawCounter(n, x, y, w, h, dst, stride);
}

void Scene::Advance(std::uint64_t from, std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w,
                    std::int32_t h, std::uint8_t* dst, std::int32_t stride) {
  if (dirty_) {  // the levels changed: nothing of `from` can stay
    Render(n, x, y, w, h, dst, stride);
    return;
  }
  // Back to the bare chart where frame `from` differs from it, then frame
  // n's part and counter drawn over it in the order Render draws them.
  int px, py;
  PartPosition(from, &px, &py);
  RestoreBox(px, py, px + kPartSize, py + kPartSize, x, y, w, h, dst, stride);
  int cx, cy;
  CounterOrigin(height_, &cx, &cy);
  RestoreBox(cx, cy, cx + kDigits * kDigitPitch, cy + kDigitH, x, y, w, h, dst, stride);
  DrawPart(n, x, y, w, h, dst, stride);
  DrawCounter(n, x, y, w, h, dst, stride);
}

void Scene::RestoreBox(int x0, int y0, int x1, int y1, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h, std::uint8_t* dst, std::int32_t stride) const {
  x0 = std::max({x0, x, 0});
  y0 = std::max({y0, y, 0});
  x1 = std::min({x1, x + w, width_});
  y1 = std::min({y1, y + h, height_});
  if (x1 <= x0) return;
  for (int yy = y0; yy < y1; ++yy) {
    std::memcpy(dst + static_cast<std::size_t>(yy - y) * stride + (x0 - x),
                exposed_.data() + static_cast<std::size_t>(yy) * width_ + x0,
                static_cast<std::size_t>(x1 - x0));
  }
}

void Scene::DrawPart(std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                     std::uint8_t* dst, std::int32_t stride) const {
  int px, py;
  PartPosition(n, &px, &py);
  const int x0 = std::max(x, px), x1 = std::min(x + w, px + kPartSize);
  const int y0 = std::max(y, py), y1 = std::min(y + h, py + kPartSize);
  for (int yy = y0; yy < y1; ++yy) {
    const std::uint8_t* src = part_.data() + static_cast<std::size_t>(yy - py) * kPartSize;
    std::uint8_t* out = dst + static_cast<std::size_t>(yy - y) * stride;
    for (int xx = x0; xx < x1; ++xx) {
      const std::uint8_t v = src[xx - px];
      if (v) out[xx - x] = v;
    }
  }
}

void Scene::DrawCounter(std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        std::uint8_t* dst, std::int32_t stride) const {
  int cx, cy;
  CounterOrigin(height_, &cx, &cy);
  if (cx >= x + w || cy >= y + h || cx + kDigits * kDigitPitch <= x || cy + kDigitH <= y) return;
  const std::uint8_t lit = lut_[kDigitLevel];
  std::uint64_t value = n % 100000000u;
  for (int d = kDigits - 1; d >= 0; --d, value /= 10) {
    const std::uint8_t segments = kDigitSegments[value % 10];
    const int dx = cx + d * kDigitPitch;
    for (int s = 0; s < 7; ++s) {
      if (!(segments & (1 << s))) continue;
      const Box& b = kSegments[s];
      const int x0 = std::max(x, dx + b.x0), x1 = std::min({x + w, dx + b.x1, width_});
      const int y0 = std::max(y, cy + b.y0), y1 = std::min({y + h, cy + b.y1, height_});
      for (int yy = y0; yy < y1; ++yy) {
        if (x1 > x0) std::memset(dst + static_cast<std::size_t>(yy - y) * stride + (x0 - x), lit, x1 - x0);
      }
    }
  }
}

}  // namespace imaging
