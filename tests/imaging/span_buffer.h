#pragma once

#include <cstdint>

#include "base/component.h"
#include "components/image_buffer.h"

namespace imaging_test {

// A buffer that answers with the pixels it is given, rows as far apart as
// the span says, and holds an image when they are there; its format cannot
// be set (SetFormat fails with `setFormat`).
class SpanBuffer final : public platform::ComponentBase<components::IImageBuffer> {
 public:
  explicit SpanBuffer(components::PixelSpan span = {}, platform::Status setFormat = platform::E_FAIL)
      : span_(span), setFormat_(setFormat) {}

  platform::Status raw_GetWidth(std::int32_t* w) override {
    *w = span_.width;
    return platform::S_OK;
  }
  platform::Status raw_GetHeight(std::int32_t* h) override {
    *h = span_.height;
    return platform::S_OK;
  }
  platform::Status raw_SetFormat(std::int32_t, std::int32_t) override { return setFormat_; }
  platform::Status raw_SetFormatOf(std::int32_t, std::int32_t, components::PixelType, std::int32_t) override {
    return setFormat_;
  }
  platform::Status raw_GetPixels(components::PixelSpan* p) override {
    *p = span_;
    return platform::S_OK;
  }
  platform::Status raw_GetSequence(std::uint64_t* s) override {
    *s = 0;
    return platform::S_OK;
  }
  platform::Status raw_MarkChanged() override { return platform::S_OK; }
  platform::Status raw_HoldsImage(std::int32_t* h) override {
    *h = span_.data ? 1 : 0;
    return platform::S_OK;
  }

 private:
  components::PixelSpan span_;
  platform::Status setFormat_;
};

}  // namespace imaging_test
