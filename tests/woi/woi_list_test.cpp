// Loading the WOI list: the calls in their order, the rows, rectangles and
// labels, the Enable column, a second load, and FindWoiNumber.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "woi_fixture.h"

namespace woitest {
namespace {

using testsupport::CallLog;

// Each test prepares the fake device first, because opening the dialog already loads the windows,
// and then compares the call log, the list rows and the view's graphics while the dialog is up.
// The log gives the order of the calls, while the rows and graphics give their result. A Reselect
// click loads again from the next chosen settings file, which is how a second load is reached. The
// FindWoiNumber cases need no load: they fill the id table of an unopened dialog by hand.
TEST_F(WoiTest, LoadReadsEachWindowThenAddsItsRectangleLabelAndRow) {
  // One window gets four different edges, so swapped columns would show in row 2. The order is x
  // start, y start, x end, y end.
  world.device.windows[2] = {32, 10, 95, 11};
  RunWithWoi([&] {
    const auto calls = world.log.Only({"SetLabelFont", "SetHandleStyle", "SetLineStyle", "SetLineWidth",
                                       "SetOverlayOpacity", "SetLayerEditable", "GetWoiWindow",
                                       "GetWoiWindowEnable", "AddRectGraphic", "AddTextGraphic"});
    std::vector<std::string> expected = {"SetLabelFont(16,16)",    "SetHandleStyle(16,0)",
                                         "SetLineStyle(0)",        "SetLineWidth(1)",
                                         "SetOverlayOpacity(255)", "SetLayerEditable(1,0)"};
    // The order inside a pass matters: both reads of a window come before its graphics, and a
    // window is finished before the next one is read. Reading the sixteen windows first and
    // drawing them afterwards would fail the comparison.
    for (int n = 0; n < 16; ++n) {
      const auto& w = world.device.windows[n];
      expected.push_back("GetWoiWindow(" + std::to_string(n) + ")");
      expected.push_back("GetWoiWindowEnable(" + std::to_string(n) + ")");
      expected.push_back("AddRectGraphic(" + CallLog::RectText(w[0], w[1], w[2], w[3]) + ",1)");
      // The label sits 5 to the right of and 5 below the start corner: window 2 starts at (32,10),
      // so its label is at (37,15).
      expected.push_back("AddTextGraphic(1,{" + CallLog::Num(w[0] + 5) + "," + CallLog::Num(w[1] + 5) + "}," +
                         std::to_string(n) + ")");
    }
    EXPECT_EQ(calls, expected);

    ASSERT_EQ(GetItemCount(dlg().m_woiList), 16);
    EXPECT_EQ(Row(2), (std::vector<std::string>{"2", "32", "10", "95", "11", "Disable"}));
    for (int n = 0; n < 16; ++n) {
      EXPECT_EQ(RectOf(n).rect, world.device.windows[n]) << n;
      EXPECT_EQ(LabelOf(n).label, std::to_string(n));
      EXPECT_FALSE(dlg().m_woiList.GetCheck(n)) << "row " << n << " starts with its box cleared";
      EXPECT_EQ(dlg().m_edited[n], 0);
    }
    // Sixteen rectangles and sixteen labels, with nothing else left in the view.
    EXPECT_EQ(world.view.graphics.size(), 32u);
    // Loaded, then the list stays disabled until edit mode.
    EXPECT_FALSE(Enabled(C::kIdc_WoiList));
    EXPECT_TRUE(Enabled(C::kIdc_WoiEdit));
  });
}

// One window as the device reports it, with the texts its row must show. The edges are doubles
// because a reported edge may lie between pixels.
struct WindowCase {
  friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::array<double, 4> edges;
  // Just the value 1 counts as enabled. The -1 and 2 cases keep a test for "not zero" from
  // passing.
  std::int16_t enable;
  std::vector<std::string> row;  // columns 1 to 5
};

class LoadedWindow : public WoiTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(LoadedWindow, IsDrawnAsReportedAndListedRounded) {
  const WindowCase& c = GetParam();
  world.device.windows[7] = c.edges;
  world.device.windowEnables[7] = c.enable;
  RunWithWoi([&] {
    // Row returns six texts. The first is the window number, which is 7 in these cases, so it is
    // dropped before the comparison with columns 1 to 5.
    std::vector<std::string> row = Row(7);
    row.erase(row.begin());
    EXPECT_EQ(row, c.row);
    // The rectangle keeps the exact edges while the list rounds them: 10.4 stays 10.4 in the view
    // and reads 10 in the row.
    EXPECT_EQ(RectOf(7).rect, c.edges) << "not aligned";
    EXPECT_DOUBLE_EQ(LabelOf(7).x, c.edges[0] + 5.0);
    EXPECT_DOUBLE_EQ(LabelOf(7).y, c.edges[1] + 5.0);
    // The box shows the camera's state; setting it switched nothing.
    EXPECT_EQ(dlg().m_woiList.GetCheck(7), c.enable == 1);
    EXPECT_TRUE(world.log.Only({"EnableWoiWindow"}).empty());
  });
}

// In FractionalEdges 2.6 becomes 3 and 49.49 becomes 49, but 100.5 becomes 100, so rounding halves
// up would fail here. ReversedEdges shows that a start beyond its end is listed as reported,
// without swapping.
INSTANTIATE_TEST_SUITE_P(
    , LoadedWindow,
    ::testing::Values(
        WindowCase{"Enabled", {64, 64, 639, 191}, 1, {"64", "64", "639", "191", "Enable"}},
        WindowCase{"Disabled", {64, 64, 639, 191}, 0, {"64", "64", "639", "191", "Disable"}},
        WindowCase{"MinusOneIsNotEnabled", {0, 0, 63, 1}, -1, {"0", "0", "63", "1", "Disable"}},
        WindowCase{"TwoIsNotEnabled", {0, 0, 63, 1}, 2, {"0", "0", "63", "1", "Disable"}},
        WindowCase{"FractionalEdges", {10.4, 2.6, 100.5, 49.49}, 1, {"10", "3", "100", "49", "Enable"}},
        WindowCase{"ReversedEdges", {300, 200, 100, 50}, 0, {"300", "200", "100", "50", "Disable"}}),
    [](const auto& row) { return std::string(row.param.name); });

// The rows report their new check boxes while they are inserted; the opening
// has not yet shown the device's exposure then, and must keep it.
TEST_F(WoiTest, LoadingKeepsTheExposureReadFromTheDevice) {
  world.device.exposureUs = 999;  // 0 ms: the field then shows a value the exchange rejects
  // Two files are queued, one for the opening and one for the Reselect click.
  Choose(SettingsFile("WoiUsable=TRUE"));
  Choose(SettingsFile("WoiUsable=TRUE"));
  Run([&] {
    EXPECT_EQ(dlg().m_nExposureMs, 0);
    world.device.exposureUs = 42000;
    driver().Click(C::kIdc_Reselect);
    // The streamed text is evaluated just when the check fails, so front() is not called on an
    // empty message list.
    EXPECT_TRUE(ui.Messages().empty()) << ui.MessageTexts().front();
    EXPECT_EQ(dlg().m_nExposureMs, 42);
    EXPECT_EQ(Text(C::kIdc_Exposure), "42");
  });
}

TEST_F(WoiTest, ASecondLoadReplacesTheRowsAndGraphicsOfTheFirst) {
  Choose(SettingsFile("WoiUsable=TRUE"));
  Choose(SettingsFile("WoiUsable=TRUE"));
  Choose(SettingsFile("WoiUsable=FALSE"));
  Run([&] {
    // These are copies, since the second load writes new ids into the same members.
    const std::vector<std::int32_t> firstRects = dlg().m_graphicIds;
    const std::vector<std::int32_t> firstLabels = dlg().m_labelIds;
    // The device changes after the first load, so row 0 can show 96 only if the second load reads
    // the window again.
    world.device.windows[0] = {96, 2, 223, 9};
    const std::size_t mark = world.log.Mark();
    driver().Click(C::kIdc_Reselect);

    std::vector<std::string> removed;
    // Removal goes window by window, the rectangle before its label, using the ids kept from the
    // first load.
    for (int n = 0; n < 16; ++n) {
      removed.push_back("RemoveGraphic(" + std::to_string(firstRects[n]) + ")");
      removed.push_back("RemoveGraphic(" + std::to_string(firstLabels[n]) + ")");
    }
    EXPECT_EQ(Since(mark, {"RemoveGraphic"}), removed);
    EXPECT_EQ(GetItemCount(dlg().m_woiList), 16);
    EXPECT_EQ(world.view.graphics.size(), 32u);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"0", "96", "2", "223", "9", "Disable"}));
    for (int n = 0; n < 16; ++n) {
      EXPECT_EQ(dlg().FindWoiNumber(dlg().m_graphicIds[n]), n);
      // 16 means "no window". An id from the first load must not match, or an event for a removed
      // rectangle would be taken for a current window.
      EXPECT_EQ(dlg().FindWoiNumber(firstRects[n]), 16) << "an id of the first load";
    }

