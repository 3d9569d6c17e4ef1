// The capture dialog on Aravis's in-process fake camera, through the
// registered video device and the shipped sample, as a user would run it:
// open, grab, free run, trigger modes, exposure, WOI editing and CHUNK, save.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QTest>
#include <array>
#include <string>

#include "base/creation.h"
#include "capture/capture_dlg.h"
#include "components/class_ids.h"
#include "genicam/camera_link.h"
#include "genicam/genicam_device.h"
#include "genicam/video_device_selector.h"
#include "genicam_test_util.h"
#include "register.h"
#include "support/device_probe.h"
#include "support/harness.h"
#include "support/view_probe.h"
#include "view/image_view_widget.h"

namespace genicamtest {
namespace {

using C = CCaptureDlg;

genicam::GenicamDevice* Camera(C& dlg) {
  auto* selector = dynamic_cast<genicam::VideoDeviceSelector*>(dlg.m_device.get());
  return selector ? dynamic_cast<genicam::GenicamDevice*>(selector->current()) : nullptr;
}

// Pixels of the buffer that differ from the fake's pattern for `frame`.
std::int64_t OffPattern(components::IImageBuffer* buffer, std::uint64_t frame) {
  const components::PixelSpan p = buffer->GetPixels();
  std::int64_t wrong = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x)
      wrong += p.data[static_cast<std::size_t>(y) * p.stride + x] != FakePixel(x, y, frame);
  }
  return wrong;
}

class GenicamDialog : public ::testing::Test {
 protected:
  GenicamDialog() {
    // Over the harness's fakes, restored with them.
    imaging::RegisterImagingComponents();
    genicam::RegisterVideoDeviceSelector();
  }
  void SetUp() override {
    if (!genicam::GenicamAvailable()) GTEST_SKIP() << "built without Aravis";
  }
  testsupport::Harness h;
  Files files;
};

TEST_F(GenicamDialog, TheShippedFakeSampleFromOpeningToSaving) {
  h.AgreeToTerms();
  h.AnswerVideoFile(testsupport::SampleFile("GenICam_Fake.ini"));
  h.Start([&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened) << (h.ui.Messages().empty() ? "" : h.ui.MessageTexts().front());
    genicam::GenicamDevice* camera = Camera(dlg);
    ASSERT_NE(camera, nullptr);
    auto* view = dynamic_cast<imaging::ImageViewWidget*>(user.Widget(C::kIdc_View));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Probe(*view).ImageWidth(), 2048);
    EXPECT_EQ(Probe(*view).ImageHeight(), 1088);
    EXPECT_EQ(GetControlText(dlg, C::kIdc_Exposure), "10");
    EXPECT_EQ(ComboGetCount(dlg, C::kIdc_TriggerMode), 3) << "Fake_1 has the input Line0";
    EXPECT_EQ(OffPattern(dlg.m_bufNormal.get(), Probe(*camera).LastFrame()), 0) << "the first image";

    // Grab and free run bring new frames.
    std::uint64_t frame = Probe(*camera).LastFrame();
    user.Click(C::kIdc_Grab);
    EXPECT_GT(Probe(*camera).LastFrame(), frame);
    EXPECT_EQ(OffPattern(dlg.m_bufNormal.get(), Probe(*camera).LastFrame()), 0);
    user.Click(C::kIdc_Freerun);
    for (int tick = 0; tick < 3; ++tick) {
      frame = Probe(*camera).LastFrame();
      ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
      EXPECT_GT(Probe(*camera).LastFrame(), frame) << "tick " << tick;
    }
    user.Click(C::kIdc_Freerun);

    // Trigger modes: Fake_1 ignores the software trigger and pulses its
    // line itself, so each mode still captures.
    for (int mode : {1, 2, 0}) {
      user.SelectComboItem(C::kIdc_TriggerMode, mode);
      frame = Probe(*camera).LastFrame();
      user.Click(C::kIdc_Grab);
      EXPECT_GT(Probe(*camera).LastFrame(), frame) << "mode " << mode;
    }

    // Exposure in whole milliseconds.
    user.DragSlider(C::kIdc_ExposureSlider, 37);
    EXPECT_EQ(GetControlText(dlg, C::kIdc_Exposure), "37");
    EXPECT_EQ(dlg.m_device->GetExposureTime(), 37000);
    // Fake_1 scales its pattern with the exposure; back to 10 ms, where it
    // draws the plain pattern. A frame that was being drawn when the exposure
    // changed may still come with the old brightness (a slow run, valgrind's,
    // meets it): one grab takes it.
    user.DragSlider(C::kIdc_ExposureSlider, 10);
    user.Click(C::kIdc_Grab);

    // The grid is the camera's (one pixel): window 5 (512,272)-(1023,543)
    // dragged by 3 and 5 image pixels stays exactly where it was put.
    user.Click(C::kIdc_ZoomActual);
    user.Click(C::kIdc_WoiEdit);
    ASSERT_TRUE(Probe(*view).EditMode());
    const QPoint from = Probe(*view).ImageToWidget(700, 400);
    const QPoint to = Probe(*view).ImageToWidget(703, 405);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    user.Click(C::kIdc_WoiEdit);
    ASSERT_FALSE(Probe(*view).EditMode());
    auto rect = Rect(0, 0, 0, 0);
    dlg.m_device->GetWoiWindow(5, rect.get());
    EXPECT_EQ((std::array<double, 4>{rect->GetXs(), rect->GetYs(), rect->GetXe(), rect->GetYe()}),
              (std::array<double, 4>{515, 277, 1026, 548}));

    // CHUNK: windows 0, 5 and 6 of the sample, stacked and cut from the frame.
    user.Click(C::kIdc_WoiChunk);
    user.Click(C::kIdc_Grab);
    ASSERT_EQ(dlg.m_nWoiMode, 1);
    EXPECT_EQ(dlg.m_bufChunk->GetWidth(), 512);
    EXPECT_EQ(dlg.m_bufChunk->GetHeight(), 3 * 272);
    const components::PixelSpan p = dlg.m_bufChunk->GetPixels();
    const std::uint64_t f = Probe(*camera).LastFrame();
    EXPECT_EQ(p.data[0], FakePixel(0, 0, f)) << "window 0 starts at the frame's corner";
    EXPECT_EQ(p.data[static_cast<std::size_t>(272) * p.stride], FakePixel(515, 277, f)) << "window 5 follows";
    EXPECT_EQ(p.data[static_cast<std::size_t>(544) * p.stride + 10], FakePixel(1034, 272, f))
        << "then window 6";
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();

    // Saving writes what is shown.
    const std::string path = (files.Root() / "chunk.bmp").string();
    h.ui.QueueSaveFile(path);
    user.Click(C::kIdc_SaveImage);
    const QImage image(QString::fromStdString(path));
    EXPECT_EQ(image.width(), 512);
    EXPECT_EQ(image.height(), 3 * 272);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();
  });
  ASSERT_TRUE(h.BodyRan());
}

