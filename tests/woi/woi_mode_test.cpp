// Normal and WOI CHUNK mode from the radio buttons, and single windows
// switched from the list's check boxes in edit mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "platform/ui.h"
#include "woi_fixture.h"

namespace woitest {
namespace {

// Clicks on the mode buttons and the list's check boxes are followed to the camera and the view by
// comparing log entries made after a mark. A mode button acts on the camera at once, while the
// dialog's mode member changes at the next exchange, which a Grab click brings about. A check box
// reaches the camera in edit mode, and its row's rectangle is then selected. The busy text is
// sampled during the device calls, and the failure tests check that it is cleared and the error
// reported once. This list names the operations the mode tests pick from the log.
const std::initializer_list<std::string_view> kModeOps = {"SetWoiMode", "SetupBuffer", "ShowImage", "Grab"};

// The buttons clicked in order, the log entries those clicks must cause, and the member's value
// and the buffer used by the Grab that follows.
struct ModeCase {
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::vector<int> clicks;
  std::vector<std::string> calls;
  int modeAfterGrab;
  std::string grabbed;
};

class ModeSwitch : public WoiTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSwitch, SwitchesTheCameraAtTheClickAndTheMemberAtTheNextExchange) {
  const ModeCase& c = GetParam();
  RunWithWoi([&] {
    // Marked with the dialog already up, so calls made while opening do not count.
    const std::size_t mark = world.log.Mark();
    WatchBusyText();
    for (int id : c.clicks) driver().Click(id);
    StopWatchingBusyText();
    // ShowImage and Grab are in the filter too, so this also proves that a mode click takes and
    // shows no picture.
    EXPECT_EQ(Since(mark, kModeOps), c.calls);
    // After a Chunk click the camera is already in mode 1 while the member is still 0. Code that
    // reads the member before an exchange sees the old mode.
    EXPECT_EQ(dlg().m_nWoiMode, 0) << "the member waits for the next exchange";
    std::vector<std::string> busy;
    // The same list serves twice: "SetWoiMode(1,0)" from the log must reappear with the busy text
    // behind it. Equality also rules out any further device call during the clicks.
    for (const std::string& call : c.calls) busy.push_back(call + " " + kBusy);
    EXPECT_EQ(busyAt, busy) << "the busy text is shown while the camera switches";
    EXPECT_EQ(Text(C::kIdc_Busy), "");

    const std::size_t grab = world.log.Mark();
    driver().Click(C::kIdc_Grab);
    EXPECT_EQ(dlg().m_nWoiMode, c.modeAfterGrab);
    // Grab does not send the mode or set up the buffer again; it relies on what the last click
    // prepared.
    EXPECT_EQ(Since(grab, kModeOps),
              (std::vector<std::string>{"Grab(" + c.grabbed + ")", "ShowImage(" + c.grabbed + ")"}));
  });
}

// A click on the button already chosen repeats both calls, as NormalAlreadyChosen and ChunkTwice
// show. Skipping an unchanged mode would break these cases.
INSTANTIATE_TEST_SUITE_P(
    , ModeSwitch,
    ::testing::Values(
        ModeCase{"Chunk", {C::kIdc_WoiChunk}, {"SetWoiMode(1,0)", "SetupBuffer(chunk)"}, 1, "chunk"},
        ModeCase{"NormalAlreadyChosen",
                 {C::kIdc_WoiNormal},
                 {"SetWoiMode(0,0)", "SetupBuffer(normal)"},
                 0,
                 "normal"},
        ModeCase{"ChunkTwice",
                 {C::kIdc_WoiChunk, C::kIdc_WoiChunk},
                 {"SetWoiMode(1,0)", "SetupBuffer(chunk)", "SetWoiMode(1,0)", "SetupBuffer(chunk)"},
                 1,
                 "chunk"},
        ModeCase{"ChunkThenNormal",
                 {C::kIdc_WoiChunk, C::kIdc_WoiNormal},
                 {"SetWoiMode(1,0)", "SetupBuffer(chunk)", "SetWoiMode(0,0)", "SetupBuffer(normal)"},
                 0,
                 "normal"}),
    [](const auto& row) { return std::string(row.param.name); });

// One button, the device operation that fails, and the entries expected. The failing call is
// itself in the list, because it is logged even though it fails.
struct ModeFailure {
  friend void PrintTo(const ModeFailure& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int click;
  const char* failing;
  std::vector<std::string> calls;
};

class ModeSwitchFails : public WoiTest, public ::testing::WithParamInterface<ModeFailure> {};

TEST_P(ModeSwitchFails, IsReportedAndTheBusyTextCleared) {
  const ModeFailure& c = GetParam();
  // A window is on: the failure is the camera's, not a CHUNK mode without windows.
  world.device.windowEnables[0] = 1;
  RunWithWoi([&] {
    world.device.failures.FailOnce(c.failing, platform::E_FAIL, 50);
    const std::size_t mark = world.log.Mark();
    driver().Click(c.click);
    // The first failure ends the sequence: without SetWoiMode no SetupBuffer follows. When
    // SetupBuffer fails, no second SetWoiMode is sent to restore the earlier mode.
    EXPECT_EQ(Since(mark, kModeOps), c.calls);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].title, captest::kErrorTitle);
    // 0x80004005 is the value of E_FAIL, so the message must carry the status the device returned.
    EXPECT_NE(ui.Messages()[0].text.find("0x80004005"), std::string::npos) << ui.Messages()[0].text;
    EXPECT_EQ(Text(C::kIdc_Busy), "");
  });
}

