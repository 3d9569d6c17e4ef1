// The WOI windows with the real components: the simulated camera on an
// instant clock and the real image view, driven with the mouse.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPoint>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/creation.h"
#include "capture/capture_dlg.h"
#include "capture/capture_fixture.h"
#include "components/class_ids.h"
#include "register.h"
#include "simulated/video_device.h"
#include "support/device_probe.h"
#include "support/harness.h"
#include "support/view_probe.h"
#include "values/instant_clock.h"
#include "view/image_view_widget.h"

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
  return {GetItemText(dlg.m_woiList, n, 1), GetItemText(dlg.m_woiList, n, 2),
          GetItemText(dlg.m_woiList, n, 3), GetItemText(dlg.m_woiList, n, 4)};
}

class WoiEndToEnd : public ::testing::Test {
 protected:
  WoiEndToEnd() { imaging::RegisterImagingComponents(); }  // over the harness's fakes, restored with them

  // Starts the program with the standard sample opened; body runs while the
  // capture dialog is up.
  void StartStandard(const testsupport::Harness::Body& body) {
    h.AgreeToTerms();
    h.AnswerVideoFile(testsupport::SampleFile("ZC9_Standard.ini"));
    h.Start([&](C& dlg, platform::DialogDriver& user) {
      ASSERT_TRUE(dlg.m_bOpened);
      body(dlg, user);
    });
    ASSERT_TRUE(h.BodyRan());
  }

  static imaging::ImageViewWidget* View(platform::DialogDriver& user) {
    return dynamic_cast<imaging::ImageViewWidget*>(user.Widget(C::kIdc_View));
  }
  static imaging::VideoDevice* Camera(C& dlg) {
    return dynamic_cast<imaging::VideoDevice*>(dlg.m_device.get());
  }
  // Drags with the mouse from one image point to another, in whole widget pixels.
  static void MouseDrag(imaging::ImageViewWidget* view, QPoint from, QPoint to) {
    QWidget* area = view->viewport();
    from -= area->pos();
    to -= area->pos();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(area, (from + to) / 2);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
  }
  // Sets or clears row n's check box, whatever it shows now.
  static void SetRowCheck(C& dlg, platform::DialogDriver& user, int n, bool on) {
    if (dlg.m_woiList.GetCheck(n) != on) user.ClickListCheckBox(C::kIdc_WoiList, n);
  }
  // Switches window n off from its row (a row starts cleared, whatever the camera has).
  static void SwitchOff(C& dlg, platform::DialogDriver& user, int n) {
    SetRowCheck(dlg, user, n, true);
    SetRowCheck(dlg, user, n, false);
  }

  imaging::ScopedDefaultClock clock_{std::make_shared<imaging::InstantClock>()};
  testsupport::Harness h;
};