TEST_F(GenicamDialog, AFileThatCannotOpenTheCameraSaysSo) {
  h.AgreeToTerms();
  h.AnswerVideoFile(files.Write("none.ini", "[GenICam]\nCamera=Fake_9\n"));
  h.Start([&](C& dlg, platform::DialogDriver&) {
    EXPECT_FALSE(dlg.m_bOpened);
    ASSERT_FALSE(h.ui.Messages().empty());
    EXPECT_EQ(h.ui.MessageTexts().front().rfind("ビデオデバイスのオープンに失敗しました｡", 0), 0u);
  });
  ASSERT_TRUE(h.BodyRan());
}

TEST_F(GenicamDialog, TheWindowsWrittenIntoTheFileOpenAgain) {
  const std::string woi = "[Sensor]\nWidth=2048\nHeight=1088\n[Woi]\nWindow5=512,272,1023,543\nEnable5=1\n";
  const std::string path = files.Write("fake.ini", FakeSettings(woi));
  h.AgreeToTerms();
  h.AnswerVideoFile(path);
  h.Start([&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
    rect->PutXs(512);
    rect->PutYs(544);
    rect->PutXe(1023);
    rect->PutYe(815);
    dlg.m_device->SetWoiWindow(5, rect.get(), components::kWoiWindowWriteAll);
    dlg.m_device->EnableWoiWindow(0, 0, components::kWoiEnableAtOnce);
    user.SystemCommand(C::kIdmWriteWoi);
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    EXPECT_NE(h.ui.MessageTexts().front().find("書き込みました"), std::string::npos)
        << h.ui.MessageTexts().front();

    h.AnswerVideoFile(path);
    user.Click(C::kIdc_Reselect);
    ASSERT_TRUE(dlg.m_bOpened) << h.ui.MessageTexts().back();
    dlg.m_device->GetWoiWindow(5, rect.get());
    EXPECT_EQ((std::array<double, 4>{rect->GetXs(), rect->GetYs(), rect->GetXe(), rect->GetYe()}),
              (std::array<double, 4>{512, 544, 1023, 815}));
    EXPECT_EQ(dlg.m_device->GetWoiWindowEnable(0), 0);
    EXPECT_EQ(dlg.m_device->GetWoiWindowEnable(5), 1);
  });
  ASSERT_TRUE(h.BodyRan());
}

}  // namespace
}  // namespace genicamtest
