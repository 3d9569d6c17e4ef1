// Trigger mode and exposure: what reaches the device, when, and the messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture_fixture.h"
#include "platform/messages.h"

namespace captest {
namespace {

using C = CCaptureDlg;

// Operates the trigger list and the exposure slider as a user would and compares the fake camera's
// call log, the messages and the dialog's members. RunOpened sets up the camera first, then lets
// the fixture open it and clear the log, so that entries seen in a body come from its own actions.
// The slider works in milliseconds and the camera in microseconds. Controls and members can differ
// until a data exchange, which several tests rely on. Those without a device queue two settings
// answers: one that opens, then an empty one for the re-selection.
class SettingsTest : public CaptureTest {
 protected:
  // Two trigger sources give three list entries, the normal mode being the first. 5000 us shows as
  // 5 in the field; 300000 gives 300, above the limit of 250, so that exchanges fail.
  void RunOpened(const std::function<void()>& body, int exposureUs = 5000) {
    world.device.triggerSourceCount = 2;
    world.device.exposureUs = exposureUs;
    RunWhenOpened("WoiUsable=FALSE", body);
  }
};

TEST_F(SettingsTest, EachTriggerEntryIsSentAsItsPosition) {
  RunOpened([&] {
    // Starts away from entry 0, which is already selected after the opening, and returns to it
    // last.
    for (int mode : {1, 2, 0}) driver().SelectComboItem(C::kIdc_TriggerMode, mode);
    EXPECT_EQ(world.log.Entries(),
              (std::vector<std::string>{"SetTriggerMode(1)", "SetTriggerMode(2)", "SetTriggerMode(0)"}));
    EXPECT_TRUE(ui.Messages().empty());
  });
}

// The camera keeps its mode when it refuses another, and so does the list:
// it never shows a mode the camera is not in.
TEST_F(SettingsTest, AFailedTriggerChangeShowsTheCodeAndTheListGoesBackToTheCamerasMode) {
  RunOpened([&] {
    // An accepted change to 1 comes first, so the mode to go back to differs from both the refused
    // 2 and the 0 of the opening.
    driver().SelectComboItem(C::kIdc_TriggerMode, 1);
    world.device.failures.FailOnce("SetTriggerMode", platform::E_FAIL, 12);
    driver().SelectComboItem(C::kIdc_TriggerMode, 2);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"トリガーモードの変更はできませんでした 12"});
    EXPECT_EQ(ui.Messages()[0].title, kErrorTitle);
    EXPECT_EQ(ComboGetCurSel(dlg(), C::kIdc_TriggerMode), 1);
    EXPECT_EQ(dlg().m_nTriggerMode, 1);
  });
}

// Code 0 is not treated as no error here, unlike after a failed Grab click, which stays silent for
// it.
TEST_F(SettingsTest, AFailedTriggerChangeShowsCodeZeroToo) {
  RunOpened([&] {
    world.device.failures.FailOnce("SetTriggerMode", platform::E_FAIL, 0);
    driver().SelectComboItem(C::kIdc_TriggerMode, 1);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"トリガーモードの変更はできませんでした 0"});
  });
}

TEST_F(SettingsTest, AnInvalidExposureFieldHoldsBackTheTriggerMode) {
  RunOpened(
      [&] {
        driver().SelectComboItem(C::kIdc_TriggerMode, 1);
        EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kRangeMessage});
        EXPECT_FALSE(world.log.Contains("SetTriggerMode(1)"));
        EXPECT_EQ(dlg().m_nTriggerMode, 1) << "the list is exchanged before the field";
        EXPECT_EQ(ComboGetCurSel(dlg(), C::kIdc_TriggerMode), 1);
        EXPECT_EQ(FocusedControl(dlg()), C::kIdc_Exposure);
      },
      300000);
}

TEST_F(SettingsTest, SliderSendsEveryPositionInMicroseconds) {
  RunOpened([&] {
    driver().DragSlider(C::kIdc_ExposureSlider, 37);
    EXPECT_EQ(Text(C::kIdc_Exposure), "37");
    const auto sent = world.log.Only({"SetExposureTime"});
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "SetExposureTime(37000)");
    EXPECT_EQ(world.device.exposureUs, 37000);
    for (const std::string& e : sent) {
      // stoi stops at the closing bracket: "SetExposureTime(37000)" gives 37000. A drag may send
      // positions on the way, so each is checked for whole milliseconds between the start at 5 and
      // the end at 37.
      const int us = std::stoi(e.substr(e.find('(') + 1));
      EXPECT_EQ(us % 1000, 0) << e;
      EXPECT_GE(us, 5000);
      EXPECT_LE(us, 37000);
    }
    EXPECT_EQ(dlg().m_nExposureMs, 5) << "the member follows at the next exchange";
    EXPECT_TRUE(dlg().ReadControls());
    EXPECT_EQ(dlg().m_nExposureMs, 37);
  });
}