TEST_F(WoiEndToEnd, DragAWindowWriteItAndReadOutTheEnabledWindows) {
  StartStandard([&](C& dlg, platform::DialogDriver& user) {
    auto* view = dynamic_cast<imaging::ImageViewWidget*>(user.Widget(C::kIdc_View));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(GetItemCount(dlg.m_woiList), 16);
    EXPECT_EQ(Probe(*view).GraphicCount(), 32u);
    EXPECT_EQ(ListEdges(dlg, 0), (std::array<std::string, 4>{"64", "64", "639", "191"}));
    EXPECT_EQ(GetItemText(dlg.m_woiList, 0, 5), "Enable");
    EXPECT_EQ(GetItemText(dlg.m_woiList, 5, 5), "Disable");

    user.Click(C::kIdc_WoiEdit);
    ASSERT_TRUE(Probe(*view).EditMode());

    // Window 0 (64,64)-(639,191) is moved by 40 to the right and 10 down.
    const QPoint from = Probe(*view).ImageToWidget(300, 120);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    for (QPoint by : {QPoint(10, 2), QPoint(25, 6), QPoint(40, 10)})
      QTest::mouseMove(view->viewport(), from + by);
    EXPECT_EQ(ListEdges(dlg, 0), (std::array<std::string, 4>{"104", "74", "679", "201"})) << "while dragging";
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 10));
    EXPECT_EQ(ListEdges(dlg, 0), (std::array<std::string, 4>{"96", "74", "671", "201"})) << "snapped";
    EXPECT_EQ(CameraWindow(dlg, 0), (Edges{64, 64, 639, 191})) << "written only when edit mode ends";

    // Window 5 switched on from its row.
    user.ClickListCheckBox(C::kIdc_WoiList, 5);
    EXPECT_EQ(GetItemText(dlg.m_woiList, 5, 5), "Enable");
    EXPECT_EQ(Probe(*view).SelectedId(), dlg.m_graphicIds[5]);

    user.Click(C::kIdc_WoiEdit);
    EXPECT_FALSE(Probe(*view).EditMode());
    EXPECT_EQ(CameraWindow(dlg, 0), (Edges{96, 74, 671, 201}));
    EXPECT_EQ(dlg.m_device->GetWoiWindowEnable(5), 1);

    // CHUNK read-out: windows 0, 1, 3, 4 and 5 stacked, as wide as the widest.
    user.Click(C::kIdc_WoiNormal);
    user.Click(C::kIdc_WoiChunk);
    user.Click(C::kIdc_Grab);
    EXPECT_EQ(dlg.m_nWoiMode, 1);
    EXPECT_EQ(dlg.m_bufChunk->GetWidth(), 1024);
    EXPECT_EQ(dlg.m_bufChunk->GetHeight(), 128 + 128 + 192 + 96 + 64);
    EXPECT_EQ(Probe(*view).ImageHeight(), 608);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();
  });
}

// The sample's windows 0, 1, 3 and 4 are on: 576, 512, 640 and 1024 wide,
// 128 + 128 + 192 + 96 rows stacked.
constexpr int kChunkWidth = 1024;
constexpr int kChunkHeight = 128 + 128 + 192 + 96;

TEST_F(WoiEndToEnd, ReopeningKeepsChunkReadOutAndAFileWithoutWoiRemovesTheWindows) {
  const std::string standard = testsupport::SampleFile("ZC9_Standard.ini");
  captest::TempDir files;
  h.AgreeToTerms();
  h.AnswerVideoFile(standard);
  h.Start([&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    imaging::ImageViewWidget* view = View(user);
    user.Click(C::kIdc_WoiChunk);
    user.Click(C::kIdc_Grab);
    ASSERT_EQ(Probe(*view).ImageHeight(), kChunkHeight);
    EXPECT_FALSE(view->LayerVisible(1)) << "the windows' places mean nothing on the stacked image";

    h.AnswerVideoFile(standard);
    user.Click(C::kIdc_Reselect);
    EXPECT_TRUE(dlg.IsButtonChecked(C::kIdc_WoiChunk));
    EXPECT_FALSE(dlg.IsButtonChecked(C::kIdc_WoiNormal));
    EXPECT_EQ(dlg.m_nWoiMode, 1);
    EXPECT_EQ(Probe(*Camera(dlg)).WoiMode(), 1);
    EXPECT_EQ(Probe(*view).ImageWidth(), kChunkWidth) << "a CHUNK image is shown after the opening";
    EXPECT_EQ(Probe(*view).ImageHeight(), kChunkHeight);
    EXPECT_FALSE(view->LayerVisible(1));

    // What is saved is the image the mode shows, the one just captured.
    const std::uint64_t frame = Probe(*Camera(dlg)).LastFrame();
    user.Click(C::kIdc_Grab);
    EXPECT_GT(Probe(*Camera(dlg)).LastFrame(), frame);
    h.ui.QueueSaveFile(files.Path("chunk.bmp"));
    user.Click(C::kIdc_SaveImage);
    const QImage saved(QString::fromStdString(files.Path("chunk.bmp")));
    EXPECT_EQ(saved.width(), kChunkWidth);
    EXPECT_EQ(saved.height(), kChunkHeight);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();

    // A file without WOI: normal read-out, no windows of the earlier file.
    h.AnswerVideoFile(testsupport::SampleFile("ZC9_NoWoi.ini"));
    user.Click(C::kIdc_Reselect);
    EXPECT_TRUE(dlg.IsButtonChecked(C::kIdc_WoiNormal));
    EXPECT_FALSE(dlg.IsButtonChecked(C::kIdc_WoiChunk));
    EXPECT_EQ(dlg.m_nWoiMode, 0);
    EXPECT_EQ(Probe(*view).GraphicCount(), 0u);
    EXPECT_EQ(GetItemCount(dlg.m_woiList), 0);
    EXPECT_TRUE(view->LayerVisible(1));
    user.Click(C::kIdc_Grab);
    EXPECT_EQ(Probe(*view).ImageWidth(), Probe(*Camera(dlg)).Settings().width);
    EXPECT_EQ(Probe(*view).ImageHeight(), Probe(*Camera(dlg)).Settings().height);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();
  });
  ASSERT_TRUE(h.BodyRan());
}

