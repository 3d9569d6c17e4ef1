// WOI edit mode: entering and leaving it, dragging rectangles (labels and rows
// follow, the end of a drag snaps), and writing the edited windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/ui.h"
#include "woi_fixture.h"

namespace woitest {
namespace {

using testsupport::CallLog;

// The capture control group, which edit mode disables.
const int kGroup[] = {C::kIdc_Grab,           C::kIdc_Freerun,  C::kIdc_TriggerMode,
                      C::kIdc_ExposureSlider, C::kIdc_Exposure, C::kIdc_WoiNormal,
                      C::kIdc_WoiChunk,       C::kIdc_Reselect, C::kIdc_SaveImage};
// Controls edit mode leaves alone.
const int kOutside[] = {C::kIdc_WoiEdit,    C::kIdc_AScope,  C::kIdc_ZoomOut, C::kIdc_ZoomIn,
                        C::kIdc_ZoomActual, C::kIdc_ZoomFit, C::kIdc_Time};

const std::initializer_list<std::string_view> kEditOps = {
    "ShowImage",    "SetEditMode", "SetLayerEditable", "GetGraphicRect",
    "SetWoiWindow", "SetupBuffer", "GetErrorCode"};

TEST_F(WoiTest, EnteringAndLeavingEditModeWithoutADrag) {
  RunWithWoi([&] {
    std::vector<bool> outside;
    for (int id : kOutside) outside.push_back(Enabled(id));

    std::size_t mark = world.log.Mark();
    EnterEditMode();
    EXPECT_EQ(Since(mark, kEditOps),
              (std::vector<std::string>{"ShowImage(normal)", "SetEditMode(1)", "SetLayerEditable(1,1)"}));
    for (int id : kGroup) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(C::kIdc_WoiList));
    EXPECT_TRUE(dlg().IsButtonChecked(C::kIdc_WoiEdit));

    mark = world.log.Mark();
    LeaveEditMode();
    EXPECT_EQ(Since(mark, kEditOps),
              (std::vector<std::string>{"SetEditMode(0)", "SetLayerEditable(1,0)", "SetupBuffer(chunk)"}));
    for (int id : kGroup) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(C::kIdc_WoiList));
    EXPECT_FALSE(dlg().IsButtonChecked(C::kIdc_WoiEdit));
    EXPECT_EQ(dlg().m_bWoiEdit, 0);

    std::vector<bool> after;
    for (int id : kOutside) after.push_back(Enabled(id));
    EXPECT_EQ(after, outside);
    EXPECT_TRUE(ui.Messages().empty());
  });
}

// A device that a failed re-opening left closed fails the chunk buffer's set-up
// at the end of the leaving steps: the error is reported and the capture
// controls come back, the re-select button among them.
TEST_F(WoiTest, AFailedChunkBufferSetUpOnLeavingIsReportedAndGivesTheControlsBack) {
  RunWithWoi([&] {
    EnterEditMode();
    world.device.failures.FailOnce("SetupBuffer", platform::E_FAIL);
    LeaveEditMode();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].title, captest::kErrorTitle);
    EXPECT_NE(ui.Messages()[0].text.find("0x80004005"), std::string::npos) << ui.Messages()[0].text;
    for (int id : kGroup) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(C::kIdc_WoiList));
    EXPECT_FALSE(dlg().IsButtonChecked(C::kIdc_WoiEdit));
    EXPECT_EQ(dlg().m_bWoiEdit, 0);
  });
}