    // A file without WOI removes them all: nothing of the earlier file stays
    // over the new image.
    driver().Click(C::kIdc_Reselect);
    EXPECT_EQ(GetItemCount(dlg().m_woiList), 0);
    EXPECT_TRUE(world.view.graphics.empty());
    // The tables keep their sixteen entries and are reset to 0 instead of being emptied.
    EXPECT_EQ(dlg().m_graphicIds, std::vector<std::int32_t>(16, 0));
    EXPECT_EQ(dlg().m_labelIds, std::vector<std::int32_t>(16, 0));
    EXPECT_FALSE(Enabled(C::kIdc_WoiEdit));
  });
}

// The flag read of window 0 fails, and it comes before that window's graphics and row are added,
// so nothing has been made by then. The load stops there: one message appears, not one for each
// window, and the dialog still opens.
TEST_F(WoiTest, ALoadThatFailsKeepsWhatItMadeAndLeavesTheWoiControlsOff) {
  world.device.failures.FailAlways("GetWoiWindowEnable");
  RunWithWoi([&] {
    EXPECT_EQ(GetItemCount(dlg().m_woiList), 0);
    EXPECT_TRUE(world.view.graphics.empty());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].title, captest::kErrorTitle);
    for (int id : {C::kIdc_WoiNormal, C::kIdc_WoiChunk, C::kIdc_WoiEdit}) EXPECT_FALSE(Enabled(id)) << id;
  });
}