TEST_F(WoiEndToEnd, WindowsSwitchedDuringChunkFreeRunAndNoWindowLeft) {
  StartStandard([&](C& dlg, platform::DialogDriver& user) {
    imaging::ImageViewWidget* view = View(user);
    user.Click(C::kIdc_WoiChunk);
    user.Click(C::kIdc_Freerun);
    ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
    ASSERT_EQ(Probe(*view).ImageHeight(), kChunkHeight);

    // In edit mode free run shows the whole sensor with the windows on it.
    user.Click(C::kIdc_WoiEdit);
    ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
    EXPECT_EQ(Probe(*view).ImageHeight(), 1088);
    EXPECT_TRUE(view->LayerVisible(1));
    SetRowCheck(dlg, user, 5, true);  // window 5: 64 more rows
    ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
    EXPECT_EQ(dlg.m_bFreeRun, 1);
    EXPECT_FALSE(user.dialog().IsControlEnabled(C::kIdc_Grab));
    EXPECT_FALSE(user.dialog().IsControlEnabled(C::kIdc_Freerun));

    user.Click(C::kIdc_WoiEdit);
    ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
    EXPECT_EQ(Probe(*view).ImageHeight(), kChunkHeight + 64);
    EXPECT_FALSE(view->LayerVisible(1));
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();

    // Every window off: leaving edit mode, and a click on CHUNK, keep normal
    // read-out and say what is missing.
    user.Click(C::kIdc_WoiEdit);
    for (int n : {0, 1, 3, 4, 5}) SwitchOff(dlg, user, n);
    ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
    user.Click(C::kIdc_WoiEdit);
    user.Click(C::kIdc_WoiChunk);
    ASSERT_EQ(h.ui.Messages().size(), 2u);
    for (const std::string& text : h.ui.MessageTexts()) {
      EXPECT_EQ(
          text,
          "有効なWOIウィンドウがありません。WOIウィンドウ設定で、1つ以上のウィンドウを有効にしてください。");
    }
    EXPECT_TRUE(dlg.IsButtonChecked(C::kIdc_WoiNormal));
    EXPECT_FALSE(dlg.IsButtonChecked(C::kIdc_WoiChunk)) << "the refused CHUNK button is not left checked";
    EXPECT_EQ(Probe(*Camera(dlg)).WoiMode(), 0);
    EXPECT_EQ(GetControlText(dlg, C::kIdc_Busy), "");
    ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
    EXPECT_EQ(dlg.m_bFreeRun, 1);
    EXPECT_EQ(Probe(*view).ImageHeight(), 1088);
    EXPECT_TRUE(view->LayerVisible(1));
    EXPECT_EQ(h.ui.Messages().size(), 2u);
  });
}