// While the windows are edited the camera reads out the whole sensor, so that
// free run shows the image they are placed on; leaving switches CHUNK back.
TEST_F(WoiTest, EditModeInChunkModeShowsTheNormalBuffer) {
  RunWithWoi([&] {
    driver().Click(C::kIdc_WoiChunk);
    driver().Click(C::kIdc_Grab);
    ASSERT_EQ(world.view.shown, "chunk");
    std::size_t mark = world.log.Mark();
    EnterEditMode();
    EXPECT_EQ(world.view.shown, "normal");
    // The normal buffer keeps the last whole-sensor image: not set up again.
    EXPECT_EQ(Since(mark, {"SetWoiMode", "SetupBuffer", "Grab"}),
              (std::vector<std::string>{"SetWoiMode(0,0)"}));
    mark = world.log.Mark();
    LeaveEditMode();
    EXPECT_EQ(Since(mark, {"SetWoiMode", "SetupBuffer"}),
              (std::vector<std::string>{"SetWoiMode(1,0)", "SetupBuffer(chunk)"}));
    driver().Click(C::kIdc_Grab);
    EXPECT_EQ(world.view.shown, "chunk");

    // A normal buffer without an image (set up again since) gets one first.
    world.normal.holdsImage = false;
    mark = world.log.Mark();
    EnterEditMode();
    EXPECT_EQ(Since(mark, {"SetWoiMode", "SetupBuffer", "Grab", "ShowImage"}),
              (std::vector<std::string>{"SetWoiMode(0,0)", "SetupBuffer(normal)", "Grab(normal)",
                                        "ShowImage(normal)"}));
    EXPECT_TRUE(ui.Messages().empty());
  });
}

TEST_F(WoiTest, ADragMovesLabelAndRowUnalignedAndItsEndSnaps) {
  RunWithWoi([&] {
    EnterEditMode();
    const std::int32_t id = dlg().m_graphicIds[3];
    const std::size_t mark = world.log.Mark();

    DragStep(3, 10.4, 5.5, 40.6, 50);
    EXPECT_EQ(Edges(3), (std::vector<std::string>{"10", "6", "41", "50"}));
    EXPECT_DOUBLE_EQ(LabelOf(3).x, 15.4);
    EXPECT_DOUBLE_EQ(LabelOf(3).y, 10.5);
    EXPECT_EQ(LabelOf(3).label, "3");
    EXPECT_FALSE(world.log.Contains("SetGraphicRect(" + std::to_string(id) + ",{10.4,5.5,40.6,50})"));
    EXPECT_EQ(dlg().m_edited[3], 0) << "a step does not mark the window";

    world.view.RaiseEvent(components::kEventGraphicChanged, id);
    EXPECT_EQ(Since(mark, {"GetGraphicRect", "SetGraphicRect", "SetTextGraphic"}),
              (std::vector<std::string>{
                  "GetGraphicRect(" + std::to_string(id) + ")",
                  "SetTextGraphic(" + std::to_string(dlg().m_labelIds[3]) + ",{15.4,10.5},3)",
                  "GetGraphicRect(" + std::to_string(id) + ")",
                  "SetGraphicRect(" + std::to_string(id) + "," + CallLog::RectText(0, 6, 63, 49) + ")",
                  "SetTextGraphic(" + std::to_string(dlg().m_labelIds[3]) + ",{5,11},3)",
              }));
    EXPECT_EQ(RectOf(3).rect, (std::array<double, 4>{0, 6, 63, 49}));
    EXPECT_EQ(Edges(3), (std::vector<std::string>{"0", "6", "63", "49"}));
    EXPECT_DOUBLE_EQ(LabelOf(3).x, 5.0);
    EXPECT_EQ(dlg().m_edited[3], 1);
    for (int n = 0; n < 16; ++n) {
      if (n != 3) {
        EXPECT_EQ(dlg().m_edited[n], 0) << n;
      }
    }
  });
}

