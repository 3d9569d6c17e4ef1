#pragma once

// Small images of any pixel type for tests: samples put and read by value,
// laid out as an image buffer lays them out (rows packed, or with padding).

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "components/image_buffer.h"

namespace support {

struct TypedPixels {
  using Sample = std::array<int, 3>;  // grey in [0]; red, green, blue for colour

  TypedPixels(int w, int h, components::PixelType t, int b = 8, int padding = 0)
      : width(w),
        height(h),
        type(t),
        bits(b),
        stride(w * components::BytesPerPixel(t) + padding),
        bytes(static_cast<std::size_t>(stride) * h, 0) {}

  components::PixelSpan Span() {
    return components::PixelSpan{bytes.data(), width, height, stride, type, bits};
  }

  void Put(int x, int y, Sample v) {
    std::uint8_t* p = At(x, y);
    switch (type) {
      case components::PixelType::kGray8:
        p[0] = static_cast<std::uint8_t>(v[0]);
        break;
      case components::PixelType::kGray16: {
        const auto s = static_cast<std::uint16_t>(v[0]);
        std::memcpy(p, &s, 2);
        break;
      }
      case components::PixelType::kRgb8:
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(v[c]);
        break;
    }
  }
  void Fill(Sample v) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Put(x, y, v);
  }
  Sample Get(int x, int y) const { return Read(bytes.data() + Offset(x, y), type); }

  // A sample of this type where `p` points.
  static Sample Read(const std::uint8_t* p, components::PixelType type) {
    switch (type) {
      case components::PixelType::kGray8:
        return {p[0], 0, 0};
      case components::PixelType::kGray16: {
        std::uint16_t s = 0;
        std::memcpy(&s, p, 2);
        return {s, 0, 0};
      }
      case components::PixelType::kRgb8:
        return {p[0], p[1], p[2]};
    }
    return {};
  }

  int width, height;
  components::PixelType type;
  int bits;
  int stride;
  std::vector<std::uint8_t> bytes;

 private:
  std::size_t Offset(int x, int y) const {
    return static_cast<std::size_t>(y) * stride +
           static_cast<std::size_t>(x) * components::BytesPerPixel(type);
  }
  std::uint8_t* At(int x, int y) { return bytes.data() + Offset(x, y); }
};

}  // namespace support
