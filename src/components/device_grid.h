#pragma once

#include <cstdint>

#include "base/component.h"
#include "components/video_contract.h"

namespace components {

// The grid on which a camera places its WOI windows. The left edge and the
// width are whole multiples of columnStep, the top edge and the height of
// rowStep; a window is at least minWidth wide and, when minHeight is not
// 0, at least minHeight high.
struct WoiGrid {
  std::int32_t columnStep = kWoiColumnStep;
  std::int32_t rowStep = kWoiRowStep;
  std::int32_t minWidth = kWoiMinWidth;
  std::int32_t minHeight = 0;
  friend bool operator==(const WoiGrid&, const WoiGrid&) = default;
};

// The ZC9's grid, which the WOI alignment uses for a device that does not say its own.
inline constexpr WoiGrid kDefaultWoiGrid{};

// Optional interface of a video device that knows its own WOI grid. The WOI
// alignment asks the device for it and falls back to kDefaultWoiGrid.
class IDeviceGrid : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IDeviceGrid";
  virtual platform::Status raw_GetWoiGrid(WoiGrid* grid) = 0;

 protected:
  ~IDeviceGrid() = default;
};

// The grid of `device` when it offers one that makes sense (every step at
// least 1, the minimum width a whole number of columns), else kDefaultWoiGrid.
inline WoiGrid WoiGridOf(platform::IComponent* device) {
  if (!device) return kDefaultWoiGrid;
  IDeviceGrid* grid = nullptr;
  if (platform::Failed(device->QueryInterface(IDeviceGrid::kIid, reinterpret_cast<void**>(&grid))) || !grid) {
    return kDefaultWoiGrid;
  }
  WoiGrid g;
  const platform::Status s = grid->raw_GetWoiGrid(&g);
  grid->Release();
  if (platform::Failed(s) || g.columnStep < 1 || g.rowStep < 1 || g.minWidth < g.columnStep ||
      g.minWidth % g.columnStep != 0 || g.minHeight < 0) {
    return kDefaultWoiGrid;
  }
  return g;
}

}  // namespace components