// The end of a drag: a rectangle moved as a whole keeps its size when that
// is on the grid; a resize (or a size off the grid) snaps edge by edge.
struct SnapCase {
  const char* name;
  std::int32_t edges;  // the event's second argument: 0 moved, else the edges dragged
  std::array<double, 4> dropped, snapped;
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

class DragEnd : public WoiTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(DragEnd, SnapsToTheGrid) {
  const SnapCase& c = GetParam();
  RunWithWoi([&] {
    EnterEditMode();
    const std::int32_t id = dlg().m_graphicIds[2];
    world.view.MoveGraphic(id, c.dropped[0], c.dropped[1], c.dropped[2], c.dropped[3]);
    const std::int32_t args[5] = {1, c.edges, 3, id, 1};
    world.view.RaiseEvent(components::kEventGraphicChanged, std::span<const std::int32_t>(args));
    EXPECT_EQ(RectOf(2).rect, c.snapped);
  });
}

INSTANTIATE_TEST_SUITE_P(
    , DragEnd,
    ::testing::Values(SnapCase{"Moved512By16", 0, {80, 0, 591, 1}, {96, 0, 607, 1}},
                      SnapCase{"Moved128RowsByAnOddNumber", 0, {64, 67, 127, 194}, {64, 68, 127, 195}},
                      SnapCase{"MovedNegative", 0, {-20, -3, 107, 0}, {0, -2, 127, 1}},
                      SnapCase{"MovedWithASizeOffTheGrid", 0, {10, 5, 100, 50}, {0, 6, 95, 49}},
                      SnapCase{"RightEdgeResized", 4, {80, 0, 591, 1}, {96, 0, 575, 1}},
                      SnapCase{"BottomEdgeResized", 8, {64, 67, 127, 194}, {64, 68, 127, 193}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(WoiTest, EventsOfOtherGraphicsTouchNoWindow) {
  RunWithWoi([&] {
    EnterEditMode();
    const std::vector<std::string> row15 = Row(15);
    const std::size_t mark = world.log.Mark();
    // A label, and an id that the view never gave out.
    for (std::int32_t id : {dlg().m_labelIds[15], std::int32_t{9999}}) {
      world.view.RaiseEvent(components::kEventGraphicChanging, id);
      world.view.RaiseEvent(components::kEventGraphicChanged, id);
    }
    EXPECT_TRUE(Since(mark, {"GetGraphicRect", "SetGraphicRect", "SetTextGraphic"}).empty());
    EXPECT_EQ(GetItemCount(dlg().m_woiList), 16);
    EXPECT_EQ(Row(15), row15);
    EXPECT_EQ(dlg().m_edited, std::vector<std::int32_t>(16, 0));
    EXPECT_TRUE(ui.Messages().empty());
  });
}

// The first, middle and last windows: each edited one is written, in window
// order, at every exit.
TEST_F(WoiTest, LeavingWritesEveryEditedWindowAtEachExit) {
  RunWithWoi([&] {
    EnterEditMode();
    Drag(15, 64, 10, 160, 30);    // snaps to {64,10,159,29}
    Drag(7, 200, 100, 300, 160);  // snaps to {192,100,287,159}
    Drag(3, 10, 5, 100, 50);      // snaps to {0,6,95,49}
    Drag(0, 32, 2, 128, 42);      // snaps to {32,2,127,41}
    std::size_t mark = world.log.Mark();
    LeaveEditMode();
    const std::vector<std::string> written = {
        "SetWoiWindow(0,{32,2,127,41},17)", "SetWoiWindow(3,{0,6,95,49},17)",
        "SetWoiWindow(7,{192,100,287,159},17)", "SetWoiWindow(15,{64,10,159,29},17)", "SetupBuffer(chunk)"};
    EXPECT_EQ(Since(mark, {"SetWoiWindow", "SetupBuffer"}), written);
    EXPECT_EQ(world.device.windows[3], (std::array<double, 4>{0, 6, 95, 49}));
    EXPECT_EQ(world.device.windows[15], (std::array<double, 4>{64, 10, 159, 29}));

    // Marks stay: untouched, both are written again with what the view has.
    EnterEditMode();
    mark = world.log.Mark();
    LeaveEditMode();
    EXPECT_EQ(Since(mark, {"SetWoiWindow", "SetupBuffer"}), written);
  });
}

TEST_F(WoiTest, AFailedWriteIsReportedAndTheOthersAreStillWritten) {
  RunWithWoi([&] {
    EnterEditMode();
    Drag(3, 10, 5, 100, 50);
    Drag(7, 200, 100, 300, 160);
    world.device.failures.FailOnce("SetWoiWindow", platform::E_FAIL, 5);
    std::vector<std::string> busyDuringMessage;
    ui.onMessage = [&](const testsupport::ShownMessage&) { busyDuringMessage.push_back(Text(C::kIdc_Busy)); };
    const std::size_t mark = world.log.Mark();
    LeaveEditMode();

    EXPECT_EQ(Since(mark, {"SetWoiWindow", "GetErrorCode", "SetupBuffer"}),
              (std::vector<std::string>{"SetWoiWindow(3,{0,6,95,49},17)", "GetErrorCode(device)",
                                        "SetWoiWindow(7,{192,100,287,159},17)", "SetupBuffer(chunk)"}));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "SetWoiWindow Error : 5  WndNo = 3");
    EXPECT_EQ(ui.Messages()[0].title, captest::kErrorTitle);
    EXPECT_EQ(ui.Messages()[0].style, platform::kMbOk | platform::kMbIconWarning);
    EXPECT_EQ(busyDuringMessage, std::vector<std::string>{kBusy});
    EXPECT_EQ(Text(C::kIdc_Busy), "");
    EXPECT_EQ(dlg().m_edited[3], 1) << "tried again at the next exit";
    // Rectangle, label and row show the window the camera kept.
    EXPECT_EQ(RectOf(3).rect, (std::array<double, 4>{0, 0, 63, 1}));
    EXPECT_EQ(Edges(3), (std::vector<std::string>{"0", "0", "63", "1"}));
    EXPECT_EQ(LabelOf(3).x, 5);
    EXPECT_EQ(LabelOf(3).y, 5);
    EXPECT_EQ(RectOf(7).rect, (std::array<double, 4>{192, 100, 287, 159})) << "written, so it stays";
    for (int id : kGroup) EXPECT_TRUE(Enabled(id)) << id;
  });
}

// Free run across edit mode: "Grab" stays disabled while editing, also when a
// failed tick stops free run there, and comes back when edit mode is left,
// also while free run still runs.
TEST_F(WoiTest, GrabComesBackOnlyWhenEditModeIsLeft) {
  RunWithWoi([&] {
    for (const bool failTick : {false, true}) {
      driver().Click(C::kIdc_Freerun);
      EnterEditMode();
      if (failTick) world.device.failures.FailOnce("Grab", platform::E_FAIL, 3);
      ASSERT_TRUE(driver().FireTimer(C::kFreeRunTimer));
      EXPECT_EQ(dlg().m_bFreeRun, failTick ? 0 : 1);
      EXPECT_FALSE(Enabled(C::kIdc_Grab)) << (failTick ? "after the failed tick" : "free run on");
      LeaveEditMode();
      EXPECT_TRUE(Enabled(C::kIdc_Grab)) << (failTick ? "after the failed tick" : "free run on");
      if (!failTick) driver().Click(C::kIdc_Freerun);
    }
  });
}

// Leaving edit mode gives the controls back only after the last camera call;
// entering it in CHUNK mode shows the busy text while the camera switches.
TEST_F(WoiTest, TheControlsComeBackAfterTheCameraCallsAndTheSwitchShowsTheBusyText) {
  RunWithWoi([&] {
    driver().Click(C::kIdc_WoiChunk);
    WatchBusyText();
    EnterEditMode();
    StopWatchingBusyText();
    EXPECT_EQ(busyAt, std::vector<std::string>{std::string("SetWoiMode(0,0) ") + kBusy});
    EXPECT_EQ(Text(C::kIdc_Busy), "");
    Drag(3, 10, 5, 100, 50);

    std::vector<std::string> grabEnabledAt;
    world.log.onEntry = [&](std::string_view component, std::string_view entry) {
      if (component == "device")
        grabEnabledAt.push_back(std::string(entry) + (Enabled(C::kIdc_Grab) ? " on" : " off"));
    };
    LeaveEditMode();
    world.log.onEntry = nullptr;
    ASSERT_FALSE(grabEnabledAt.empty());
    for (const std::string& e : grabEnabledAt) EXPECT_EQ(e.substr(e.size() - 4), " off") << e;
    EXPECT_TRUE(Enabled(C::kIdc_Grab));
  });
}

// A refused window: its message comes first, then the camera's window is put
// back into the view.
TEST_F(WoiTest, ARefusedWindowIsReportedBeforeItGoesBack) {
  ui.LogTo(&world.log);
  RunWithWoi([&] {
    EnterEditMode();
    Drag(3, 10, 5, 100, 50);
    world.device.failures.FailOnce("SetWoiWindow", platform::E_FAIL, 5);
    const std::size_t mark = world.log.Mark();
    LeaveEditMode();
    const std::vector<std::string> after = world.log.Since(mark);
    const auto message = std::find_if(after.begin(), after.end(),
                                      [](const std::string& e) { return e.rfind("MessageBox(", 0) == 0; });
    const auto restore = std::find(after.begin(), after.end(), "GetWoiWindow(3)");
    ASSERT_NE(message, after.end());
    ASSERT_NE(restore, after.end());
    EXPECT_LT(message - after.begin(), restore - after.begin());
  });
}

// A refused window whose camera cannot give its own window back either (a
// lost camera): one message, the other windows are still written, the chunk
// buffer is set up and the controls come back.
TEST_F(WoiTest, ARefusedWindowThatCannotBeReadBackDoesNotStopTheOthers) {
  RunWithWoi([&] {
    EnterEditMode();
    Drag(3, 10, 5, 100, 50);
    Drag(7, 200, 100, 300, 160);
    world.device.failures.FailOnce("SetWoiWindow", platform::E_FAIL, 5);
    world.device.failures.FailOnce("GetWoiWindow", platform::E_FAIL, 6);
    const std::size_t mark = world.log.Mark();
    LeaveEditMode();
    EXPECT_EQ(Since(mark, {"SetWoiWindow", "GetWoiWindow", "SetupBuffer"}),
              (std::vector<std::string>{"SetWoiWindow(3,{0,6,95,49},17)", "GetWoiWindow(3)",
                                        "SetWoiWindow(7,{192,100,287,159},17)", "SetupBuffer(chunk)"}));
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"SetWoiWindow Error : 5  WndNo = 3"});
    EXPECT_EQ(RectOf(3).rect, (std::array<double, 4>{0, 6, 95, 49})) << "the user's rectangle stays";
    EXPECT_EQ(Text(C::kIdc_Busy), "");
    for (int id : kGroup) EXPECT_TRUE(Enabled(id)) << id;
  });
}

// A click meant to enter edit mode while the exposure field holds a value the
// exchange rejects: the range message, then the steps of the state before.
TEST_F(WoiTest, ClickWithAnInvalidExposureStaysOutOfEditMode) {
  world.device.exposureUs = 999;
  RunWithWoi([&] {
    ASSERT_EQ(Text(C::kIdc_Exposure), "0");
    const std::size_t mark = world.log.Mark();
    driver().Click(C::kIdc_WoiEdit);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{captest::kRangeMessage});
    EXPECT_EQ(dlg().m_bWoiEdit, 0);
    EXPECT_FALSE(dlg().IsButtonChecked(C::kIdc_WoiEdit));
    EXPECT_EQ(Since(mark, kEditOps),
              (std::vector<std::string>{"SetEditMode(0)", "SetLayerEditable(1,0)", "SetupBuffer(chunk)"}));
    for (int id : kGroup) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(C::kIdc_WoiList));
  });
}

TEST_F(WoiTest, AnErrorWhileLeavingStopsThereAndIsReported) {
  RunWithWoi([&] {
    EnterEditMode();
    Drag(3, 10, 5, 100, 50);
    Drag(7, 200, 100, 300, 160);
    world.view.failures.FailOnce("GetGraphicRect", platform::E_UNEXPECTED);
    const std::size_t mark = world.log.Mark();
    LeaveEditMode();
    EXPECT_TRUE(Since(mark, {"SetWoiWindow", "SetupBuffer"}).empty());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].title, captest::kErrorTitle);
    EXPECT_NE(ui.Messages()[0].text.find("0x8000FFFF"), std::string::npos) << ui.Messages()[0].text;
    for (int id : kGroup) EXPECT_TRUE(Enabled(id)) << id;  // given back, not left disabled
    EXPECT_EQ(Text(C::kIdc_Busy), "");
  });
}

}  // namespace
}  // namespace woitest
