// The WOI windows with the real components: the simulated camera on an
// instant clock and the real image view, driven with the mouse.
#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>

#include <array>
#include <memory>
#include <string>

#include "capture/capture_dlg.h"
#include "components/class_ids.h"
#include "imaging/image_view_widget.h"
#include "imaging/instant_clock.h"
#include "imaging/register.h"
#include "platform/creation.h"
#include "support/harness.h"

namespace woitest {
namespace {

using C = CCaptureDlg;
using Edges = std::array<double, 4>;

Edges CameraWindow(C& dlg, int n) {
  auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
  dlg.m_device->GetWoiWindow(n, rect.get());
  return {rect->GetXs(), rect->GetYs(), rect->GetXe(), rect->GetYe()};
}

std::array<std::string, 4> ListEdges(C& dlg, int n) {
  return {dlg.m_woiList.GetItemText(n, 1), dlg.m_woiList.GetItemText(n, 2), dlg.m_woiList.GetItemText(n, 3),
          dlg.m_woiList.GetItemText(n, 4)};
}

class WoiEndToEnd : public ::testing::Test {
 protected:
  WoiEndToEnd() { imaging::RegisterImagingComponents(); }  // over the harness's fakes, restored with them

  imaging::ScopedDefaultClock clock_{std::make_shared<imaging::InstantClock>()};
  testsupport::Harness h;
};

TEST_F(WoiEndToEnd, DragAWindowWriteItAndReadOutTheEnabledWindows) {
  h.AgreeToTerms();
  h.AnswerVideoFile(testsupport::SampleFile("ZC9_Standard.ini"));
  h.Start([&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    auto* view = dynamic_cast<imaging::ImageViewWidget*>(user.Widget(C::kIdc_View));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(dlg.m_woiList.GetItemCount(), 16);
    EXPECT_EQ(view->GraphicCount(), 32u);
    EXPECT_EQ(ListEdges(dlg, 0), (std::array<std::string, 4>{"64", "64", "639", "191"}));
    EXPECT_EQ(dlg.m_woiList.GetItemText(0, 5), "Enable");
    EXPECT_EQ(dlg.m_woiList.GetItemText(5, 5), "Disable");

    user.Click(C::kIdc_WoiEdit);
    ASSERT_TRUE(view->EditMode());

    // Window 0 (64,64)-(639,191) is moved by 40 to the right and 10 down.
    const QPoint from = view->ImageToWidget(300, 120);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    for (QPoint by : {QPoint(10, 2), QPoint(25, 6), QPoint(40, 10)}) QTest::mouseMove(view->viewport(), from + by);
    EXPECT_EQ(ListEdges(dlg, 0), (std::array<std::string, 4>{"104", "74", "679", "201"})) << "while dragging";
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 10));
    EXPECT_EQ(ListEdges(dlg, 0), (std::array<std::string, 4>{"96", "74", "671", "201"})) << "snapped";
    EXPECT_EQ(CameraWindow(dlg, 0), (Edges{64, 64, 639, 191})) << "written only when edit mode ends";

    // Window 5 switched on from its row.
    user.ClickListCheckBox(C::kIdc_WoiList, 5);
    EXPECT_EQ(dlg.m_woiList.GetItemText(5, 5), "Enable");
    EXPECT_EQ(view->SelectedId(), dlg.m_graphicIds[5]);

    user.Click(C::kIdc_WoiEdit);
    EXPECT_FALSE(view->EditMode());
    EXPECT_EQ(CameraWindow(dlg, 0), (Edges{96, 74, 671, 201}));
    EXPECT_EQ(dlg.m_device->GetWoiWindowEnable(5), 1);

    // CHUNK read-out: windows 0, 1, 3, 4 and 5 stacked, as wide as the widest.
    user.Click(C::kIdc_WoiNormal);
    user.Click(C::kIdc_WoiChunk);
    user.Click(C::kIdc_Grab);
    EXPECT_EQ(dlg.m_nWoiMode, 1);
    EXPECT_EQ(dlg.m_bufChunk->GetWidth(), 1024);
    EXPECT_EQ(dlg.m_bufChunk->GetHeight(), 128 + 128 + 192 + 96 + 64);
    EXPECT_EQ(view->ImageHeight(), 608);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();
  });
  ASSERT_TRUE(h.BodyRan());
}

}  // namespace
}  // namespace woitest
