// Snapping a rectangle to the WOI grid: the worked cases, what holds for
// every rectangle (aligning twice, swapped edges), other grids, a window
// moved as a whole, and the dialog's rectangle failing part way.
#include "capture/woi_align.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "base/component.h"
#include "base/creation.h"
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "components/class_ids.h"
#include "support/fake_components.h"
#include "values/rect_obj.h"

namespace woitest {
namespace {

using Edges = std::array<double, 4>;  // Xs, Ys, Xe, Ye

// Builds the concrete RectObj directly, not by class id, so the failures a FakeWorld arms for
// rectangles made through CreateValueObject are not in play here. The edges are stored as given,
// reversed or fractional ones included.
platform::Ref<components::IRectObj> MakeRect(const Edges& e) {
  auto rect = platform::MakeComponent<imaging::RectObj, components::IRectObj>();
  rect->PutXs(e[0]);
  rect->PutYs(e[1]);
  rect->PutXe(e[2]);
  rect->PutYe(e[3]);
  return rect;
}

Edges EdgesOf(const platform::Ref<components::IRectObj>& rect) {
  return {rect->GetXs(), rect->GetYs(), rect->GetXe(), rect->GetYe()};
}

// Both conversions rely on the order Xs, Ys, Xe, Ye. The tests hold edges in a std::array because
// it brings the equality and the printing that EXPECT_EQ needs.
woi::Edges ToWoi(const Edges& e) { return {e[0], e[1], e[2], e[3]}; }
Edges FromWoi(const woi::Edges& e) { return {e.xs, e.ys, e.xe, e.ye}; }

// On the ZC9's grid: columns of 32, rows of 2, at least 64 wide.
Edges Align(const Edges& e) { return FromWoi(woi::AlignEdges(ToWoi(e), components::kDefaultWoiGrid)); }

// PrintTo is found by argument-dependent lookup and makes a failing row print its name instead of
// raw bytes.
struct AlignCase {
  friend void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  Edges in;
  Edges out;
};

class Alignment : public ::testing::TestWithParam<AlignCase> {};

// Exact comparison of doubles works because snapped edges are whole numbers.
TEST_P(Alignment, SnapsToTheGrid) { EXPECT_EQ(Align(GetParam().in), GetParam().out); }

// The prefix is left empty, so a row runs as Alignment.SnapsToTheGrid/AlignedStays; row names must
// therefore be unique and made of characters allowed in a test name. End edges are inclusive and
// land one below a multiple of the step: 111/32 is 3.47, rounds to 3 and gives 95, while 112/32 is
// exactly 3.5, rounds up to 4 and gives 127. The minimum width is judged after Xs has snapped: for
// 20..80, Xs becomes 32, only 49 columns remain, and Xe is set to 32 + 63 = 95.
INSTANTIATE_TEST_SUITE_P(
    , Alignment,
    ::testing::Values(AlignCase{"AlignedStays", {0, 0, 63, 1}, {0, 0, 63, 1}},
                      AlignCase{"EachEdgeRounded", {10, 5, 100, 50}, {0, 6, 95, 49}},
                      AlignCase{"HalfwayUpMinimumWidthFlat", {16, 1, 40, 2}, {32, 2, 95, 1}},
                      AlignCase{"JustUnderHalfwayGoesDown", {15.9, 3, 79, 3}, {0, 4, 63, 3}},
                      AlignCase{"BothPairsSwapped", {300, 200, 100, 50}, {96, 50, 287, 199}},
                      AlignCase{"RightEdgeNearerBelow", {0, 0, 111, 9}, {0, 0, 95, 9}},
                      AlignCase{"RightEdgeHalfwayUp", {0, 0, 112, 9}, {0, 0, 127, 9}},
                      AlignCase{"WideEnoughBeforeRounding", {0, 0, 70, 1}, {0, 0, 63, 1}},
                      AlignCase{"LeftUpRestTooNarrow", {20, 0, 80, 1}, {32, 0, 95, 1}},
                      AlignCase{"Width63IsWidened", {32, 0, 94, 0}, {32, 0, 95, -1}},
                      AlignCase{"Width64TakesTheRoundingBranch", {32, 0, 95, 1}, {32, 0, 95, 1}},
                      // Exactly 64 wide after Xs is aligned, and rounding Xe (toward zero)
                      // gives another edge than widening would (-33).
                      AlignCase{"Width64RoundingDiffersFromWidening", {-120, 0, -33, 1}, {-96, 0, -1, 1}},
                      AlignCase{"SinglePoint", {33, 10, 33, 10}, {32, 10, 95, 9}},
                      AlignCase{"NegativeCutTowardZero", {-20, -3, 50, 10}, {0, -2, 63, 9}},
                      AlignCase{"MinusFiftyGivesMinus32", {-50, -7, 200, 20}, {-32, -6, 191, 19}},
                      AlignCase{"LargeAlignedStays", {640, 480, 1279, 959}, {640, 480, 1279, 959}},
                      AlignCase{"FractionalEdges", {650.5, 479.5, 1263.5, 958.5}, {640, 480, 1247, 957}},
                      AlignCase{"OnlyYReversed", {0, 20, 63, 10}, {0, 10, 63, 19}},
                      AlignCase{"EqualEdgesAreNotSwapped", {64, 8, 64, 8}, {64, 8, 127, 7}},
                      // Far outside anything the view lets a drag reach: held, not undefined.
                      AlignCase{"BeyondTheIntegerRange",
                                {-1e12, 0, 1e12, 1},
                                {-2147483648.0 * 32, 0, 2147483647.0 * 32 - 1, 1}}),
    [](const auto& row) { return std::string(row.param.name); });

// Non-negative edges, whole and fractional.
const Edges kSamples[] = {{0, 0, 63, 1},
                          {10, 5, 100, 50},
                          {16, 1, 40, 2},
                          {15.9, 3, 79, 3},
                          {0, 0, 111, 9},
                          {33, 10, 33, 10},
                          {650.5, 479.5, 1263.5, 958.5},
                          {1000, 7, 1001, 8},
                          {0.49, 0.99, 2047.7, 1087.2}};

// Flat results are the delicate ones. {15.9,3,79,3} becomes {0,4,63,3}, where Ys lies above Ye;
// the second pass takes these as reversed edges, starts from 3 and 4, and has to arrive at 4 and 3
// again.
TEST(AlignmentRules, AligningTwiceChangesNothing) {
  for (const Edges& e : kSamples) {
    const Edges once = Align(e);
    EXPECT_EQ(Align(once), once) << e[0] << "," << e[1] << "," << e[2] << "," << e[3];
  }
}

// Exchanges both pairs at once: {100,50,10,5} must give {0,6,95,49}, just as {10,5,100,50} does. A
// swap in Y alone is covered by the OnlyYReversed row.
TEST(AlignmentRules, SwappedEdgesGiveTheSameResult) {
  for (const Edges& e : kSamples) {
    EXPECT_EQ(Align({e[2], e[3], e[0], e[1]}), Align(e)) << e[0] << "," << e[1] << "," << e[2] << "," << e[3];
  }
}

TEST(AlignmentRules, AtLeast64WideOnTheGrid) {
  for (const Edges& e : kSamples) {
    const Edges a = Align(e);
    // Both edges belong to the window, hence the + 1: 0..95 is 96 columns, three steps of 32. The
    // casts lose nothing on whole edges and are needed because % takes integers only.
    const int width = static_cast<int>(a[2] - a[0] + 1);
    EXPECT_GE(width, 64);
    EXPECT_EQ(width % 32, 0);
    EXPECT_EQ(static_cast<int>(a[0]) % 32, 0);
    EXPECT_EQ(static_cast<int>(a[1]) % 2, 0);
    // Only evenness is asked of the height, not a minimum: the point {33,10,33,10} ends with rows
    // 10..9, a height of 0, which passes.
    EXPECT_EQ(static_cast<int>(a[3] - a[1] + 1) % 2, 0);
  }
}

// Grids a device may give instead of the ZC9's.
struct GridCase {
  const char* name;
  components::WoiGrid grid;
  Edges in;
  Edges out;
};
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

constexpr components::WoiGrid kPixelGrid{1, 1, 1, 1};
constexpr components::WoiGrid kCoarserGrid{8, 4, 16, 4};  // steps of 8 by 4, at least 16 by 4

class GridAlignment : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridAlignment, SnapsToTheGrid) {
  EXPECT_EQ(FromWoi(woi::AlignEdges(ToWoi(GetParam().in), GetParam().grid)), GetParam().out);
}

// In the coarser row 10/8 rounds to 1, so Xs is 8; 8..12 is 5 columns, under the minimum of 16, so
// Xe becomes 23. Likewise Ys is 4, rows 4..6 are fewer than 4, and Ye becomes 7.
INSTANTIATE_TEST_SUITE_P(
    , GridAlignment,
    ::testing::Values(
        // Every pixel allowed: only fractions are rounded, and nothing may be empty.
        GridCase{"PixelGridKeepsWholeEdges", kPixelGrid, {3, 5, 102, 54}, {3, 5, 102, 54}},
        GridCase{"PixelGridRoundsFractions", kPixelGrid, {3.4, 5.6, 102.5, 54.2}, {3, 6, 103, 54}},
        GridCase{"PixelGridOnePixelAtLeast", kPixelGrid, {7, 9, 7, 9}, {7, 9, 7, 9}},
        GridCase{"CoarserGridMinimumSize", kCoarserGrid, {10, 5, 12, 6}, {8, 4, 23, 7}}),
    [](const ::testing::TestParamInfo<GridCase>& row) { return std::string(row.param.name); });

// A window moved as a whole keeps a size that is on the grid; only its corner
// snaps. Any other size is aligned edge by edge.
class MovedWindowSnap : public ::testing::TestWithParam<GridCase> {};

TEST_P(MovedWindowSnap, KeepsASizeOnTheGrid) {
  EXPECT_EQ(FromWoi(woi::SnapMovedEdges(ToWoi(GetParam().in), GetParam().grid)), GetParam().out);
}

// A kept size means the end edge follows the corner: 80..591 is 512 wide, Xs snaps to 96, and Xe
// is 96 + 511 = 607. A size must be a multiple of the step and reach the minimum in both
// directions; one row out of steps of 2 is enough to fall back to edge-by-edge alignment.
INSTANTIATE_TEST_SUITE_P(
    , MovedWindowSnap,
    ::testing::Values(
        // Edge by edge it would come out 96..575, a column narrower.
        GridCase{"SizeOnTheGridKept", components::kDefaultWoiGrid, {80, 0, 591, 1}, {96, 0, 607, 1}},
        GridCase{"NarrowerThanTheMinimumAligned", components::kDefaultWoiGrid, {0, 0, 31, 1}, {0, 0, 63, 1}},
        GridCase{"OneRowAligned", components::kDefaultWoiGrid, {0, 3, 63, 3}, {0, 4, 63, 3}},
        GridCase{"CoarserGridKeepsItsSize", kCoarserGrid, {13, 6, 28, 13}, {16, 8, 31, 15}},
        GridCase{"LowerThanTheMinimumHeightAligned", {8, 4, 16, 8}, {8, 4, 23, 7}, {8, 4, 23, 11}},
        GridCase{"PixelGridMovesByFractions", kPixelGrid, {2.5, 3.4, 11.5, 12.4}, {3, 3, 12, 12}}),
    [](const ::testing::TestParamInfo<GridCase>& row) { return std::string(row.param.name); });

// Both values of moved must agree here: once its edges are swapped the rectangle is 201 by 151, a
// size off the grid, so even a moved window is aligned edge by edge.
TEST(AlignmentRules, TheDialogWritesTheAlignedEdgesIntoItsRectangle) {
  CCaptureDlg dlg;
  for (const bool moved : {false, true}) {
    // A new rectangle for each pass, since SnapWoiRect overwrites the one it is given.
    auto rect = MakeRect({300, 200, 100, 50});
    dlg.SnapWoiRect(rect, moved);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(EdgesOf(rect), (Edges{96, 50, 287, 199})) << moved;
  }
}

TEST(AlignmentRules, AFailingRectangleKeepsTheEdgesWrittenBeforeIt) {
  testsupport::FakeWorld world;
  // Created by class id while the FakeWorld is alive, so that rectFailures can act on it.
  auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
  rect->PutXs(10);
  rect->PutYs(5);
  rect->PutXe(100);
  rect->PutYe(50);
  // Armed only after the edges are set; earlier, the single failure would be used up by the test's
  // own PutYs.
  world.rectFailures.FailOnce("PutYs", platform::E_FAIL);
  CCaptureDlg dlg;
  try {
    dlg.AlignWoiRect(rect);
    ADD_FAILURE() << "the failure was not raised";
  } catch (const platform::ComponentError& e) {
    EXPECT_EQ(e.status(), platform::E_FAIL);
  }
  // Xs was already written, 10 becoming 0, when PutYs failed; Ys, Xe and Ye keep their old values.
  // There is no rollback, and a full alignment would have given {0,6,95,49}. Changing the order of
  // the writes changes this result.
  EXPECT_EQ(EdgesOf(rect), (Edges{0, 5, 100, 50}));
}

}  // namespace
}  // namespace woitest
