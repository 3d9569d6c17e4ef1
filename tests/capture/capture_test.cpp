// Single grabs, free run and the capture time: the call order, the two
// capture messages, the buffer of the WOI mode, and free run's validation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture_fixture.h"
#include "platform/messages.h"
#include "platform/ui.h"
#include "support/test_names.h"

namespace captest {
namespace {

using C = CCaptureDlg;

// Covers Grab clicks, free-run ticks and the time field by sending clicks and timers to the dialog
// and reading the order of calls in the fake world's log. Both ways of capturing start the
// stopwatch, grab, read the time and then show the image, but they part on failure: a click still
// shows the buffer, while a tick stops free run before its message. RunOpened prepares the camera
// and runs a body once it is open with an empty log. Hooks on the scripted ui let a test act in
// the middle of a wait or a message.
class CaptureOpened : public CaptureTest {
 protected:
  // Opens the fake camera; `exposureUs` is what it reports at opening.
  void RunOpened(const std::function<void()>& body, int exposureUs = 5000,
                 const std::string& woiLine = "WoiUsable=TRUE") {
    // Read by the dialog at opening, so it has to be set first. 300000 gives 300 ms in the field
    // and 999 gives 0; both lie outside the accepted 1 to 250.
    world.device.exposureUs = exposureUs;
    RunWhenOpened(woiLine, body);
  }
  // Sets both buttons, so that exactly one is checked. The dialog's member does not change until
  // its next exchange.
  void SetChunkMode(bool chunk) {
    dlg().CheckButton(C::kIdc_WoiNormal, !chunk);
    dlg().CheckButton(C::kIdc_WoiChunk, chunk);
  }
};

TEST_F(CaptureOpened, GrabTimesOnlyTheCapture) {
  world.stopWatch.elapsedMs = 12.3456;
  RunOpened([&] {
    driver().Click(C::kIdc_Grab);
    EXPECT_EQ(world.log.Entries(),
              (std::vector<std::string>{"Start()", "Grab(normal)", "GetElapsed()", "ShowImage(normal)"}));
    EXPECT_EQ(Text(C::kIdc_Time), "12.35ms");
    EXPECT_FALSE(Enabled(C::kIdc_Time));
    EXPECT_TRUE(ui.Messages().empty());
  });
}

// The camera calls that may wait long (a trigger, a time-out, a network
// camera's opening) run as busy waits, in the order they always had; what the
// user does meanwhile (a click, the close box) and free-run ticks do nothing.
TEST_F(CaptureOpened, CameraCallsThatMayWaitKeepTheWindowAndTakeNoInput) {
  ui.LogTo(&world.log);
  RunOpened([&] {
    int grabsDuringWait = 0;
    // Runs between BeginBusy and EndBusy, while the camera call is still in progress. It tries a
    // grab, free run, a tick and the close box; a grab that got through would raise the count
    // taken before them.
    ui.onBusy = [&](platform::Dialog* owner) {
      EXPECT_EQ(owner, &dlg());
      const int before = world.log.Count("Grab(normal)");
      driver().Click(C::kIdc_Grab);
      driver().Click(C::kIdc_Freerun);
      driver().FireTimer(C::kFreeRunTimer);
      driver().Close();
      grabsDuringWait += world.log.Count("Grab(normal)") - before;
    };
    driver().Click(C::kIdc_Grab);
    EXPECT_EQ(world.log.Entries(),
              (std::vector<std::string>{"Start()", "BeginBusy()", "Grab(normal)", "EndBusy()", "GetElapsed()",
                                        "ShowImage(normal)"}));
    // The hook is removed while free run is started, then a second one is set that clicks the same
    // button, now Stop, in the middle of a tick's grab.
    ui.onBusy = nullptr;
    driver().Click(C::kIdc_Freerun);
    world.log.Clear();
    ui.onBusy = [&](platform::Dialog*) {
      const int before = world.log.Count("Grab(normal)");
      driver().FireTimer(C::kFreeRunTimer);
      driver().Click(C::kIdc_Freerun);
      grabsDuringWait += world.log.Count("Grab(normal)") - before;
    };
    ASSERT_TRUE(driver().FireTimer(C::kFreeRunTimer));
    EXPECT_EQ(Names(world.log.Of({"device", "ui"})),
              (std::vector<std::string>{"BeginBusy", "Grab", "EndBusy"}));
    EXPECT_EQ(grabsDuringWait, 0);
    EXPECT_EQ(dlg().m_bFreeRun, 1) << "the click on Stop during the wait was handled";
    EXPECT_FALSE(dlg().IsEnded()) << "the close box during the wait was handled";
    EXPECT_TRUE(ui.Messages().empty());
  });
}

TEST_F(CaptureTest, AnOpeningWaitsForTheCameraWithTheWindowKeptAlive) {
  ui.LogTo(&world.log);
  Choose(SettingsFile());
  Run([&] {
    const std::vector<std::string> calls = Names(world.log.Of({"device", "ui"}));
    // Gives the index of the first such call at or after `from`, or calls.size() if there is none,
    // which the ASSERT_LT checks catch before the slices are built.
    auto at = [&](const char* name, std::size_t from) {
      return std::find(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), name) - calls.begin();
    };
    const auto open = static_cast<std::size_t>(at("Open", 0));
    ASSERT_LT(open, calls.size());
    // The slice runs from one before the call to one after it: with Open at 5 it takes entries 4,
    // 5 and 6, so nothing can stand between the busy wait and the call.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(open) - 1,
                                       calls.begin() + static_cast<std::ptrdiff_t>(open) + 2),
              (std::vector<std::string>{"BeginBusy", "Open", "EndBusy"}));
    // Searched from Open onwards: the opening takes a first image, again inside a busy wait of its
    // own.
    const auto grab = static_cast<std::size_t>(at("Grab", open));
    ASSERT_LT(grab, calls.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(grab) - 1,
                                       calls.begin() + static_cast<std::ptrdiff_t>(grab) + 2),
              (std::vector<std::string>{"BeginBusy", "Grab", "EndBusy"}));
  });
}

