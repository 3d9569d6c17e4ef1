// The capture dialog with the real components: the simulated camera on an
// instant clock, the real image view, image buffers and image file. From the
// start-up to live images, exposure and saving.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_dlg.h"
#include "capture_fixture.h"
#include "files/image_file.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "register.h"
#include "simulated/video_device.h"
#include "support/device_probe.h"
#include "support/harness.h"
#include "support/view_probe.h"
#include "values/clock.h"
#include "values/instant_clock.h"
#include "view/image_view_widget.h"

namespace captest {
namespace {

using C = CCaptureDlg;

// Mean grey level of a buffer's image.
double Mean(components::IImageBuffer* buffer) {
  const components::PixelSpan p = buffer->GetPixels();
  double sum = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) sum += p.data[static_cast<std::size_t>(y) * p.stride + x];
  }
  return p.width && p.height ? sum / (static_cast<double>(p.width) * p.height) : 0.0;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double Mean(const QImage& image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  double sum = 0;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) sum += row[x];
  }
  return sum / (static_cast<double>(grey.width()) * grey.height());
}

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() { imaging::RegisterImagingComponents(); }  // over the harness's fakes, restored with them

  // Starts the program as a user would: terms agreed, a shipped settings file
  // typed into the settings-file dialog.
  void Start(const std::string& sample, const std::function<void(C&, platform::DialogDriver&)>& body) {
    h.AgreeToTerms();
    h.AnswerVideoFile(testsupport::SampleFile(sample));
    h.Start([&](C& dlg, platform::DialogDriver& user) { body(dlg, user); });
    ASSERT_TRUE(h.BodyRan());
  }

  static imaging::ImageViewWidget* View(platform::DialogDriver& user) {
    return dynamic_cast<imaging::ImageViewWidget*>(user.Widget(C::kIdc_View));
  }
  static imaging::VideoDevice* Camera(C& dlg) {
    return dynamic_cast<imaging::VideoDevice*>(dlg.m_device.get());
  }
  static QImage Screen(platform::DialogDriver& user) { return user.Widget(C::kIdc_View)->grab().toImage(); }

  imaging::ScopedDefaultClock clock_{std::make_shared<imaging::InstantClock>()};
  testsupport::Harness h;
  TempDir files;
};

TEST_F(EndToEnd, FromStartUpToLiveImages) {
  Start("ZC9_Standard.ini", [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    EXPECT_TRUE(h.ui.Messages().empty());
    imaging::ImageViewWidget* view = View(user);
    ASSERT_NE(view, nullptr);
    imaging::VideoDevice* camera = Camera(dlg);
    ASSERT_NE(camera, nullptr);
    // The first image is on screen.
    EXPECT_EQ(Probe(*view).ImageWidth(), 2048);
    EXPECT_EQ(Probe(*view).ImageHeight(), 1088);
    EXPECT_EQ(GetControlText(user.dialog(), C::kIdc_Exposure), "10");
    EXPECT_EQ(ComboGetCount(dlg, C::kIdc_TriggerMode), 3);

    user.Click(C::kIdc_ZoomFit);
    QImage shown = Screen(user);
    std::uint64_t frame = Probe(*camera).LastFrame();

    user.Click(C::kIdc_Grab);
    EXPECT_GT(Probe(*camera).LastFrame(), frame);
    EXPECT_NE(Screen(user), shown) << "the grab shows a new frame";
    // Exposure plus the read-out of 1088 rows: a time that means something.
    const std::string time = GetControlText(dlg, C::kIdc_Time);
    EXPECT_THAT(time, testing::MatchesRegex("[0-9]+\\.[0-9][0-9]ms"));
    EXPECT_GE(std::stod(time), 10.0);

    user.Click(C::kIdc_Freerun);
    for (int tick = 0; tick < 10; ++tick) {
      shown = Screen(user);
      frame = Probe(*camera).LastFrame();
      ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
      EXPECT_GT(Probe(*camera).LastFrame(), frame) << "tick " << tick;
      EXPECT_NE(Screen(user), shown) << "tick " << tick;
    }
    user.Click(C::kIdc_Freerun);
    EXPECT_FALSE(dlg.HasTimer(C::kFreeRunTimer));
    EXPECT_TRUE(h.ui.Messages().empty());
  });
}

