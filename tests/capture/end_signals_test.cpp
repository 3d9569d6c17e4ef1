// The signals that ask the program to end close it as its close box does:
// the dialog ends, and the camera is let go as its window goes.
#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <string>

#include "base/frame_counts.h"
#include "capture/capture_dlg.h"
#include "capture_fixture.h"

namespace captest {
namespace {

using C = CCaptureDlg;

TEST_F(CaptureTest, EachEndSignalClosesTheDialogAsItsCloseBoxDoes) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    world.log.Clear();
    RunWhenOpened("WoiUsable=FALSE", [&] {
      driver().Click(C::kIdc_Freerun);
      ASSERT_EQ(dlg().m_bFreeRun, 1);
      ASSERT_EQ(::raise(signal), 0);
      // Ended by the signal, not by the test's closing after the body.
      EXPECT_TRUE(QTest::qWaitFor([&] { return dlg().IsEnded(); }, 5000)) << "signal " << signal;
      EXPECT_FALSE(world.log.Contains("Close()")) << "let go as the window goes, not before";
    });
    EXPECT_TRUE(world.log.Contains("Close()")) << "signal " << signal << ": the camera is let go";
    EXPECT_TRUE(ui.Messages().empty()) << signal;
  }
}

TEST_F(CaptureTest, ReportSignalPrintsTheFrameCountsAndLeavesTheProgramRunning) {
  using platform::FrameCount;
  RunWhenOpened("WoiUsable=FALSE", [&] {
    const auto ticks = platform::FrameCountOf(FrameCount::kTick);
    driver().Click(C::kIdc_Freerun);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return platform::FrameCountOf(FrameCount::kTick) >= ticks + 2; }, 5000));
    testing::internal::CaptureStderr();
    ASSERT_EQ(::raise(SIGUSR1), 0);
    QTest::qWait(200);  // the event loop reads the signal
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(printed.find("VideoZC9WOI: frames: ticks "), std::string::npos) << printed;
    EXPECT_NE(printed.find(" grabs "), std::string::npos) << printed;
    EXPECT_NE(printed.find(" shown "), std::string::npos) << printed;
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_FALSE(dlg().IsEnded());
    EXPECT_EQ(dlg().m_bFreeRun, 1) << "free run goes on";
    EXPECT_GE(platform::FrameCountOf(FrameCount::kGrab), platform::FrameCountOf(FrameCount::kTick));
  });
}

}  // namespace
}  // namespace captest