TEST_F(SettingsTest, KeysOnTheSliderSendTheNewPosition) {
  RunOpened([&] {
    driver().PressKey(platform::kKeyRight, C::kIdc_ExposureSlider);
    EXPECT_EQ(Text(C::kIdc_Exposure), "6");
    EXPECT_EQ(world.log.Only({"SetExposureTime"}).back(), "SetExposureTime(6000)");
  });
}

// The position a scroll message carries is not always the slider's (the end of
// a drag carries 0): the handler reads the slider itself.
TEST_F(SettingsTest, ScrollMessagesSendTheSlidersOwnPosition) {
  RunOpened([&] {
    driver().DragSlider(C::kIdc_ExposureSlider, 37);
    world.log.Clear();
    for (int code : {platform::kTbEndTrack, platform::kTbThumbPosition}) {
      dlg().SendMessage(
          platform::Message{platform::Msg::kHScroll, 0, code, 0, 0, dlg().m_exposureSlider.Handle()});
    }
    EXPECT_EQ(Text(C::kIdc_Exposure), "37");
    EXPECT_EQ(world.log.Entries(),
              (std::vector<std::string>{"SetExposureTime(37000)", "SetExposureTime(37000)"}));
  });
}

TEST_F(SettingsTest, ScrollMessagesOfOtherControlsAreIgnored) {
  RunOpened([&] {
    const std::string before = Text(C::kIdc_Exposure);
    int other = 0;
    dlg().SendMessage(
        platform::Message{platform::Msg::kHScroll, 0, platform::kTbThumbPosition, 120, 0, &other});
    dlg().SendMessage(platform::Message{platform::Msg::kHScroll, 0, platform::kTbEndTrack, 0, 0, nullptr});
    EXPECT_EQ(Text(C::kIdc_Exposure), before);
    EXPECT_TRUE(world.log.empty());
  });
}

// With no camera the trigger list and the slider are disabled: neither a
// trigger mode nor an exposure can be chosen that nothing would take.
TEST_F(CaptureTest, WithoutADeviceTheSettingsCannotBeChanged) {
  world.device.triggerSourceCount = 2;
  Choose(SettingsFile());
  Choose("");  // re-selected with an empty path: the list stays, the device is closed
  Run([&] {
    driver().Click(C::kIdc_Reselect);
    ASSERT_FALSE(dlg().m_bOpened);
    world.log.Clear();
    const std::string exposure = Text(C::kIdc_Exposure);
    driver().SelectComboItem(C::kIdc_TriggerMode, 1);
    driver().DragSlider(C::kIdc_ExposureSlider, 40);
    EXPECT_TRUE(world.log.empty());
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(ComboGetCurSel(dlg(), C::kIdc_TriggerMode), 0);
    EXPECT_EQ(Text(C::kIdc_Exposure), exposure);
    EXPECT_TRUE(dlg().ReadControls());
    EXPECT_EQ(dlg().m_nTriggerMode, 0);
  });
}

TEST_F(CaptureTest, AnEmptyReselectWritesTheOlderExposureBack) {
  Choose(SettingsFile());
  Choose("");
  Run([&] {
    driver().DragSlider(C::kIdc_ExposureSlider, 60);
    driver().Click(C::kIdc_Reselect);
    // The re-selection writes the member, still 5 because the drag made no exchange, into the
    // field. The slider has no part in that and stays at 60.
    EXPECT_EQ(Text(C::kIdc_Exposure), "5");
    EXPECT_EQ(dlg().m_exposureSlider.GetPos(), 60);
  });
}

// Without a new opening the list keeps its entries, but the choice goes back to
// "ノーマル" like after every run of the opening, and the device is not told.
TEST_F(CaptureTest, AnEmptyReselectSelectsNormalInTheOldList) {
  world.device.triggerSourceCount = 2;
  Choose(SettingsFile());
  Choose("");
  Run([&] {
    driver().SelectComboItem(C::kIdc_TriggerMode, 2);
    ASSERT_EQ(dlg().m_nTriggerMode, 2);
    world.log.Clear();
    driver().Click(C::kIdc_Reselect);
    EXPECT_EQ(TriggerEntries(), (std::vector<std::string>{"ノーマル", "内部トリガ(SW)", "外部トリガ(Ext)"}));
    EXPECT_EQ(ComboGetCurSel(dlg(), C::kIdc_TriggerMode), 0);
    EXPECT_EQ(dlg().m_nTriggerMode, 0);
    // Filtered by name, because closing the device may log entries of its own.
    EXPECT_TRUE(world.log.Only({"SetTriggerMode"}).empty());
  });
}

}  // namespace
}  // namespace captest