INSTANTIATE_TEST_SUITE_P(
    , ModeSwitchFails,
    ::testing::Values(ModeFailure{"SetWoiMode", C::kIdc_WoiChunk, "SetWoiMode", {"SetWoiMode(1,0)"}},
                      ModeFailure{"SetupBuffer",
                                  C::kIdc_WoiChunk,
                                  "SetupBuffer",
                                  {"SetWoiMode(1,0)", "SetupBuffer(chunk)"}},
                      ModeFailure{"NormalSetupBuffer",
                                  C::kIdc_WoiNormal,
                                  "SetupBuffer",
                                  {"SetWoiMode(0,0)", "SetupBuffer(normal)"}}),
    [](const auto& row) { return std::string(row.param.name); });

// What a check box can set off, one operation on the camera and one on the view. Outside edit mode
// neither may appear.
const std::initializer_list<std::string_view> kListOps = {"EnableWoiWindow", "SelectGraphic"};

// The first, a middle and the last row, each on at the load.
TEST_F(WoiTest, ACheckBoxInEditModeSwitchesItsWindowAndSelectsItsRectangle) {
  const int rows[] = {0, 4, 15};
  for (int row : rows) world.device.windowEnables[row] = 1;
  RunWithWoi([&] {
    EnterEditMode();
    for (int row : rows) {
      const std::string n = std::to_string(row);
      ASSERT_EQ(Row(row)[5], "Enable") << row;
      ASSERT_TRUE(dlg().m_woiList.GetCheck(row)) << row << ": the box shows what the column shows";
      const std::string select = "SelectGraphic(" + std::to_string(dlg().m_graphicIds[row]) + ",1)";

      // The first click clears the box and switches the window off. The list
      // also reports the rewritten Enable column, and that report selects the
      // rectangle as well: only the selected window counts.
      auto onlySelects = [&](std::size_t mark) {
        const auto selects = Since(mark, {"SelectGraphic"});
        ASSERT_FALSE(selects.empty()) << row;
        for (const std::string& e : selects) EXPECT_EQ(e, select) << row;
      };
      std::size_t mark = world.log.Mark();
      busyAt.clear();
      WatchBusyText();
      driver().ClickListCheckBox(C::kIdc_WoiList, row);
      StopWatchingBusyText();
      EXPECT_EQ(busyAt, std::vector<std::string>{"EnableWoiWindow(" + n + ",0,1) " + kBusy});
      EXPECT_EQ(Since(mark, {"EnableWoiWindow"}), std::vector<std::string>{"EnableWoiWindow(" + n + ",0,1)"});
      EXPECT_EQ(world.log.Since(mark).back(), select);
      onlySelects(mark);
      EXPECT_EQ(Row(row)[5], "Disable") << row;
      EXPECT_EQ(world.device.windowEnables[row], 0) << row;
      EXPECT_TRUE(RectOf(row).selected) << row;
      EXPECT_EQ(Text(C::kIdc_Busy), "");

      mark = world.log.Mark();
      driver().ClickListCheckBox(C::kIdc_WoiList, row);
      EXPECT_EQ(Since(mark, {"EnableWoiWindow"}), std::vector<std::string>{"EnableWoiWindow(" + n + ",1,1)"});
      onlySelects(mark);
      EXPECT_EQ(Row(row)[5], "Enable") << row;
      EXPECT_EQ(world.device.windowEnables[row], 1) << row;
    }
    EXPECT_TRUE(ui.Messages().empty());
  });
}