TEST_F(EndToEnd, TheSliderChangesTheCamerasExposureAndTheImage) {
  Start("ZC9_Standard.ini", [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    user.Click(C::kIdc_ZoomFit);
    std::vector<double> bufferMeans, screenMeans;
    for (int ms : {10, 5, 20}) {
      user.DragSlider(C::kIdc_ExposureSlider, ms);
      EXPECT_EQ(dlg.m_device->GetExposureTime(), ms * 1000);
      user.Click(C::kIdc_Grab);
      bufferMeans.push_back(Mean(dlg.m_bufNormal.get()));
      screenMeans.push_back(Mean(Screen(user)));
    }
    // Half the exposure is darker, twice brighter, in the buffer and on screen.
    EXPECT_LT(bufferMeans[1], bufferMeans[0] * 0.7);
    EXPECT_GT(bufferMeans[2], bufferMeans[0] * 1.3);
    EXPECT_LT(screenMeans[1], screenMeans[0]);
    EXPECT_GT(screenMeans[2], screenMeans[0]);
    EXPECT_TRUE(h.ui.Messages().empty());
  });
}

TEST_F(EndToEnd, AnExposureOutsideTheSliderShowsOneMessageAndStopsFreeRun) {
  Start("ZC9_LongExposure.ini", [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    EXPECT_EQ(GetControlText(dlg, C::kIdc_Exposure), "400");
    user.Click(C::kIdc_Freerun);
    h.ui.onMessage = [&](const testsupport::ShownMessage&) {
      for (int i = 0; i < 3; ++i) user.FireTimer(C::kFreeRunTimer);
    };
    user.FireTimer(C::kFreeRunTimer);
    h.ui.onMessage = nullptr;
    EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{kRangeMessage});
    EXPECT_EQ(dlg.m_bFreeRun, 0);
    user.DragSlider(C::kIdc_ExposureSlider, 200);
    EXPECT_EQ(dlg.m_device->GetExposureTime(), 200000);
    user.Click(C::kIdc_Freerun);
    EXPECT_TRUE(user.FireTimer(C::kFreeRunTimer));
    EXPECT_EQ(h.ui.Messages().size(), 1u);
    EXPECT_EQ(dlg.m_bFreeRun, 1);
  });
}

// A settings file the camera refuses: the program's message stays as it
// was, the camera's reason follows on a second line.
struct BadFileCase {
  const char* name;
  std::string content;
  std::vector<std::string> reasonHas;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadSettingsFile : public EndToEnd, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadSettingsFile, OpeningSaysWhy) {
  h.AgreeToTerms();
  const std::string file = h.VideoFile(GetParam().content);
  h.AnswerVideoFile(file);
  h.Start([&](C& dlg, platform::DialogDriver&) {
    EXPECT_FALSE(dlg.m_bOpened);
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    const std::string text = h.ui.MessageTexts().front();
    const std::size_t br = text.find('\n');
    ASSERT_NE(br, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, br), "ビデオデバイスのオープンに失敗しました｡");
    for (const std::string& part : GetParam().reasonHas) {
      EXPECT_NE(text.find(part, br), std::string::npos) << part << " in " << text;
    }
    EXPECT_NE(text.find("ファイル: " + file, br), std::string::npos)
        << "the message names the file: " << text;
  });
}

