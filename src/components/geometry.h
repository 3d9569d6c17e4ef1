#pragma once

#include "base/component.h"

namespace components {

// A rectangle in image pixels; right and bottom edges inclusive.
class IRectObj : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IRectObj";
  virtual platform::Status raw_GetXs(double* v) = 0;
  virtual platform::Status raw_GetYs(double* v) = 0;
  // As the edge is inclusive, a width is Xe - Xs + 1: edges 0 and 639 span 640 pixels.
  virtual platform::Status raw_GetXe(double* v) = 0;
  virtual platform::Status raw_GetYe(double* v) = 0;
  virtual platform::Status raw_PutXs(double v) = 0;
  virtual platform::Status raw_PutYs(double v) = 0;
  virtual platform::Status raw_PutXe(double v) = 0;
  virtual platform::Status raw_PutYe(double v) = 0;

  double GetXs() {
    double v = 0;
    platform::Check(raw_GetXs(&v));
    return v;
  }
  double GetYs() {
    double v = 0;
    platform::Check(raw_GetYs(&v));
    return v;
  }
  double GetXe() {
    double v = 0;
    platform::Check(raw_GetXe(&v));
    return v;
  }
  double GetYe() {
    double v = 0;
    platform::Check(raw_GetYe(&v));
    return v;
  }
  // Edges are put one at a time, so a rectangle being moved mixes old and new ones: taking 0..639
  // to 700..1339 leaves the left edge beyond the right until PutXe.
  void PutXs(double v) { platform::Check(raw_PutXs(v)); }
  void PutYs(double v) { platform::Check(raw_PutYs(v)); }
  void PutXe(double v) { platform::Check(raw_PutXe(v)); }
  void PutYe(double v) { platform::Check(raw_PutYe(v)); }

 protected:
  // Protected, so that nobody deletes through the interface; a holder gives up its reference with
  // Release.
  ~IRectObj() = default;
};

// A point in image pixels.
class IPointObj : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IPointObj";
  virtual platform::Status raw_GetX(double* v) = 0;
  virtual platform::Status raw_GetY(double* v) = 0;
  virtual platform::Status raw_PutX(double v) = 0;
  virtual platform::Status raw_PutY(double v) = 0;

  double GetX() {
    double v = 0;
    platform::Check(raw_GetX(&v));
    return v;
  }
  double GetY() {
    double v = 0;
    platform::Check(raw_GetY(&v));
    return v;
  }
  void PutX(double v) { platform::Check(raw_PutX(v)); }
  void PutY(double v) { platform::Check(raw_PutY(v)); }

 protected:
  ~IPointObj() = default;
};

}  // namespace components