// An id table, the id looked for and the expected window number, where 16 stands for not found.
struct FindCase {
  friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::vector<std::int32_t> ids;
  std::int32_t sought;
  int expected;
};

// Derives from the plain gtest class, as the lookup needs neither the fakes nor an open dialog.
class FindWoi : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindWoi, ReturnsTheFirstWindowHoldingTheIdOr16) {
  const FindCase& c = GetParam();
  CCaptureDlg dlg;
  dlg.m_graphicIds = c.ids;
  EXPECT_EQ(dlg.FindWoiNumber(c.sought), c.expected);
}

// Builds a table of sixteen zeros with the given entries set: {{4, 3}, {11, 3}} puts id 3 at
// windows 4 and 11. The window number is used as an index unchecked, so it must be 0 to 15.
std::vector<std::int32_t> Ids(std::initializer_list<std::pair<int, std::int32_t>> set) {
  std::vector<std::int32_t> ids(16, 0);
  for (auto [n, id] : set) ids[n] = id;
  return ids;
}

// An id held twice gives the lower window, 4 rather than 11. Looking for 0 in a table of zeros
// matches window 0, while an empty table gives 16, so the not-found result does not depend on the
// table's size.
INSTANTIATE_TEST_SUITE_P(, FindWoi,
                         ::testing::Values(FindCase{"First", Ids({{0, 7}}), 7, 0},
                                           FindCase{"Last", Ids({{15, 9}}), 9, 15},
                                           FindCase{"HeldTwiceGivesTheSmaller", Ids({{4, 3}, {11, 3}}), 3, 4},
                                           FindCase{"Unknown", Ids({{0, 1}}), 2, 16},
                                           FindCase{"ZeroBeforeAnyLoad", Ids({}), 0, 0},
                                           FindCase{"TablesNotYetMade", {}, 0, 16}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace woitest