TEST_F(WoiEndToEnd, MovedWindowsKeepTheirSizeAndARefusedOneGoesBack) {
  StartStandard([&](C& dlg, platform::DialogDriver& user) {
    imaging::ImageViewWidget* view = View(user);
    user.Click(C::kIdc_WoiEdit);

    // Window 0, 576 x 128 at (64, 64), moved by 16 columns and 3 rows.
    MouseDrag(view, Probe(*view).ImageToWidget(300, 120), Probe(*view).ImageToWidget(316, 123));
    EXPECT_EQ(ListEdges(dlg, 0), (std::array<std::string, 4>{"96", "68", "671", "195"}));

    // Window 3's top edge dragged onto its bottom row: no height left, which
    // the camera refuses.
    MouseDrag(view, Probe(*view).ImageToWidget(1000, 448), Probe(*view).ImageToWidget(1000, 639));
    EXPECT_EQ(ListEdges(dlg, 3), (std::array<std::string, 4>{"704", "640", "1343", "639"}));
    user.Click(C::kIdc_WoiEdit);
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    const std::string text = h.ui.MessageTexts().front();
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "SetWoiWindow Error : " + std::to_string(imaging::kDeviceWindowEmpty) + "  WndNo = 3");
    EXPECT_NE(text.find('\n'), std::string::npos) << "the camera's reason on a second line";
    EXPECT_EQ(CameraWindow(dlg, 0), (Edges{96, 68, 671, 195}));
    EXPECT_EQ(CameraWindow(dlg, 3), (Edges{704, 448, 1343, 639}));
    EXPECT_EQ(ListEdges(dlg, 3), (std::array<std::string, 4>{"704", "448", "1343", "639"}));
    auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
    dlg.m_view->GetGraphicRect(dlg.m_graphicIds[3], rect.get());
    EXPECT_EQ((Edges{rect->GetXs(), rect->GetYs(), rect->GetXe(), rect->GetYe()}),
              (Edges{704, 448, 1343, 639}));

    // Nothing is refused at the next exit.
    user.Click(C::kIdc_WoiEdit);
    user.Click(C::kIdc_WoiEdit);
    EXPECT_EQ(h.ui.Messages().size(), 1u);
  });
}

// The share of the view's image area that is not black, as the screen shows it.
double LitShare(imaging::ImageViewWidget* view) {
  const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
  const int w = std::min(shown.width(), Probe(*view).ImageWidth());
  const int h = std::min(shown.height(), Probe(*view).ImageHeight());
  if (w <= 0 || h <= 0) return 0;
  int lit = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) lit += shown.pixelColor(x, y).value() > 0 ? 1 : 0;
  }
  return static_cast<double>(lit) / (static_cast<double>(w) * h);
}

// Edit mode shows the last whole-sensor image under the windows, also after
// CHUNK captures; when the normal buffer was set up again since, it takes one.
TEST_F(WoiEndToEnd, EditModeShowsTheLastWholeSensorImage) {
  StartStandard([&](C& dlg, platform::DialogDriver& user) {
    imaging::ImageViewWidget* view = View(user);
    user.Click(C::kIdc_Grab);
    const std::uint64_t wholeFrame = Probe(*Camera(dlg)).LastFrame();
    user.Click(C::kIdc_WoiChunk);
    user.Click(C::kIdc_Grab);
    ASSERT_EQ(Probe(*view).ImageHeight(), kChunkHeight);
    const std::uint64_t chunkFrame = Probe(*Camera(dlg)).LastFrame();
    ASSERT_GT(chunkFrame, wholeFrame);

    user.Click(C::kIdc_WoiEdit);
    EXPECT_EQ(Probe(*Camera(dlg)).WoiMode(), 0);
    EXPECT_EQ(Probe(*view).ImageHeight(), Probe(*Camera(dlg)).Settings().height);
    EXPECT_EQ(Probe(*Camera(dlg)).LastFrame(), chunkFrame) << "the image last captured is shown, none taken";
    EXPECT_GT(LitShare(view), 0.9) << "the view went black";
    user.Click(C::kIdc_WoiEdit);

    // Normal read-out chosen again sets the normal buffer up again (black):
    // entering edit mode then takes a whole-sensor image.
    user.Click(C::kIdc_WoiNormal);
    user.Click(C::kIdc_WoiChunk);
    user.Click(C::kIdc_WoiEdit);
    EXPECT_GT(Probe(*Camera(dlg)).LastFrame(), chunkFrame);
    EXPECT_GT(LitShare(view), 0.9);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();
  });
}