struct TimeCase {
  double ms;
  const char* text;
  friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.ms << " ms"; }
};

// CaptureOpened already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class TimeText : public CaptureOpened, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeText, HasTwoDecimalsAndTheUnit) {
  world.stopWatch.elapsedMs = GetParam().ms;
  RunOpened([&] {
    driver().Click(C::kIdc_Grab);
    EXPECT_EQ(Text(C::kIdc_Time), GetParam().text);
  });
}

// 12.3456 rounds up to 12.35 and 3.14159 down to 3.14; 0.004 shows as zero, and 250.0 is padded to
// two decimals.
INSTANTIATE_TEST_SUITE_P(, TimeText,
                         ::testing::Values(TimeCase{12.3456, "12.35ms"}, TimeCase{0.004, "0.00ms"},
                                           TimeCase{3.14159, "3.14ms"}, TimeCase{250.0, "250.00ms"}),
                         testsupport::PrintedName());

// An empty message list means that the failure must be silent. The two lists are separate because
// a click says nothing about code 0 while a tick reports it.
struct FailureCase {
  int code;
  std::vector<std::string> grabMessages;  // a failed Grab click
  std::vector<std::string> tickMessages;  // a failed free-run tick
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << "Code " << c.code; }
};

class CaptureFailure : public CaptureOpened, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CaptureFailure, GrabStillShowsTheBufferAndTheTime) {
  world.stopWatch.elapsedMs = 4.5;
  RunOpened([&] {
    // Armed after the opening, whose own grab would otherwise take the single failure.
    world.device.failures.FailOnce("Grab", platform::E_FAIL, GetParam().code);
    driver().Click(C::kIdc_Grab);
    // The time is read before anything can wait for the user.
    std::vector<std::string> calls = {"Start()", "Grab(normal)", "GetElapsed()", "GetErrorCode(device)",
                                      "ShowImage(normal)"};
    // Only a message asks the device for its reason.
    if (!GetParam().grabMessages.empty()) calls.insert(calls.begin() + 4, "GetErrorText(device)");
    // Code 0 expects five entries. Code 7 has GetErrorText inserted at index 4, after GetErrorCode
    // and before ShowImage, making six.
    EXPECT_EQ(world.log.Entries(), calls);
    EXPECT_EQ(ui.MessageTexts(), GetParam().grabMessages);
    EXPECT_EQ(Text(C::kIdc_Time), "4.50ms");
    EXPECT_TRUE(dlg().m_bOpened) << "capture errors leave the device opened";
  });
}

