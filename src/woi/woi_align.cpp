// Snapping an edited WOI rectangle to the camera's grid (components/video_contract.h):
// the left edge and the width on multiples of the column step (at least the
// minimum width), the top edge and the height on multiples of the row step.
// Right and bottom edges are inclusive.
#include "capture/capture_dlg.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Toward zero, as a 32-bit integer: negative edges move toward 0, not to the
// nearest grid line. The view keeps edges within a few image sizes; anything
// beyond the integer's range (or not a number) is held at its ends instead of
// being undefined.
std::int64_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  if (v <= lo) return static_cast<std::int64_t>(lo);
  if (v >= hi) return static_cast<std::int64_t>(hi);
  return static_cast<std::int32_t>(v);
}

constexpr double kColumnStep = components::kWoiColumnStep;
constexpr double kRowStep = components::kWoiRowStep;
constexpr double kMinWidth = components::kWoiMinWidth;

// The grid line nearest to v: v / step + 0.5 cut toward zero, times step.
double Snap(double v, double step) { return step * static_cast<double>(Trunc(v / step + 0.5)); }

}  // namespace

void CCaptureDlg::AlignWoiRect(const platform::Ref<components::IRectObj>& rect) {
  // Each step reads what the earlier ones wrote.
  {
    const double xs = rect->GetXs();
    const double xe = rect->GetXe();
    if (xs > xe) {
      rect->PutXs(xe);
      rect->PutXe(xs);
    }
  }
  {
    const double ys = rect->GetYs();
    const double ye = rect->GetYe();
    if (ys > ye) {
      rect->PutYs(ye);
      rect->PutYe(ys);
    }
  }
  rect->PutXs(Snap(rect->GetXs(), kColumnStep));
  rect->PutYs(Snap(rect->GetYs(), kRowStep));
  {
    const double xe = rect->GetXe();
    const double xs = rect->GetXs();
    if ((xe - xs) + 1 < kMinWidth) {
      rect->PutXe(xs + kMinWidth - 1);
    } else {
      rect->PutXe(Snap(xe, kColumnStep) - 1);
    }
  }
  rect->PutYe(Snap(rect->GetYe(), kRowStep) - 1);
}