// A re-selection that leaves no camera (the dialog closed, an empty path, a
// file the camera refuses) leaves nothing to capture, set, switch or edit, as
// at start-up, and free run stopped; the next opening gives it all back.
TEST_F(WoiEndToEnd, NoCameraLeavesNoCameraActions) {
  captest::TempDir files;
  const std::string refused = files.Write("refused.ini", "[Sensor]\nWidth=9000\n");
  const std::optional<std::string> answers[] = {std::nullopt, std::string(), refused};
  StartStandard([&](C& dlg, platform::DialogDriver& user) {
    for (const std::optional<std::string>& answer : answers) {
      const std::string what = answer ? "path \"" + *answer + "\"" : "dialog closed";
      user.Click(C::kIdc_WoiChunk);
      user.Click(C::kIdc_Grab);
      ASSERT_NE(GetControlText(dlg, C::kIdc_Time), "");
      user.Click(C::kIdc_Freerun);
      h.AnswerVideoFile(answer);
      user.Click(C::kIdc_Reselect);
      ASSERT_FALSE(dlg.m_bOpened) << what;
      for (int id : {C::kIdc_Grab, C::kIdc_Freerun, C::kIdc_TriggerMode, C::kIdc_ExposureSlider,
                     C::kIdc_WoiNormal, C::kIdc_WoiChunk, C::kIdc_WoiEdit, C::kIdc_WoiList}) {
        EXPECT_FALSE(dlg.IsControlEnabled(id)) << what << ": control " << id;
      }
      EXPECT_EQ(dlg.m_bFreeRun, 0) << what;
      EXPECT_FALSE(dlg.HasTimer(C::kFreeRunTimer)) << what;
      EXPECT_EQ(GetControlText(dlg, C::kIdc_Freerun), "Freerun") << what;
      EXPECT_EQ(GetControlText(dlg, C::kIdc_Time), "") << what << ": the time of the camera that is gone";

      h.AnswerVideoFile(testsupport::SampleFile("ZC9_Standard.ini"));
      user.Click(C::kIdc_Reselect);
      ASSERT_TRUE(dlg.m_bOpened);
      EXPECT_EQ(GetControlText(dlg, C::kIdc_Time), "");
      for (int id : {C::kIdc_Grab, C::kIdc_Freerun, C::kIdc_TriggerMode, C::kIdc_ExposureSlider,
                     C::kIdc_WoiNormal, C::kIdc_WoiChunk, C::kIdc_WoiEdit}) {
        EXPECT_TRUE(dlg.IsControlEnabled(id)) << what << ": control " << id << " after the next opening";
      }
    }
    // Only the refused file said something.
    EXPECT_EQ(h.ui.Messages().size(), 1u);
  });
}

// The list at the dialog's size: every number whole, without scrolling sideways.
TEST_F(WoiEndToEnd, EveryNumberOfTheListIsShownWhole) {
  StartStandard([&](C&, platform::DialogDriver& user) {
    auto* list = qobject_cast<QTreeWidget*>(user.Widget(C::kIdc_WoiList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 16);
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const int box = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + margin;
    int total = 0;
    for (int c = 0; c < 6; ++c) {
      const int width = list->header()->sectionSize(c);
      total += width;
      for (int row = 0; row < 16; ++row) {
        const QString text = list->topLevelItem(row)->text(c);
        EXPECT_GE(width, list->fontMetrics().horizontalAdvance(text) + margin + (c == 0 ? box : 0))
            << "row " << row << " column " << c << ": " << text.toStdString();
      }
    }
    EXPECT_LE(total, list->viewport()->width()) << "no scrolling sideways";
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  });
}

}  // namespace
}  // namespace woitest