TEST_F(WoiTest, SelectingARowOnlySelectsItsRectangle) {
  RunWithWoi([&] {
    EnterEditMode();
    // A read of the controls would now complain about the field.
    driver().SetEditText(C::kIdc_Exposure, "abc");
    const std::size_t mark = world.log.Mark();
    driver().ClickListRow(C::kIdc_WoiList, 9);
    const auto calls = world.log.Since(mark);
    ASSERT_FALSE(calls.empty());
    // The log is not filtered here, so a device call of any kind would fail the test. The number
    // of selections is left open, since the list may report one click more than once.
    for (const std::string& e : calls) {
      EXPECT_EQ(e, "SelectGraphic(" + std::to_string(dlg().m_graphicIds[9]) + ",1)");
    }
    EXPECT_TRUE(RectOf(9).selected);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(Row(9)[5], "Disable");
  });
}

TEST_F(WoiTest, ListChangesOutsideEditModeLeaveCameraAndViewAlone) {
  RunWithWoi([&] {
    // Only the list itself can change a box now (it is disabled for the user).
    const std::size_t mark = world.log.Mark();
    // Called on the list directly, this changes the box without the user, as the load does when it
    // fills the rows.
    dlg().m_woiList.SetCheck(2, true);
    EXPECT_TRUE(Since(mark, kListOps).empty());
    // The box is now ticked while the column still says Disable: the column follows the box in
    // edit mode, not here.
    EXPECT_EQ(Row(2)[5], "Disable");
    EXPECT_TRUE(ui.Messages().empty());
  });
}

// Window 6 starts switched off, so the click asks for 6,1. The row keeps the requested state after
// the camera call fails: the column is not set back and the box stays ticked.
TEST_F(WoiTest, AFailedSwitchShowsTheNewStateAndIsReported) {
  RunWithWoi([&] {
    EnterEditMode();
    world.device.failures.FailOnce("EnableWoiWindow", platform::E_FAIL, 47);
    const std::size_t mark = world.log.Mark();
    driver().ClickListCheckBox(C::kIdc_WoiList, 6);
    EXPECT_EQ(Since(mark, {"EnableWoiWindow"}), std::vector<std::string>{"EnableWoiWindow(6,1,1)"});
    // rfind with position 0 returns 0 just when the entry starts with the text, so this says the
    // last entry is not a selection. An earlier one may exist, from the report of the rewritten
    // column.
    EXPECT_NE(world.log.Since(mark).back().rfind("SelectGraphic", 0), 0u) << "the failure ends the handler";
    EXPECT_EQ(Row(6)[5], "Enable");
    EXPECT_TRUE(dlg().m_woiList.GetCheck(6));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].title, captest::kErrorTitle);
    EXPECT_EQ(Text(C::kIdc_Busy), "");
  });
}

}  // namespace
}  // namespace woitest
