// Snapping an edited WOI rectangle to the camera's grid: the device's own grid
// (components/device_grid.h) or, for a device that gives none, the ZC9's
// (components/video_contract.h).
#include "capture/woi_align.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "capture/capture_dlg.h"

namespace woi {
namespace {

// Toward zero, as a 32-bit integer: negative edges move toward 0, not to the
// nearest grid line. The view keeps edges within a few image sizes; anything
// beyond the integer's range (or not a number) is held at its ends instead of
// being undefined.
std::int64_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kLo = std::numeric_limits<std::int32_t>::min();
  constexpr double kHi = std::numeric_limits<std::int32_t>::max();
  if (v <= kLo) return static_cast<std::int64_t>(kLo);
  if (v >= kHi) return static_cast<std::int64_t>(kHi);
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

Edges AlignEdges(const Edges& edges, const components::WoiGrid& grid) {
  const double columns = grid.columnStep;
  const double rows = grid.rowStep;
  const double minWidth = grid.minWidth;
  const double minHeight = grid.minHeight;
  Edges e = edges;
  if (e.xs > e.xe) std::swap(e.xs, e.xe);
  if (e.ys > e.ye) std::swap(e.ys, e.ye);
  e.xs = Snap(e.xs, columns);
  e.ys = Snap(e.ys, rows);
  e.xe = (e.xe - e.xs) + 1 < minWidth ? e.xs + minWidth - 1 : EndEdge(e.xe, columns);
  // A minimum height is a whole number of rows above the top edge.
  const double ye = EndEdge(e.ye, rows);
  const double least = rows * std::ceil(minHeight / rows);
  e.ye = (ye - e.ys) + 1 < least ? e.ys + least - 1 : ye;
  return e;
}

Edges SnapMovedEdges(const Edges& edges, const components::WoiGrid& grid) {
  // Rounding each edge on its own would let a moved window grow or shrink by
  // a grid step.
  const double columns = grid.columnStep;
  const double rows = grid.rowStep;
  const double width = edges.xe - edges.xs + 1;
  const double height = edges.ye - edges.ys + 1;
  const bool onGrid = width >= grid.minWidth && height >= std::max<double>(rows, grid.minHeight) &&
                      std::fmod(width, columns) == 0 && std::fmod(height, rows) == 0;
  if (!onGrid) return AlignEdges(edges, grid);
  const double xs = Snap(edges.xs, columns);
  const double ys = Snap(edges.ys, rows);
  return {xs, ys, xs + width - 1, ys + height - 1};
}

}  // namespace woi

namespace {

woi::Edges EdgesOf(const platform::Ref<components::IRectObj>& rect) {
  const double xs = rect->GetXs();
  const double xe = rect->GetXe();
  const double ys = rect->GetYs();
  const double ye = rect->GetYe();
  return {xs, ys, xe, ye};
}

// Writes `to` over the rectangle that held `from`, in the order the dialog has
// always written it: a swapped pair first, then each edge. A rectangle that
// fails part way keeps the edges written before the failure.
void PutEdges(const platform::Ref<components::IRectObj>& rect, const woi::Edges& from, const woi::Edges& to) {
  if (from.xs > from.xe) {
    rect->PutXs(from.xe);
    rect->PutXe(from.xs);
  }
  if (from.ys > from.ye) {
    rect->PutYs(from.ye);
    rect->PutYe(from.ys);
  }
  rect->PutXs(to.xs);
  rect->PutYs(to.ys);
  rect->PutXe(to.xe);
  rect->PutYe(to.ye);
}

}  // namespace

void CCaptureDlg::AlignWoiRect(const platform::Ref<components::IRectObj>& rect) {
  const woi::Edges edges = EdgesOf(rect);
  PutEdges(rect, edges, woi::AlignEdges(edges, components::WoiGridOf(m_device.get())));
}

void CCaptureDlg::SnapWoiRect(const platform::Ref<components::IRectObj>& rect, bool moved) {
  const woi::Edges edges = EdgesOf(rect);
  const components::WoiGrid grid = components::WoiGridOf(m_device.get());
  PutEdges(rect, edges, moved ? woi::SnapMovedEdges(edges, grid) : woi::AlignEdges(edges, grid));
}
