#pragma once

#include "base/component.h"
#include "components/geometry.h"

namespace imaging {

// A rectangle value: holds exactly the four doubles it was given, NaN and
// infinities included. Checking them is the business of whoever uses them.
class RectObj final : public platform::ComponentBase<components::IRectObj> {
 public:
  platform::Status raw_GetXs(double* v) override { return Get(xs_, v); }
  platform::Status raw_GetYs(double* v) override { return Get(ys_, v); }
  platform::Status raw_GetXe(double* v) override { return Get(xe_, v); }
  platform::Status raw_GetYe(double* v) override { return Get(ye_, v); }
  platform::Status raw_PutXs(double v) override {
    xs_ = v;
    return platform::S_OK;
  }
  platform::Status raw_PutYs(double v) override {
    ys_ = v;
    return platform::S_OK;
  }
  platform::Status raw_PutXe(double v) override {
    xe_ = v;
    return platform::S_OK;
  }
  platform::Status raw_PutYe(double v) override {
    ye_ = v;
    return platform::S_OK;
  }

 private:
  static platform::Status Get(double value, double* out) {
    if (!out) return platform::E_POINTER;
    *out = value;
    return platform::S_OK;
  }
  double xs_ = 0, ys_ = 0, xe_ = 0, ye_ = 0;
};

}  // namespace imaging
