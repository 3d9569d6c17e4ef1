// Snapping an edited WOI rectangle to the camera's grid: the device's own grid
// (components/device_grid.h) or, for a device that gives none, the ZC9's
// (components/video_contract.h). The left edge and the width on multiples of
// the column step (at least the minimum width), the top edge and the height on
// multiples of the row step. Right and bottom edges are inclusive.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "capture/capture_dlg.h"
#include "components/device_grid.h"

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

// The grid line nearest to v: v / step + 0.5 cut toward zero, times step.
double Snap(double v, double step) { return step * static_cast<double>(Trunc(v / step + 0.5)); }

// The right or bottom edge: the grid line nearest to it, less one (inclusive
// edges). With a step of one pixel that would take a pixel off every window,
// so there the edge itself is rounded.
double EndEdge(double v, double step) {
  if (step == 1) return static_cast<double>(Trunc(v + 0.5));
  return Snap(v, step) - 1;
}

}  // namespace

void CCaptureDlg::AlignWoiRect(const platform::Ref<components::IRectObj>& rect) {
  const components::WoiGrid grid = components::WoiGridOf(m_device.get());
  const double columns = grid.column_step;
  const double rows = grid.row_step;
  const double minWidth = grid.min_width;
  const double minHeight = grid.min_height;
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
  rect->PutXs(Snap(rect->GetXs(), columns));
  rect->PutYs(Snap(rect->GetYs(), rows));
  {
    const double xe = rect->GetXe();
    const double xs = rect->GetXs();
    if ((xe - xs) + 1 < minWidth) {
      rect->PutXe(xs + minWidth - 1);
    } else {
      rect->PutXe(EndEdge(xe, columns));
    }
  }
  {
    const double ye = EndEdge(rect->GetYe(), rows);
    const double ys = rect->GetYs();
    // A minimum height is a whole number of rows above the top edge.
    const double least = rows * std::ceil(minHeight / rows);
    rect->PutYe((ye - ys) + 1 < least ? ys + least - 1 : ye);
  }
}

void CCaptureDlg::SnapWoiRect(const platform::Ref<components::IRectObj>& rect, bool moved) {
  // Rounding each edge on its own would let a moved window grow or shrink by
  // a grid step. A moved window whose size is already on the grid keeps it
  // and only its corner is snapped, the same way AlignWoiRect snaps it.
  if (moved) {
    const components::WoiGrid grid = components::WoiGridOf(m_device.get());
    const double columns = grid.column_step;
    const double rows = grid.row_step;
    const double width = rect->GetXe() - rect->GetXs() + 1;
    const double height = rect->GetYe() - rect->GetYs() + 1;
    const bool onGrid = width >= grid.min_width && height >= std::max<double>(rows, grid.min_height) &&
                        std::fmod(width, columns) == 0 && std::fmod(height, rows) == 0;
    if (onGrid) {
      const double xs = Snap(rect->GetXs(), columns);
      const double ys = Snap(rect->GetYs(), rows);
      rect->PutXs(xs);
      rect->PutYs(ys);
      rect->PutXe(xs + width - 1);
      rect->PutYe(ys + height - 1);
      return;
    }
  }
  AlignWoiRect(rect);
}
