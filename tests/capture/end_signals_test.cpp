// The signals that ask the program to end close it as its close box does:
// the dialog ends, and the camera is let go as its window goes.
#include <gtest/gtest.h>

#include <QTest>
#include <csignal>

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

}  // namespace
}  // namespace captest
