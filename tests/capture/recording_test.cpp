// Recording from the context menu with the simulated camera on the instant
// clock: the recorder's writer scripted (queue full, write error, full disk,
// "Stop"), and one recording of 50 frames with the real writer, read back.
#include <gtest/gtest.h>

#include <QImage>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/creation.h"
#include "capture/capture_dlg.h"
#include "capture/recording_session.h"
#include "components/class_ids.h"
#include "files/frame_recorder.h"
#include "register.h"
#include "support/harness.h"
#include "support/temp_folder.h"
#include "support/test_names.h"
#include "values/instant_clock.h"
#include "view/image_view_widget.h"

namespace captest {
namespace {

using C = CCaptureDlg;
using R = CRecordDlg;

// Takes the frames' numbers and answers as told: holds them all until Open
// (when it starts closed), and fails with `error` at frame `failAt`.
class ScriptedWriter {
 public:
  explicit ScriptedWriter(bool open) : open_(open) {}
  imaging::WriteFileFn Fn() {
    return [this](const imaging::FrameRecorder::Frame& frame, const std::string&) {
      std::unique_lock<std::mutex> lock(mutex_);
      gate_.wait(lock, [&] { return open_; });
      numbers.push_back(frame.number);
      return frame.number == failAt ? error : 0;
    };
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    gate_.notify_all();
  }
  std::vector<std::int64_t> Numbers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return numbers;
  }
  std::int64_t failAt = -1;
  int error = 0;

 private:
  std::mutex mutex_;
  std::condition_variable gate_;
  bool open_;
  std::vector<std::int64_t> numbers;
};

class Recording : public testing::Test {
 protected:
  Recording() { imaging::RegisterImagingComponents(); }  // over the harness's fakes, restored with them