TEST_P(CaptureFailure, TickStopsFreeRunBeforeItsMessage) {
  RunOpened([&] {
    driver().Click(C::kIdc_Freerun);
    // Both start with values the checks reject, so the test fails if no message is shown.
    bool timerDuringMessage = true;
    int freeRunDuringMessage = -1;
    ui.onMessage = [&](const testsupport::ShownMessage&) {
      timerDuringMessage = dlg().HasTimer(C::kFreeRunTimer);
      freeRunDuringMessage = dlg().m_bFreeRun;
    };
    world.device.failures.FailOnce("Grab", platform::E_FAIL, GetParam().code);
    ASSERT_TRUE(driver().FireTimer(C::kFreeRunTimer));
    EXPECT_EQ(ui.MessageTexts(), GetParam().tickMessages);
    for (const auto& m : ui.Messages()) {
      EXPECT_EQ(m.title, kErrorTitle);
      EXPECT_EQ(m.style, platform::kMbOk | platform::kMbIconWarning);
    }
    EXPECT_FALSE(timerDuringMessage);
    EXPECT_EQ(freeRunDuringMessage, 0);
    EXPECT_EQ(dlg().m_bFreeRun, 0);
    EXPECT_EQ(Text(C::kIdc_Freerun), "Freerun");
    EXPECT_TRUE(Enabled(C::kIdc_Grab));
    EXPECT_FALSE(world.log.Contains("ShowImage(normal)"));
    EXPECT_TRUE(dlg().m_bOpened);
  });
}

// The texts for code 7 are not the same: a click ends in "( 7,)" after a space, a tick in "( 7 )"
// without one, so they are compared whole.
INSTANTIATE_TEST_SUITE_P(, CaptureFailure,
                         ::testing::Values(FailureCase{0, {}, {"取込エラー発生( 0 )"}},
                                           FailureCase{7, {"取込エラー発生 ( 7,)"}, {"取込エラー発生( 7 )"}}),
                         [](const auto& row) { return "Code" + std::to_string(row.param.code); });

TEST_F(CaptureOpened, AFailedShowImageEndsFreeRunLikeAFailedGrab) {
  RunOpened([&] {
    driver().Click(C::kIdc_Freerun);
    world.view.failures.FailOnce("ShowImage");
    // The view fails here, yet the number in the message is the device's own error code, which is
    // set to 0 to make the text predictable.
    world.device.errorCode = 0;
    driver().FireTimer(C::kFreeRunTimer);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"取込エラー発生( 0 )"});
    EXPECT_EQ(dlg().m_bFreeRun, 0);
  });
}