INSTANTIATE_TEST_SUITE_P(, BadSettingsFile,
                         ::testing::Values(BadFileCase{"ValueBeyondItsLimit",
                                                       "[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=9000\n",
                                                       {"4 行目", "Width", "9000", "8192"}},
                                           BadFileCase{"NotAKeyLine", "[Exposure]\nMaxUs\n", {"2 行目"}},
                                           BadFileCase{"MinimumAboveMaximum",
                                                       "[Exposure]\nMinUs=5000\nMaxUs=1000\nDefaultUs=2000\n",
                                                       {"MinUs", "MaxUs"}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(EndToEnd, TheCameraRunsInTheTriggerModeTheListShows) {
  h.AgreeToTerms();
  h.AnswerVideoFile(
      h.VideoFile("[CameraInfo]\nTriggerSourceCount=2\n[Trigger]\nDefaultMode=2\nExternalPeriodMs=100\n"));
  h.Start([&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    EXPECT_EQ(ComboGetCurSel(dlg, C::kIdc_TriggerMode), 0);
    EXPECT_EQ(Probe(*Camera(dlg)).TriggerMode(), 0) << "the list says ノーマル";
    user.Click(C::kIdc_Grab);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();
  });
  ASSERT_TRUE(h.BodyRan());
}

// A file whose camera starts in external trigger mode without pulses opens:
// the first image is taken in the mode the list shows, not after a time-out.
TEST_F(EndToEnd, AFileStartingInExternalTriggerModeOpensWithoutWaitingForAPulse) {
  h.AgreeToTerms();
  h.AnswerVideoFile(h.VideoFile(
      "[CameraInfo]\nTriggerSourceCount=2\n[Trigger]\nDefaultMode=2\nExternalPeriodMs=0\nTimeoutMs=3000\n"));
  const auto before = imaging::DefaultClock()->Now();
  h.Start([&](C& dlg, platform::DialogDriver&) {
    EXPECT_TRUE(dlg.m_bOpened);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();
    EXPECT_EQ(Probe(*Camera(dlg)).TriggerMode(), 0);
  });
  ASSERT_TRUE(h.BodyRan());
  EXPECT_LT(imaging::DefaultClock()->Now() - before, std::chrono::seconds(3))
      << "the opening waited for the time-out";
}

TEST_F(EndToEnd, AnExposureTheCameraRefusesIsExplainedAndTheSliderGoesBack) {
  h.AgreeToTerms();
  h.AnswerVideoFile(h.VideoFile("[Exposure]\nMinUs=100\nMaxUs=200000\nDefaultUs=10000\n"));
  h.Start([&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    user.DragSlider(C::kIdc_ExposureSlider, 150);
    ASSERT_TRUE(h.ui.Messages().empty());
    user.DragSlider(C::kIdc_ExposureSlider, 250);
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    const std::string text = h.ui.MessageTexts().front();
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "露光時間の変更はできませんでした " + std::to_string(imaging::kDeviceExposureRange));
    EXPECT_NE(text.find("200000"), std::string::npos) << text;
    // The drag passed 200 ms, the last exposure the camera took, and stays there.
    EXPECT_EQ(dlg.m_device->GetExposureTime(), 200000);
    EXPECT_EQ(GetControlText(dlg, C::kIdc_Exposure), "200");
    EXPECT_EQ(dlg.m_exposureSlider.GetPos(), 200);
    ASSERT_TRUE(dlg.ReadControls());
    EXPECT_EQ(dlg.m_nExposureMs, 200);
    // A second drag beyond the limit is a second message.
    user.DragSlider(C::kIdc_ExposureSlider, 240);
    EXPECT_EQ(h.ui.Messages().size(), 2u);
  });
  ASSERT_TRUE(h.BodyRan());
}

// Answers the save dialog through Qt's own file dialog, giving it a name the
// way a user would; everything else goes to the harness's scripted ui.
class RealSaveDialog final : public platform::Ui {
 public:
  explicit RealSaveDialog(platform::Ui& scripted) : scripted_(scripted), previous_(platform::SetUi(this)) {}
  ~RealSaveDialog() override { platform::SetUi(previous_); }

  std::string typed;                      // what the user types into the file name field
  std::vector<std::string> startFolders;  // where the dialog opened, each time

  int MessageBox(platform::Dialog* o, std::string_view t, std::string_view ti, unsigned s) override {
    return scripted_.MessageBox(o, t, ti, s);
  }
  std::optional<std::string> OpenFileName(platform::Dialog* o,
                                          const platform::FileDialogOptions& opt) override {
    return scripted_.OpenFileName(o, opt);
  }
  bool OpenWithDesktop(const std::string& path) override { return scripted_.OpenWithDesktop(path); }
  std::optional<std::string> SaveFileName(platform::Dialog* owner,
                                          const platform::FileDialogOptions& options) override {
    QTimer::singleShot(0, [this] {
      QFileDialog* dialog = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
      }
      if (!dialog) {
        ADD_FAILURE() << "no file dialog is open";
        return;
      }
      startFolders.push_back(dialog->directory().absolutePath().toStdString());
      // Replacing a file asks nothing: a question at this point is a fault,
      // answered No so that the dialog goes on.
      QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          ADD_FAILURE() << "the save dialog asked: " << box->text().toStdString();
          box->done(QMessageBox::No);
        }
      });
      // The name as the user types it, then the dialog's Save (offscreen, a
      // synthetic click on the button does not reach it).
      dialog->selectFile(QString::fromStdString(typed));
      QMetaObject::invokeMethod(dialog, "accept");
      if (dialog->isVisible()) dialog->reject();  // not taken: nothing chosen
    });
    return platform::QtUi().SaveFileName(owner, options);
  }
  void RunModalLoop(platform::Dialog& dialog) override { scripted_.RunModalLoop(dialog); }
  void Sleep(int ms) override { scripted_.Sleep(ms); }

 private:
  platform::Ui& scripted_;
  platform::Ui* previous_;
};

