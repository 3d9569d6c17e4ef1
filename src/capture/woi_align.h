#pragma once

// The WOI grid's arithmetic on a window's edges: aligning an edited window,
// and snapping one that was moved as a whole. Right and bottom edges are
// inclusive. Nothing here needs a dialog or a device.

#include "components/device_grid.h"

namespace woi {

struct Edges {
  double xs = 0;
  double ys = 0;
  double xe = 0;
  double ye = 0;
  friend bool operator==(const Edges&, const Edges&) = default;
};

// The left edge and the width on multiples of the column step (at least the
// minimum width), the top edge and the height on multiples of the row step;
// swapped edges are put in order first.
Edges AlignEdges(const Edges& edges, const components::WoiGrid& grid);

// A window moved as a whole whose size is already on the grid keeps that
// size, and only its corner is snapped (as AlignEdges snaps it); any other
// window is aligned edge by edge.
Edges SnapMovedEdges(const Edges& edges, const components::WoiGrid& grid);

}  // namespace woi
