// The dialog's WOI alignment on a device that gives its own grid (or fails
// to), and the devices' own grids. The arithmetic on other grids is tested
// without a dialog beside the ZC9's (tests/woi/woi_align_test.cpp).
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "base/component.h"
#include "capture/capture_dlg.h"
#include "components/device_grid.h"
#include "simulated/video_device.h"
#include "values/rect_obj.h"

namespace genicamtest {
namespace {

using components::WoiGrid;
using platform::E_NOTIMPL;
using platform::Status;
using Edges = std::array<double, 4>;  // Xs, Ys, Xe, Ye

// A device that answers only its grid (or fails to).
class GridDevice final : public platform::ComponentBase<components::IVideoDevice, components::IDeviceGrid> {
 public:
  GridDevice(WoiGrid grid, Status status) : grid_(grid), status_(status) {}
  // The grid is written whatever the status, so in the failing row only the status tells the
  // caller that the values do not count.
  Status raw_GetWoiGrid(WoiGrid* grid) override {
    *grid = grid_;
    return status_;
  }
  // Every other call fails, so an alignment can rest on nothing but the grid and its status.
  Status raw_SetVideoFile(const platform::CountedString&) override { return E_NOTIMPL; }
  Status raw_Open() override { return E_NOTIMPL; }
  Status raw_Close() override { return E_NOTIMPL; }
  Status raw_GetErrorCode(std::int32_t*) override { return E_NOTIMPL; }
  Status raw_GetErrorText(platform::CountedString*) override { return E_NOTIMPL; }
  Status raw_GetTriggerSourceCount(std::int32_t*) override { return E_NOTIMPL; }
  Status raw_Grab(components::IImageBuffer*) override { return E_NOTIMPL; }
  Status raw_SetExposureTime(std::int32_t) override { return E_NOTIMPL; }
  Status raw_GetExposureTime(std::int32_t*) override { return E_NOTIMPL; }
  Status raw_SetupBuffer(components::IImageBuffer*) override { return E_NOTIMPL; }
  Status raw_SetTriggerMode(std::int32_t) override { return E_NOTIMPL; }
  Status raw_SetWoiMode(std::int32_t, std::int32_t) override { return E_NOTIMPL; }
  Status raw_SetWoiWindow(std::int32_t, components::IRectObj*, std::int32_t) override { return E_NOTIMPL; }
  Status raw_GetWoiWindow(std::int32_t, components::IRectObj*) override { return E_NOTIMPL; }
  Status raw_EnableWoiWindow(std::int32_t, std::int32_t, std::int32_t) override { return E_NOTIMPL; }
  Status raw_GetWoiWindowEnable(std::int32_t, std::int16_t*) override { return E_NOTIMPL; }

 private:
  WoiGrid grid_;
  Status status_;
};

// Runs the dialog's own alignment on a rectangle with these edges and gives the edges it leaves
// there. The dialog is never started and the device never opened: AlignWoiRect gets only m_device
// and changes the rectangle in place.
Edges Align(platform::Ref<components::IVideoDevice> device, const Edges& e) {
  CCaptureDlg dlg;
  dlg.m_device = std::move(device);
  auto rect = platform::MakeComponent<imaging::RectObj, components::IRectObj>();
  rect->PutXs(e[0]);
  rect->PutYs(e[1]);
  rect->PutXe(e[2]);
  rect->PutYe(e[3]);
  dlg.AlignWoiRect(rect);
  return {rect->GetXs(), rect->GetYs(), rect->GetXe(), rect->GetYe()};
}

// One row: the grid and status the device answers with, the edges put in, and the edges expected
// back. The end edges belong to the window, so a width is Xe - Xs + 1.
struct GridCase {
  // Also the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits and underscores.
  const char* name;
  WoiGrid grid;
  Status status;
  Edges in;
  Edges out;
};
// GoogleTest finds this by argument-dependent lookup; without it a row would be printed as raw
// bytes.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class DeviceGridAlignment : public ::testing::TestWithParam<GridCase> {};

TEST_P(DeviceGridAlignment, SnapsToTheDevicesGrid) {
  const GridCase& c = GetParam();
  EXPECT_EQ(Align(platform::MakeComponent<GridDevice, components::IVideoDevice>(c.grid, c.status), c.in),
            c.out);
}

constexpr Status kOk = platform::S_OK;
// Whole-pixel edges already lie on this grid, so edges that move in the failing row show that the
// fallback was used.
constexpr WoiGrid kPixelGrid{1, 1, 1, 1};

// The first row gives 103 - 8 + 1 = 96 across, 12 steps of 8, and 51 - 4 + 1 = 48 down, 12 steps
// of 4. The fallback rows give 96 across, 3 steps of 32, and 44 down, 22 steps of 2. In the last
// row the minimum width 12 is no multiple of the step 8.
INSTANTIATE_TEST_SUITE_P(
    , DeviceGridAlignment,
    ::testing::Values(
        // Steps of 8 by 4, at least 16 by 4.
        GridCase{"CoarserGrid", {8, 4, 16, 4}, kOk, {10, 5, 100, 50}, {8, 4, 103, 51}},
        // A grid that cannot be met, or a device that cannot say it: 32 / 2 / 64.
        GridCase{"FailingDeviceFallsBack", kPixelGrid, platform::E_FAIL, {10, 5, 100, 50}, {0, 6, 95, 49}},
        GridCase{"ZeroStepFallsBack", {0, 1, 1, 1}, kOk, {10, 5, 100, 50}, {0, 6, 95, 49}},
        GridCase{"MinimumOffTheGridFallsBack", {8, 2, 12, 0}, kOk, {10, 5, 100, 50}, {0, 6, 95, 49}}),
    [](const ::testing::TestParamInfo<GridCase>& row) { return std::string(row.param.name); });

// Covers both ways to have no grid: no object at all, and a component that is not a device.
TEST(DeviceGrid, WithoutTheInterfaceTheDefaultGridApplies) {
  EXPECT_EQ(components::WoiGridOf(nullptr), components::kDefaultWoiGrid);
  auto rect = platform::MakeComponent<imaging::RectObj, components::IRectObj>();
  EXPECT_EQ(components::WoiGridOf(rect.get()), components::kDefaultWoiGrid);
}

TEST(DeviceGrid, TheSimulatedCameraGivesItsSensorsGrid) {
  auto camera = platform::MakeComponent<imaging::VideoDevice, components::IVideoDevice>();
  EXPECT_EQ(components::WoiGridOf(camera.get()), (WoiGrid{32, 2, 64, 0}));
  // The same edges as in the fallback rows, since the steps and the minimum width are the same.
  EXPECT_EQ(Align(camera, {10, 5, 100, 50}), (Edges{0, 6, 95, 49}));
}

}  // namespace
}  // namespace genicamtest