// Reads a saved file back with Qt's image reader and compares it with the buffer.
void ExpectFileHoldsBuffer(const std::string& path, components::IImageBuffer* buffer) {
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull()) << path;
  const components::PixelSpan p = buffer->GetPixels();
  ASSERT_EQ(image.width(), p.width);
  ASSERT_EQ(image.height(), p.height);
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  int differing = 0;
  for (int y = 0; y < p.height; ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < p.width; ++x)
      differing += row[x] != p.data[static_cast<std::size_t>(y) * p.stride + x];
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(EndToEnd, AGrabbedFrameIsSavedThroughTheSaveDialogAndReadBack) {
  Start("ZC9_NoWoi.ini", [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    user.Click(C::kIdc_Grab);
    RealSaveDialog save(h.ui);
    struct Case {
      std::string typed, written;
    };
    for (const Case& c : {Case{files.Path("frame.bmp"), files.Path("frame.bmp")},
                          Case{files.Path("typed"), files.Path("typed.bmp")}}) {
      save.typed = c.typed;
      user.Click(C::kIdc_SaveImage);
      EXPECT_TRUE(std::filesystem::is_regular_file(c.written)) << c.written;
      ExpectFileHoldsBuffer(c.written, dlg.m_bufNormal.get());
    }
    // The first time the dialog opened in the program's own folder, the second
    // time in the folder of the save before.
    ASSERT_EQ(save.startFolders.size(), 2u);
    EXPECT_EQ(std::filesystem::path(save.startFolders[0]),
              std::filesystem::path(platform::FolderOf(platform::ModuleFileName())));
    EXPECT_EQ(std::filesystem::path(save.startFolders[1]),
              std::filesystem::path(platform::FolderOf(files.Path("frame.bmp"))));
    // An existing name is replaced without a question.
    user.Click(C::kIdc_Grab);
    save.typed = files.Path("frame.bmp");
    user.Click(C::kIdc_SaveImage);
    ExpectFileHoldsBuffer(files.Path("frame.bmp"), dlg.m_bufNormal.get());
    EXPECT_TRUE(h.ui.Messages().empty());
  });
}