TEST_F(CaptureOpened, FreeRunCapturesOnEveryTickAndStops) {
  world.stopWatch.elapsedMs = 20.0;
  RunOpened([&] {
    driver().Click(C::kIdc_Freerun);
    EXPECT_EQ(dlg().m_bFreeRun, 1);
    EXPECT_EQ(driver().TimerPeriod(C::kFreeRunTimer), 50);
    EXPECT_EQ(Text(C::kIdc_Freerun), "Stop");
    EXPECT_FALSE(Enabled(C::kIdc_Grab));
    world.log.Clear();
    driver().FireTimer(C::kFreeRunTimer);
    // The time covers the capture alone, not the display.
    EXPECT_EQ(world.log.Entries(),
              (std::vector<std::string>{"Start()", "Grab(normal)", "GetElapsed()", "ShowImage(normal)"}));
    for (int i = 0; i < 2; ++i) driver().FireTimer(C::kFreeRunTimer);
    EXPECT_EQ(world.log.Count("Grab(normal)"), 3);
    EXPECT_EQ(world.log.Count("ShowImage(normal)"), 3);
    EXPECT_EQ(Text(C::kIdc_Time), "20.00ms");

    driver().Click(C::kIdc_Freerun);
    EXPECT_EQ(dlg().m_bFreeRun, 0);
    EXPECT_FALSE(dlg().HasTimer(C::kFreeRunTimer));
    EXPECT_EQ(Text(C::kIdc_Freerun), "Freerun");
    EXPECT_TRUE(Enabled(C::kIdc_Grab));
    EXPECT_TRUE(ui.Messages().empty());
  });
}

TEST_F(CaptureOpened, OtherTimersOnlyExchangeTheControls) {
  RunOpened([&] {
    dlg().CheckButton(C::kIdc_AScope, true);
    for (std::uintptr_t id : {0u, 2u, 77u}) {
      dlg().SendMessage(platform::Message{platform::Msg::kTimer, 0, 0, static_cast<std::intptr_t>(id)});
    }
    EXPECT_EQ(dlg().m_bAScope, 1) << "the data exchange ran";
    EXPECT_TRUE(world.log.empty());
    EXPECT_TRUE(ui.Messages().empty());
  });
}

TEST_F(CaptureOpened, TheWoiModeChoosesTheBufferAtTheNextExchange) {
  RunOpened([&] {
    driver().Click(C::kIdc_Freerun);
    SetChunkMode(true);
    driver().FireTimer(C::kFreeRunTimer);
    SetChunkMode(false);
    driver().FireTimer(C::kFreeRunTimer);
    // This click stops free run while the normal buffer is chosen; the chunk mode set afterwards
    // is first read by the Grab click.
    driver().Click(C::kIdc_Freerun);
    SetChunkMode(true);
    driver().Click(C::kIdc_Grab);
    EXPECT_EQ(world.log.Only({"Grab", "ShowImage"}),
              (std::vector<std::string>{"Grab(chunk)", "ShowImage(chunk)", "Grab(normal)",
                                        "ShowImage(normal)", "Grab(chunk)", "ShowImage(chunk)"}));
    EXPECT_EQ(dlg().m_nWoiMode, 1);
  });
}

TEST_F(CaptureTest, FreeRunWithoutADeviceCapturesNothing) {
  Choose("");
  Run([&] {
    // Buttons a failed re-selection left enabled.
    dlg().EnableControl(C::kIdc_Freerun, true);
    world.log.Clear();
    const std::string timeBefore = Text(C::kIdc_Time);
    // The button toggles free run even with no device; the ticks then make no call and leave the
    // time as it was.
    driver().Click(C::kIdc_Freerun);
    EXPECT_EQ(Text(C::kIdc_Freerun), "Stop");
    EXPECT_FALSE(Enabled(C::kIdc_Grab));
    driver().FireTimer(C::kFreeRunTimer);
    driver().FireTimer(C::kFreeRunTimer);
    EXPECT_TRUE(world.log.empty());
    EXPECT_EQ(Text(C::kIdc_Time), timeBefore);
    driver().Click(C::kIdc_Freerun);
    EXPECT_EQ(dlg().m_bFreeRun, 0);
    EXPECT_EQ(Text(C::kIdc_Freerun), "Freerun");
  });
}

