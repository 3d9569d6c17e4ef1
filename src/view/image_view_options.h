#pragma once

#include <cstdint>
#include <span>

namespace imaging {

// 0xRRGGBB
using ViewColor = std::uint32_t;

// The view's settings from its initial property data (key=value lines; see
// docs/image-view.md). Every field has a default, so any block of bytes, even
// none, makes a working view.
struct ImageViewOptions {
  double zoom = 1.0;
  ViewColor background = 0x404040;
  bool aScope = false;
  ViewColor rectColor = 0x00FF00;
  ViewColor selectedColor = 0xFF8000;
  ViewColor labelColor = 0xFFFF00;
  ViewColor labelBackground = 0x000000;
  ViewColor aScopeColor = 0x00FFFF;
};

// How much of the property data is looked at.
inline constexpr std::size_t kMaxViewInitData = 64 * 1024;

ImageViewOptions ParseImageViewOptions(std::span<const std::uint8_t> data);

}  // namespace imaging