TEST_F(EndToEnd, AFailedSaveShowsTheFilesNumberAndTheDialogGoesOn) {
  Start("ZC9_NoWoi.ini", [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    user.Click(C::kIdc_Grab);
    std::filesystem::create_directories(files.Path("folder.bmp"));
    h.ui.QueueSaveFile(files.Path("locked.bmp"));
    user.Click(C::kIdc_SaveImage);
    std::filesystem::permissions(files.Path("locked.bmp"), std::filesystem::perms(0444));
    const std::string locked = Contents(files.Path("locked.bmp"));
    struct Case {
      std::string path;
      int number;
      std::string reason;
    };
    for (const Case& c :
         {Case{files.Path("missing/frame.bmp"), imaging::kFileNoFolder, "フォルダがありません"},
          Case{files.Path("folder.bmp"), imaging::kFileIsFolder, "この名前はフォルダの名前です"},
          Case{files.Path("locked.bmp"), imaging::kFileAccessDenied,
               "ファイルかそのフォルダに書き込む権限がありません"}}) {
      user.Click(C::kIdc_Grab);
      h.ui.ClearMessages();
      h.ui.QueueSaveFile(c.path);
      user.Click(C::kIdc_SaveImage);
      EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"保存に失敗しました。err_no = " +
                                                              std::to_string(c.number) + "\n" + c.reason});
    }
    EXPECT_FALSE(std::filesystem::exists(files.Path("missing")));
    EXPECT_EQ(Contents(files.Path("locked.bmp")), locked) << "the read-only file is kept as it was";
    // And on it goes: a capture and a save work as before.
    h.ui.ClearMessages();
    user.Click(C::kIdc_Grab);
    h.ui.QueueSaveFile(files.Path("after.bmp"));
    user.Click(C::kIdc_SaveImage);
    EXPECT_TRUE(h.ui.Messages().empty());
    ExpectFileHoldsBuffer(files.Path("after.bmp"), dlg.m_bufNormal.get());
  });
}

// A click on a WOI mode button sets that mode's buffer up again, black until
// the next capture, while the view keeps the image it had. Saving that buffer
// says there is nothing captured to save, instead of writing a black file as
// if it were the picture. Saving goes by the mode as last exchanged, so right
// after a click on the other mode it still saves the image on screen.
TEST_F(EndToEnd, AfterAWoiModeClickSavingWaitsForTheNextCapture) {
  Start("ZC9_Standard.ini", [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    const std::string nothing =
        "保存に失敗しました。err_no = 2\n保存する取り込み画像がありません。先に画像を取り込んでください";
    // Saves to `name`; gives the messages it showed.
    const auto save = [&](const std::string& name) {
      h.ui.ClearMessages();
      h.ui.QueueSaveFile(files.Path(name));
      user.Click(C::kIdc_SaveImage);
      return h.ui.MessageTexts();
    };
    // A click on the mode already chosen: nothing to save until a capture,
    // then that capture's image.
    const auto clickAgainThenGrab = [&](int radio, const std::string& name,
                                        components::IImageBuffer* buffer) {
      user.Click(radio);
      EXPECT_EQ(save(name + "-again.bmp"), std::vector<std::string>{nothing}) << name;
      EXPECT_FALSE(std::filesystem::exists(files.Path(name + "-again.bmp"))) << name;
      user.Click(C::kIdc_Grab);
      EXPECT_TRUE(save(name + ".bmp").empty()) << name;
      ExpectFileHoldsBuffer(files.Path(name + ".bmp"), buffer);
    };
    user.Click(C::kIdc_Grab);
    clickAgainThenGrab(C::kIdc_WoiNormal, "normal", dlg.m_bufNormal.get());

    user.Click(C::kIdc_WoiChunk);  // not exchanged yet: the normal image is saved
    EXPECT_TRUE(save("before-exchange.bmp").empty());
    ExpectFileHoldsBuffer(files.Path("before-exchange.bmp"), dlg.m_bufNormal.get());
    user.Click(C::kIdc_Grab);  // exchanges: a CHUNK image
    clickAgainThenGrab(C::kIdc_WoiChunk, "chunk", dlg.m_bufChunk.get());
  });
}

}  // namespace
}  // namespace captest

