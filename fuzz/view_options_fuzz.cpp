// Any bytes as the image view's initial property data: the view must come
// up with settings it can draw with.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "view/image_view_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const imaging::ImageViewOptions o =
      imaging::ParseImageViewOptions(std::span<const std::uint8_t>(data, size));
  if (!std::isfinite(o.zoom)) std::abort();
  for (const imaging::ViewColor c :
       {o.background, o.rectColor, o.selectedColor, o.labelColor, o.labelBackground, o.aScopeColor}) {
    if (c > 0xFFFFFF) std::abort();
  }
  return 0;
}
