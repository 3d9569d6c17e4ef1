#pragma once

#include "base/component.h"
#include "components/geometry.h"

namespace imaging {

// A point value: holds exactly the two doubles it was given.
class PointObj final : public platform::ComponentBase<components::IPointObj> {
 public:
  platform::Status raw_GetX(double* v) override { return Get(x_, v); }
  platform::Status raw_GetY(double* v) override { return Get(y_, v); }
  platform::Status raw_PutX(double v) override {
    x_ = v;
    return platform::S_OK;
  }
  platform::Status raw_PutY(double v) override {
    y_ = v;
    return platform::S_OK;
  }

 private:
  static platform::Status Get(double value, double* out) {
    if (!out) return platform::E_POINTER;
    *out = value;
    return platform::S_OK;
  }
  double x_ = 0, y_ = 0;
};

}  // namespace imaging