namespace captest {
namespace {

// The view's two check items: the line names the open file and follows free
// run, the histogram counts the frame shown when free run stops.
TEST_F(EndToEnd, TheInformationLineAndTheHistogramFollowTheDialog) {
  Start("ZC9_Standard.ini", [&](C& dlg, platform::DialogDriver& user) {
    imaging::ImageViewWidget* view = View(user);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(Probe(*view).InfoLine());
    EXPECT_FALSE(Probe(*view).HistogramShown());
    user.SystemCommand(C::kIdmInfoLine);
    user.SystemCommand(C::kIdmHistogram);
    ASSERT_TRUE(Probe(*view).InfoLine());
    ASSERT_TRUE(Probe(*view).HistogramShown());
    EXPECT_THAT(view->InfoLineText().toStdString(), ::testing::HasSubstr("設定 ZC9_Standard.ini"));
    EXPECT_THAT(view->InfoLineText().toStdString(), ::testing::HasSubstr("フリーラン停止中"));
    // The image already shown is counted at once.
    const components::PixelSpan frame = dlg.m_bufNormal->GetPixels();
    EXPECT_EQ(Probe(*view).ShownHistogram().pixels, std::int64_t{frame.width} * frame.height);
    const std::int64_t zerosBefore = Probe(*view).ShownHistogram().zeros[0];

    user.Click(C::kIdc_Freerun);
    ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
    ASSERT_TRUE(user.FireTimer(C::kFreeRunTimer));
    EXPECT_THAT(view->InfoLineText().toStdString(), ::testing::HasSubstr(" fps  更新の遅れ "));
    user.Click(C::kIdc_Freerun);
    EXPECT_THAT(view->InfoLineText().toStdString(), ::testing::HasSubstr("フリーラン停止中"));
    // The last frame of free run is counted: the scene's dark frame counter moved.
    EXPECT_NE(Probe(*view).ShownHistogram().zeros[0], zerosBefore);

    user.SystemCommand(C::kIdmInfoLine);
    EXPECT_FALSE(Probe(*view).InfoLine());
    EXPECT_TRUE(h.ui.Messages().empty());
  });
}

struct WheelStep {
  int notches;  // + in, - out
  double zoom;
  bool minusEnabled, plusEnabled;
};

// Ctrl+wheel takes the zoom buttons' steps and their enabling, and goes no
// further than a button that is disabled would; the image point under the
// cursor stays under it.
TEST_F(EndToEnd, CtrlWheelZoomsAtTheCursorInTheButtonsSteps) {
  Start("ZC9_Standard.ini", [&](C& dlg, platform::DialogDriver& user) {
    imaging::ImageViewWidget* view = View(user);
    ASSERT_NE(view, nullptr);
    const QPoint at(120, 90);
    const auto imagePoint = [&] {
      const QPoint s = Probe(*view).ScrollOffset();
      return QPointF((at.x() + 0.5 + s.x()) / view->Zoom(), (at.y() + 0.5 + s.y()) / view->Zoom());
    };
    const auto turn = [&](int notches) {
      QWheelEvent wheel(QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), QPoint(),
                        QPoint(0, 120 * notches), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                        false);
      QApplication::sendEvent(view->viewport(), &wheel);
    };
    for (const WheelStep& step :
         {WheelStep{+2, 2.0, true, true}, WheelStep{-1, 1.5, true, true}, WheelStep{-2, 0.5, false, true},
          WheelStep{-1, 0.5, false, true}, WheelStep{+1, 1.0, true, true}}) {
      const QPointF before = imagePoint();
      turn(step.notches);
      EXPECT_DOUBLE_EQ(dlg.m_view->GetZoom(), step.zoom) << step.notches;
      EXPECT_EQ(dlg.IsControlEnabled(C::kIdc_ZoomOut), step.minusEnabled) << step.zoom;
      EXPECT_EQ(dlg.IsControlEnabled(C::kIdc_ZoomIn), step.plusEnabled) << step.zoom;
      if (step.zoom >= 1.0) {  // below, the whole width fits and there is no scrolling to keep it
        EXPECT_NEAR(imagePoint().x(), before.x(), 0.5 / step.zoom) << step.zoom;
        EXPECT_NEAR(imagePoint().y(), before.y(), 0.5 / step.zoom) << step.zoom;
      }
    }
    // At the top: 10.0 by the button, one notch more gives 10.5 and disables "＋", which then holds.
    for (int i = 0; i < 18; ++i) user.Click(C::kIdc_ZoomIn);
    ASSERT_DOUBLE_EQ(dlg.m_view->GetZoom(), 10.0);
    turn(+1);
    EXPECT_DOUBLE_EQ(dlg.m_view->GetZoom(), 10.5);
    EXPECT_FALSE(dlg.IsControlEnabled(C::kIdc_ZoomIn));
    turn(+1);
    EXPECT_DOUBLE_EQ(dlg.m_view->GetZoom(), 10.5);
  });
}

}  // namespace
}  // namespace captest