  // The recording dialog's next run: these choices, then "開始".
  void Choose(const std::string& base, int format, int limit, int amount, int every) {
    h.ui.OnModal(R::kTemplateId, [=, this](platform::Dialog& d) {
      platform::DialogDriver user(d);
      sourceShown_ = platform::GetControlText(d, R::kIdc_Source);
      user.SetEditText(R::kIdc_Folder, files_.Root().string());
      user.SetEditText(R::kIdc_BaseName, base);
      user.SelectComboItem(R::kIdc_Format, format);
      user.Click(limit == 0 ? R::kIdc_ByCount : R::kIdc_ByTime);
      user.SetEditText(limit == 0 ? R::kIdc_Count : R::kIdc_Seconds, std::to_string(amount));
      user.SetEditText(R::kIdc_Every, std::to_string(every));
      user.Click(platform::kIdOk);
    });
  }
  void UseWriter(ScriptedWriter& writer) {
    platform::RegisterClass(components::kClsidFrameRecorder, [&writer](platform::InterfaceId iid,
                                                                       void** out) {
      auto recorder = platform::MakeComponent<imaging::FrameRecorder>(imaging::ImageFileSinks(writer.Fn()));
      return recorder->QueryInterface(iid, out);
    });
  }
  // Waits (bounded) until the writer has dealt with every frame given to it.
  static void WaitForWriter(C& dlg) {
    for (int i = 0; i < 20000 && dlg.m_recording; ++i) {
      const components::RecordProgress p = dlg.m_recording->Progress();
      if (p.written + p.dropped >= dlg.m_recording->Taken() ||
          p.state == components::RecordState::kDiskFull || p.state == components::RecordState::kWriteFailed)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Free-run ticks, each followed by the writer (unless it is held) and a
  // poll, until the recording has ended with its message; gives the ticks
  // fired.
  int RunUntilEnd(C& dlg, platform::DialogDriver& user, const std::function<void(int tick)>& onTick = {},
                  bool writerHeld = false) {
    int ticks = 0;
    for (int i = 0; i < 20000 && dlg.m_recording; ++i) {
      if (dlg.m_bRecording && user.FireTimer(C::kFreeRunTimer)) {
        ++ticks;
        if (onTick) onTick(ticks);
        if (!writerHeld || !dlg.m_bRecording) WaitForWriter(dlg);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      user.FireTimer(C::kRecordTimer);
    }
    EXPECT_FALSE(dlg.m_recording) << "the recording never ended";
    return ticks;
  }
  std::string EndMessage() const {
    for (const auto& m : h.ui.Messages()) {
      if (m.text.rfind("録画を終了しました。", 0) == 0) return m.text;
    }
    return "(no end message)";
  }

  imaging::ScopedDefaultClock clock_{std::make_shared<imaging::InstantClock>()};
  testsupport::Harness h;
  platform::ClassTableScope classes_;
  support::TempFolder files_{"record"};
  std::string sourceShown_;  // what the recording dialog said of the frames it takes
};

struct ScriptCase {
  const char* what;
  std::int64_t failAt;
  int error;
  bool heldUntilTheEnd;  // the writer takes nothing until every frame is given
  int count;
  int stopAfter;  // ticks before the user clicks "Stop"; 0: never
  // Both this and the reason are looked for as parts of the end message, not as its whole text.
  const char* counts;
  const char* reason;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.what; }

class RecordingScript : public Recording, public testing::WithParamInterface<ScriptCase> {};

TEST_P(RecordingScript, EndsWithTheCountsAndTheReason) {
  const ScriptCase& c = GetParam();
  ScriptedWriter writer(!c.heldUntilTheEnd);
  writer.failAt = c.failAt;
  writer.error = c.error;
  UseWriter(writer);
  Choose("s", 1, 0, c.count, 1);
  h.OpenWith(testsupport::SampleFile("ZC9_Standard.ini"), [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_EQ(dlg.m_bFreeRun, 0);
    user.SystemCommand(C::kIdmRecord);
    ASSERT_TRUE(dlg.m_bRecording);
    EXPECT_EQ(dlg.m_bFreeRun, 1) << "recording starts free run";
    EXPECT_FALSE(IsItemEnabled(*dlg.GetSystemMenu(), C::kIdmRecord));
    RunUntilEnd(
        dlg, user,
        [&](int tick) {
          if (tick == 1) {
            EXPECT_NE(GetControlToolTip(dlg, C::kIdc_Time).find("書き込み"), std::string::npos);
          }
          if (tick == c.stopAfter) user.Click(C::kIdc_Freerun);
          if (!dlg.m_bRecording) writer.Open();
        },
        c.heldUntilTheEnd);
    EXPECT_EQ(dlg.m_bFreeRun, 0) << "the recording's free run ends with it";
    EXPECT_TRUE(IsItemEnabled(*dlg.GetSystemMenu(), C::kIdmRecord));
    EXPECT_EQ(GetControlToolTip(dlg, C::kIdc_Time), "");
  });
  const std::string text = EndMessage();
  EXPECT_NE(text.find(c.counts), std::string::npos) << text;
  EXPECT_NE(text.find(c.reason), std::string::npos) << text;
}

// Queue full: of 12 frames given to a held writer, 8 are accepted and 4 dropped. Write error:
// frames 0 and 1 are written and frame 2 fails, giving 2 and 1. Full disk: frames 0 to 2 are
// written and frame 3 fails, giving 3 and 1.
INSTANTIATE_TEST_SUITE_P(, RecordingScript,
                         testing::Values(ScriptCase{"queue full", -1, 0, true, 12, 0,
                                                    "書き込み 8 枚 / 取りこぼし 4 枚",
                                                    "指定の枚数を記録しました"},
                                         ScriptCase{"write error", 2, EIO, false, 20, 0,
                                                    "書き込み 2 枚 / 取りこぼし 1 枚", "入出力エラー"},
                                         ScriptCase{"full disk", 3, ENOSPC, false, 20, 0,
                                                    "書き込み 3 枚 / 取りこぼし 1 枚", "ディスクの空き容量"},
                                         ScriptCase{"stop", -1, 0, false, 100, 5,
                                                    "書き込み 5 枚 / 取りこぼし 0 枚", "停止しました"}),
                         testsupport::PrintedName());

TEST_F(Recording, EveryNthFrameForAGivenTimeKeepsTheUsersFreeRun) {
  ScriptedWriter writer(true);
  UseWriter(writer);
  Choose("t", 0, 1, 1, 3);
  h.OpenWith(testsupport::SampleFile("ZC9_Standard.ini"), [&](C& dlg, platform::DialogDriver& user) {
    user.Click(C::kIdc_Freerun);
    user.SystemCommand(C::kIdmRecord);
    const int ticks = RunUntilEnd(dlg, user);
    EXPECT_EQ(dlg.m_bFreeRun, 1) << "free run was the user's";
    // One second of the camera's time; every third frame of it.
    const std::vector<std::int64_t> numbers = writer.Numbers();
    EXPECT_GT(ticks, 3);
    EXPECT_EQ(static_cast<int>(numbers.size()), (ticks - 1 + 2) / 3);
  });
  // The simulated camera makes a frame only when asked: the dialog says the
  // free run's frames are recorded, before the start.
  EXPECT_NE(sourceShown_.find("フリーランで取り込むフレーム"), std::string::npos) << sourceShown_;
  EXPECT_NE(EndMessage().find("指定の時間が経過しました"), std::string::npos) << EndMessage();
}

TEST_F(Recording, FiftyFramesWrittenAreTheFramesShown) {
  Choose("e2e", 0, 0, 50, 1);
  std::vector<std::vector<std::uint8_t>> shown;
  h.OpenWith(testsupport::SampleFile("ZC9_Standard.ini"), [&](C& dlg, platform::DialogDriver& user) {
    auto* view = dynamic_cast<imaging::ImageViewWidget*>(user.Widget(C::kIdc_View));
    ASSERT_NE(view, nullptr);
    user.SystemCommand(C::kIdmInfoLine);
    user.SystemCommand(C::kIdmRecord);
    RunUntilEnd(dlg, user, [&](int tick) {
      const components::PixelSpan px = dlg.ModeBuffer()->GetPixels();
      shown.emplace_back(px.data, px.data + static_cast<std::size_t>(px.stride) * px.height);
      if (tick == 10) {
        user.FireTimer(C::kRecordTimer);
        // On the information line, so not in the tooltip.
        EXPECT_TRUE(view->InfoLineText().contains(QStringLiteral("録画中  書き込み")))
            << view->InfoLineText().toStdString();
        EXPECT_EQ(GetControlToolTip(dlg, C::kIdc_Time), "");
      }
    });
    EXPECT_FALSE(view->InfoLineText().contains(QStringLiteral("録画中")));
  });
  EXPECT_NE(EndMessage().find("書き込み 50 枚 / 取りこぼし 0 枚"), std::string::npos) << EndMessage();
  ASSERT_EQ(shown.size(), 50u);
  EXPECT_NE(shown.front(), shown.back()) << "the frames differ, so a mix-up would show";
  for (int n = 0; n < 50; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "e2e%06d.bmp", n);
    const QImage image(QString::fromStdString(files_.Path(name)));
    ASSERT_EQ(image.format(), QImage::Format_Indexed8) << name;
    ASSERT_EQ(image.width(), 2048);
    bool same = true;
    for (int y = 0; y < image.height() && same; ++y)
      same = std::equal(image.constScanLine(y), image.constScanLine(y) + 2048, shown[n].data() + y * 2048);
    EXPECT_TRUE(same) << name;
  }
}

TEST_F(Recording, AnExistingNameRefusesTheStartAndNamesTheFile) {
  files_.Write("x000007.png", "mine");
  Choose("x", 1, 0, 10, 1);
  h.ui.OnModal(R::kTemplateId, [](platform::Dialog& d) { d.EndDialog(platform::kIdCancel); });
  h.OpenWith(testsupport::SampleFile("ZC9_Standard.ini"), [&](C& dlg, platform::DialogDriver& user) {
    user.SystemCommand(C::kIdmRecord);
    EXPECT_FALSE(dlg.m_recording);
    EXPECT_EQ(dlg.m_bFreeRun, 0);
  });
  ASSERT_FALSE(h.ui.Messages().empty());
  EXPECT_NE(h.ui.MessageTexts().front().find("x000007.png"), std::string::npos)
      << h.ui.MessageTexts().front();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(files_.Root()), {}), 1);
}

// The session alone, without a dialog: the simulated camera, which makes a
// frame only when asked, records the frames it is given (every n-th), says
// so, and ends at its count.
TEST_F(Recording, ASessionWithoutTheDialogRecordsTheFramesItIsGiven) {
  auto device = platform::CreateComponent<components::IVideoDevice>(components::kClsidVideoDevice);
  auto buffer = platform::CreateComponent<components::IImageBuffer>(components::kClsidImageBuffer);
  device->SetVideoFile(platform::CountedString::FromText(testsupport::SampleFile("ZC9_Standard.ini")));
  device->Open();
  device->SetupBuffer(buffer.get());
  RecordChoice choice;
  choice.folder = files_.Root().string();
  choice.baseName = "sess";
  choice.frameCount = 4;
  choice.every = 2;
  RecordingSession session;
  std::string why;
  ASSERT_TRUE(session.Start(device.get(), buffer.get(), choice, &why)) << why;
  EXPECT_EQ(session.source(), RecordingSession::Source::kFreeRun);
  int grabs = 0;
  for (; grabs < 100 && session.Taking(); ++grabs) {
    device->Grab(buffer.get());
    session.Take(buffer.get());
  }
  EXPECT_EQ(grabs, 7) << "every second frame, four of them";
  for (int i = 0; i < 20000 && !session.Poll(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bool failed = true;
  const std::string text = session.EndText(&failed);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(session.Complete());
  EXPECT_NE(text.find("書き込み 4 枚 / 取りこぼし 0 枚 / カメラからの欠落 0 枚"), std::string::npos) << text;
  EXPECT_NE(text.find("取り込んだフレームから"), std::string::npos) << text;
  EXPECT_NE(text.find("指定の枚数を記録しました"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(files_.Path("sess.csv")));
  device->Close();
}

}  // namespace
}  // namespace captest