TEST_F(CaptureTest, GrabWithoutADeviceReportsTheFailure) {
  world.device.failures.FailAlways("Open", platform::E_FAIL, 4);
  Choose(SettingsFile());
  Run([&] {
    dlg().EnableControl(C::kIdc_Grab, true);
    // The failed opening has shown its own message, which must not mix with the one from Grab.
    ui.ClearMessages();
    // Cleared before the Grab failure is armed, or that one would be dropped as well.
    world.device.failures.ClearAll();
    world.device.failures.FailOnce("Grab", platform::E_FAIL, 9);
    driver().Click(C::kIdc_Grab);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"取込エラー発生 ( 9,)"});
    EXPECT_TRUE(world.log.Contains("ShowImage(normal)"));
  });
}

// The exposure field can hold a value that the data exchange rejects (the
// device reported 300 ms at opening). Free run then shows one message, never a
// second one while it is open, and stops once the user has closed it.
TEST_F(CaptureOpened, AnInvalidExposureStopsFreeRunAfterOneMessage) {
  RunOpened(
      [&] {
        driver().Click(C::kIdc_Freerun);
        // Ticks must reach the dialog while the message is up, or a single message would prove
        // nothing. FireTimer returning true five times also shows that the timer runs on until the
        // user closes this message, unlike after a failed grab, where it is gone before the
        // message appears.
        int ticksDelivered = 0;
        ui.onMessage = [&](const testsupport::ShownMessage&) {
          // The message's own loop goes on delivering the timer.
          for (int i = 0; i < 5; ++i) ticksDelivered += driver().FireTimer(C::kFreeRunTimer) ? 1 : 0;
        };
        driver().FireTimer(C::kFreeRunTimer);
        ui.onMessage = nullptr;
        EXPECT_EQ(ticksDelivered, 5);
        EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kRangeMessage});
        EXPECT_FALSE(world.log.Contains("Grab(normal)")) << "nothing is captured behind the message";
        EXPECT_EQ(dlg().m_bFreeRun, 0);
        EXPECT_FALSE(dlg().HasTimer(C::kFreeRunTimer));
        EXPECT_EQ(Text(C::kIdc_Freerun), "Freerun");
        EXPECT_TRUE(Enabled(C::kIdc_Grab));

        // Moving the slider makes the field valid; free run then works.
        ui.ClearMessages();
        driver().DragSlider(C::kIdc_ExposureSlider, 100);
        driver().Click(C::kIdc_Freerun);
        driver().FireTimer(C::kFreeRunTimer);
        driver().FireTimer(C::kFreeRunTimer);
        EXPECT_TRUE(ui.Messages().empty());
        EXPECT_EQ(world.log.Count("Grab(normal)"), 2);
        EXPECT_EQ(dlg().m_nExposureMs, 100);
      },
      300000);
}

TEST_F(CaptureOpened, AValidationMessageOfAnotherHandlerKeepsTicksQuiet) {
  RunOpened(
      [&] {
        driver().Click(C::kIdc_Freerun);
        // Here the message belongs to the trigger list's handler, not to a tick. A tick that ran
        // its own exchange would fail on the same field and show a second message.
        ui.onMessage = [&](const testsupport::ShownMessage&) { driver().FireTimer(C::kFreeRunTimer); };
        driver().SelectComboItem(C::kIdc_TriggerMode, 1);  // its exchange fails
        ui.onMessage = nullptr;
        EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kRangeMessage});
        EXPECT_FALSE(world.log.Contains("Grab(normal)"));
      },
      300000);
}

TEST_F(CaptureOpened, GrabGoesOnAfterItsValidationMessage) {
  RunOpened(
      [&] {
        // 999 us leaves 0 in the field, so the exchange fails, yet the grab follows once the
        // message is closed; a free-run tick gives up at this point.
        driver().Click(C::kIdc_Grab);
        EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kRangeMessage});
        EXPECT_TRUE(world.log.Contains("Grab(normal)"));
        EXPECT_TRUE(world.log.Contains("ShowImage(normal)"));
      },
      999);
}

}  // namespace
}  // namespace captest
