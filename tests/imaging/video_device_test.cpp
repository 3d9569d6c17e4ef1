#include "simulated/video_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/counted_string.h"
#include "base/creation.h"
#include "components/class_ids.h"
#include "imaging_test_util.h"
#include "register.h"
#include "span_buffer.h"
#include "support/device_probe.h"
#include "values/image_buffer.h"
#include "values/instant_clock.h"
#include "values/rect_obj.h"

namespace imaging {
namespace {

using imaging_test::SamplesDir;
using imaging_test::SpanBuffer;
using imaging_test::TempFolder;
using platform::CountedString;
using platform::Failed;
using platform::MakeComponent;
using platform::Ref;
using namespace std::chrono_literals;

// A small sensor keeps the tests quick: 256 x 64, 1 us per row.
constexpr const char* kSmallCamera =
    "[CameraInfo]\nWoiUsable=TRUE\nTriggerSourceCount=2\n"
    "[Sensor]\nWidth=256\nHeight=64\nLineTimeNs=1000\n"
    "[Exposure]\nMinUs=100\nMaxUs=500000\nDefaultUs=10000\nReferenceUs=10000\n"
    "[Trigger]\nExternalPeriodMs=50\nTimeoutMs=200\n"
    "[Woi]\n"
    "Window0=0,0,63,9\nEnable0=1\n"
    "Window1=96,20,223,25\nEnable1=1\n"
    "Window2=32,40,95,41\nEnable2=0\n";

class CameraTest : public ::testing::Test {
 protected:
  // Opens a camera on the instant clock with the given file content.
  Ref<VideoDevice> OpenCamera(std::string_view content = kSmallCamera) {
    Ref<VideoDevice> cam = MakeComponent<VideoDevice>(clock_);
    const auto file = dir_.Write("camera" + std::to_string(++files_) + ".ini", content);
    EXPECT_EQ(cam->raw_SetVideoFile(CountedString::FromText(file.string())), platform::S_OK);
    EXPECT_EQ(cam->raw_Open(), platform::S_OK) << cam->GetErrorText();
    return cam;
  }
  static Ref<ImageBuffer> Buffer() { return MakeComponent<ImageBuffer>(); }
  static Ref<RectObj> Rect(double xs, double ys, double xe, double ye) {
    Ref<RectObj> r = MakeComponent<RectObj>();
    r->PutXs(xs);
    r->PutYs(ys);
    r->PutXe(xe);
    r->PutYe(ye);
    return r;
  }
  static std::int32_t Code(VideoDevice* cam) {
    std::int32_t code = -1;
    EXPECT_EQ(cam->raw_GetErrorCode(&code), platform::S_OK);
    return code;
  }
  static std::vector<std::uint8_t> Pixels(ImageBuffer* buf) {
    components::PixelSpan px;
    buf->raw_GetPixels(&px);
    return std::vector<std::uint8_t>(px.data, px.data + static_cast<std::size_t>(px.stride) * px.height);
  }
  static double Mean(ImageBuffer* buf, int x0, int y0, int w, int h) {
    components::PixelSpan px;
    buf->raw_GetPixels(&px);
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) sum += px.data[y * px.stride + x];
    return sum / (w * h);
  }

  // Cameras of one test share this clock: a grab by one moves the time for the others too.
  std::shared_ptr<InstantClock> clock_ = std::make_shared<InstantClock>();
  TempFolder dir_;
  int files_ = 0;
};

TEST_F(CameraTest, OperationsBeforeOpenAndCloseTwiceFailWithTheirNumbers) {
  Ref<VideoDevice> cam = MakeComponent<VideoDevice>(clock_);
  Ref<ImageBuffer> buf = Buffer();
  Ref<RectObj> rect = Rect(0, 0, 63, 1);
  std::int32_t i32 = 0;
  std::int16_t i16 = 0;
  EXPECT_EQ(Code(cam.get()), kDeviceOk);

  // A braced list is evaluated from left to right, so the calls have all been made before the loop
  // looks at a status. The single Code check after the loop therefore sees the number left by the
  // last call, GetWoiWindowEnable.
  const std::vector<std::pair<const char*, platform::Status>> calls = {
      {"GetTriggerSourceCount", cam->raw_GetTriggerSourceCount(&i32)},
      {"Grab", cam->raw_Grab(buf.get())},
      {"SetExposureTime", cam->raw_SetExposureTime(10000)},
      {"GetExposureTime", cam->raw_GetExposureTime(&i32)},
      {"SetupBuffer", cam->raw_SetupBuffer(buf.get())},
      {"SetTriggerMode", cam->raw_SetTriggerMode(0)},
      {"SetWoiMode", cam->raw_SetWoiMode(components::kWoiModeNormal, components::kWoiModeReserved)},
      {"SetWoiWindow", cam->raw_SetWoiWindow(0, rect.get(), components::kWoiWindowWriteAll)},
      {"GetWoiWindow", cam->raw_GetWoiWindow(0, rect.get())},
      {"EnableWoiWindow", cam->raw_EnableWoiWindow(0, 1, components::kWoiEnableAtOnce)},
      {"GetWoiWindowEnable", cam->raw_GetWoiWindowEnable(0, &i16)},
  };
  for (const auto& [name, status] : calls) EXPECT_TRUE(Failed(status)) << name;
  EXPECT_EQ(Code(cam.get()), kDeviceNotOpen);

  // Closing a closed camera has its own number, apart from the general "not open" one.
  EXPECT_TRUE(Failed(cam->raw_Close()));
  EXPECT_EQ(Code(cam.get()), kDeviceCloseNotOpen);
  // No file was named yet, so Open fails with a settings number: device and settings failures are
  // reported through the same GetErrorCode.
  EXPECT_TRUE(Failed(cam->raw_Open()));
  EXPECT_EQ(Code(cam.get()), kSettingsNoFile);

  // Null arguments are refused, open or not.
  EXPECT_EQ(cam->raw_Grab(nullptr), platform::E_POINTER);
  // The camera is closed here, yet the number is the one for a null argument, so that check comes
  // before the one for an open camera.
  EXPECT_EQ(Code(cam.get()), kDeviceNullArgument);
  EXPECT_EQ(cam->raw_GetErrorCode(nullptr), platform::E_POINTER);
}

TEST_F(CameraTest, OpenCloseAndReopen) {
  Ref<VideoDevice> cam = OpenCamera();
  EXPECT_EQ(cam->GetTriggerSourceCount(), 2);
  EXPECT_EQ(cam->GetExposureTime(), 10000);
  cam->SetExposureTime(20000);
  cam->SetTriggerMode(1);
  cam->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
  cam->SetWoiWindow(0, Rect(64, 2, 127, 3).get(), components::kWoiWindowWriteAll);
  cam->EnableWoiWindow(2, 1, components::kWoiEnableAtOnce);

  // Open while open closes first and starts again from the file.
  cam->Open();
  EXPECT_TRUE(Probe(*cam).IsOpen());
  EXPECT_EQ(cam->GetExposureTime(), 10000);
  EXPECT_EQ(Probe(*cam).TriggerMode(), 0);
  EXPECT_EQ(Probe(*cam).WoiMode(), 0);
  Ref<RectObj> window0 = Rect(-1, -1, -1, -1);
  cam->GetWoiWindow(0, window0.get());
  EXPECT_EQ(window0->GetXs(), 0);
  EXPECT_EQ(window0->GetYe(), 9);
  EXPECT_EQ(cam->GetWoiWindowEnable(2), 0);

  cam->Close();
  EXPECT_FALSE(Probe(*cam).IsOpen());
  EXPECT_TRUE(Failed(cam->raw_Close()));
  EXPECT_EQ(Code(cam.get()), kDeviceCloseNotOpen);

  // A bad file leaves the camera closed, with the file's number.
  cam->Open();
  const auto bad = dir_.Write("bad.ini", "[Sensor]\nWidth=100\n");
  cam->SetVideoFile(CountedString::FromText(bad.string()));
  EXPECT_TRUE(Failed(cam->raw_Open()));
  EXPECT_EQ(Code(cam.get()), kSettingsOutOfLimits);
  EXPECT_FALSE(Probe(*cam).IsOpen());
}

// The reason GetErrorText gives belongs to the failure GetErrorCode reports,
// with enough in it (line, key, limit) for the user to mend a settings file.
TEST_F(CameraTest, ErrorTextSaysWhyTheLatestCallFailed) {
  const auto text = [](VideoDevice* cam) {
    CountedString t;
    EXPECT_EQ(cam->raw_GetErrorText(&t), platform::S_OK);
    return t.ToText();
  };
  {
    Ref<VideoDevice> fresh = MakeComponent<VideoDevice>(clock_);
    // Before any failure the reason is an empty text, not an error.
    EXPECT_EQ(text(fresh.get()), "");
    EXPECT_EQ(fresh->raw_GetErrorText(nullptr), platform::E_POINTER);
  }
  struct Case {
    const char* what;
    std::string file;  // empty: the small camera, opened
    std::function<void(VideoDevice*)> call;
    std::int32_t code;
    std::vector<std::string> words;
  };
  const auto none = [](VideoDevice*) {};
  const Case cases[] = {
      {"key beyond its limit",
       "[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=100\n",
       none,
       kSettingsOutOfLimits,
       {"4 行目", "Width", "100", "32"}},
      {"line that is no key", "[Sensor]\nWidth 2048\n", none, kSettingsSyntax, {"2 行目"}},
      {"value in another code page",
       "[CameraInfo]\nModel=\x83J\x83\x81\x83\x89\n[Sensor]\nHeight=x\x82\xA0\n",
       none,
       kSettingsBadValue,
       {"4 行目", "Height", "x??"}},
      {"window outside the sensor",
       "",
       [this](VideoDevice* cam) { cam->raw_SetWoiWindow(0, Rect(0, 60, 63, 65).get(), 17); },
       kDeviceWindowOutside,
       {"センサーの外"}},
      {"missing result",
       "",
       [](VideoDevice* cam) { cam->raw_GetTriggerSourceCount(nullptr); },
       kDeviceNullArgument,
       {"結果"}},
  };
  for (const Case& c : cases) {
    Ref<VideoDevice> cam;
    if (c.file.empty()) {
      cam = OpenCamera();
    } else {
      cam = MakeComponent<VideoDevice>(clock_);
      cam->SetVideoFile(CountedString::FromText(dir_.Write("reason.ini", c.file).string()));
      // For the rows with a file, Open itself is the failing call, and the row's own call does
      // nothing, so the number and reason of Open are still there to check.
      EXPECT_TRUE(Failed(cam->raw_Open())) << c.what;
    }
    c.call(cam.get());
    EXPECT_EQ(Code(cam.get()), c.code) << c.what;
    const std::string why = text(cam.get());
    // Each word is looked for by itself, so the sentence around it may be reworded without
    // breaking the test.
    for (const std::string& w : c.words) EXPECT_NE(why.find(w), std::string::npos) << c.what << ": " << why;
  }
}

TEST_F(CameraTest, OpenFailsForHostileFiles) {
  struct Case {
    const char* what;
    std::string content;
    std::int32_t error;
  };
  const Case cases[] = {
      {"empty is fine", "", kDeviceOk},
      {"binary", std::string("\0\1\2\3\xff\xfe", 6), kSettingsBinary},
      {"huge", std::string(kMaxSettingsBytes + 1, ';'), kSettingsTooLarge},
      {"10 MB line", "[Woi]\nWindow0=" + std::string(10 << 20, '1'), kSettingsTooLarge},
      {"negative size", "[Sensor]\nWidth=-64\nHeight=-2\n", kSettingsOutOfLimits},
      {"enormous size", "[Sensor]\nWidth=2147483648\n", kSettingsOutOfLimits},
      {"enormous digits", "[Sensor]\nHeight=1" + std::string(400, '0') + "\n", kSettingsOutOfLimits},
  };
  for (const Case& c : cases) {
    Ref<VideoDevice> cam = MakeComponent<VideoDevice>(clock_);
    cam->SetVideoFile(CountedString::FromText(dir_.Write("hostile.ini", c.content).string()));
    cam->raw_Open();
    EXPECT_EQ(Code(cam.get()), c.error) << c.what << ": " << cam->GetErrorText();
    EXPECT_EQ(Probe(*cam).IsOpen(), c.error == kDeviceOk) << c.what;
  }
  Ref<VideoDevice> cam = MakeComponent<VideoDevice>(clock_);
  cam->SetVideoFile(CountedString::FromText(dir_.path().string()));
  EXPECT_TRUE(Failed(cam->raw_Open()));
  EXPECT_EQ(Code(cam.get()), kSettingsIsFolder);
}

TEST_F(CameraTest, ExposureLimits) {
  Ref<VideoDevice> cam = OpenCamera();
  struct Case {
    std::int32_t us;
    bool ok;
  };
  // Both limits of the file, 100 and 500000, are themselves allowed, and one step beyond either is
  // refused. The accepted rows come first, so the camera holds 500000 while the refused ones are
  // tried.
  for (const Case c :
       {Case{100, true}, Case{500000, true}, Case{99, false}, Case{500001, false}, Case{0, false},
        Case{-1000, false}, Case{std::numeric_limits<std::int32_t>::max(), false}}) {
    const platform::Status s = cam->raw_SetExposureTime(c.us);
    EXPECT_EQ(platform::Succeeded(s), c.ok) << c.us;
    if (c.ok) {
      EXPECT_EQ(cam->GetExposureTime(), c.us);
    } else {
      EXPECT_EQ(Code(cam.get()), kDeviceExposureRange) << c.us;
      // A refused exposure must not be stored, nor may the camera report it back.
      EXPECT_NE(cam->GetExposureTime(), c.us);
    }
  }
}

TEST_F(CameraTest, TriggerModesAndTheirTiming) {
  Ref<VideoDevice> cam = OpenCamera();
  Ref<ImageBuffer> buf = Buffer();
  cam->SetupBuffer(buf.get());
  const auto capture = 10ms + 64us;  // exposure + 64 rows of 1 us

  // Mode 0: free run; a grab returns the next frame at its period.
  const auto t0 = clock_->Now();
  cam->Grab(buf.get());
  EXPECT_EQ(clock_->Now() - t0, capture);
  cam->Grab(buf.get());
  EXPECT_EQ(clock_->Now() - t0, 2 * capture);
  EXPECT_EQ(Probe(*cam).LastFrame(), 2u);
  // Frames missed while nobody grabbed still count.
  clock_->Advance(5 * capture + 1ms);
  cam->Grab(buf.get());
  EXPECT_EQ(Probe(*cam).LastFrame(), 8u);
  EXPECT_EQ(clock_->Now() - t0, 8 * capture);

  // Mode 1: the grab triggers at once and takes exposure plus read-out.
  cam->SetTriggerMode(1);
  clock_->Advance(3ms);
  auto before = clock_->Now();
  cam->Grab(buf.get());
  EXPECT_EQ(clock_->Now() - before, capture);
  EXPECT_EQ(Probe(*cam).LastFrame(), 9u);

  // Mode 2: waits for the next external pulse (every 50 ms from the mode change).
  cam->SetTriggerMode(2);
  const auto start = clock_->Now();
  clock_->Advance(20ms);
  cam->Grab(buf.get());
  EXPECT_EQ(clock_->Now() - start, 50ms + capture);
  cam->Grab(buf.get());  // the pulse at 50 ms is used up; the next comes at 100 ms
  EXPECT_EQ(clock_->Now() - start, 100ms + capture);
  EXPECT_EQ(Probe(*cam).LastFrame(), 11u);
}

TEST_F(CameraTest, ExternalTriggerTimesOutWhenNoPulseComes) {
  // No pulses at all, or pulses further apart than the time-out.
  for (const char* section : {"[Trigger]\nExternalPeriodMs=0\nTimeoutMs=300\n",
                              "[Trigger]\nExternalPeriodMs=1000\nTimeoutMs=300\n"}) {
    // Two trigger sources are needed, because with one the camera refuses mode 2 and no time-out
    // could be reached.
    Ref<VideoDevice> cam = OpenCamera(std::string("[CameraInfo]\nTriggerSourceCount=2\n") + section);
    Ref<ImageBuffer> buf = Buffer();
    cam->SetupBuffer(buf.get());
    cam->SetTriggerMode(2);
    std::uint64_t seq_before = 0, seq_after = 0;
    buf->raw_GetSequence(&seq_before);
    const auto before = clock_->Now();
    EXPECT_TRUE(Failed(cam->raw_Grab(buf.get()))) << section;
    EXPECT_EQ(Code(cam.get()), kDeviceTriggerTimeout);
    // The grab waits for the whole time-out, no more and no less, also when the next pulse is
    // known to be 1000 ms away.
    EXPECT_EQ(clock_->Now() - before, 300ms);
    buf->raw_GetSequence(&seq_after);
    EXPECT_EQ(seq_after, seq_before) << "the buffer is left alone";
  }
}

// The slowest grab the limits allow: the longest time-out for a pulse that
// comes at its end, the longest exposure, the most rows at the longest line
// time. It stays within a few seconds, and so does the one that times out.
TEST_F(CameraTest, NoGrabWithinTheLimitsTakesMoreThanAFewSeconds) {
  const std::string trigger =
      "[CameraInfo]\nTriggerSourceCount=2\n[Trigger]\nDefaultMode=2\nTimeoutMs=3000\n";
  // The first string ends inside [Trigger], so ExternalPeriodMs has to come first here to land in
  // that section. The longest wait adds up to 3 s for the pulse, 2 s of exposure and 8192 rows of
  // 100 us, about 0.82 s: 5.82 s in all, under the 6 s allowed.
  const std::string slowest = trigger +
                              "ExternalPeriodMs=3000\n[Sensor]\nWidth=64\nHeight=8192\nLineTimeNs=100000\n"
                              "[Exposure]\nMaxUs=2000000\nDefaultUs=2000000\n";
  for (const std::string& file : {slowest, trigger + "ExternalPeriodMs=0\n"}) {
    Ref<VideoDevice> cam = OpenCamera(file);
    Ref<ImageBuffer> buf = Buffer();
    cam->SetupBuffer(buf.get());
    const auto before = clock_->Now();
    // The raw call is used because the file without pulses makes this grab fail, and only the time
    // it takes matters here.
    cam->raw_Grab(buf.get());
    EXPECT_LE(clock_->Now() - before, 6s) << file;
  }
}

TEST_F(CameraTest, TriggerModeChecks) {
  Ref<VideoDevice> one_source = OpenCamera("[CameraInfo]\nTriggerSourceCount=1\n");
  EXPECT_TRUE(Failed(one_source->raw_SetTriggerMode(2)));
  EXPECT_EQ(Code(one_source.get()), kDeviceNoExternalTrigger);
  EXPECT_EQ(Probe(*one_source).TriggerMode(), 0);
  for (std::int32_t mode : {-1, 3, 17}) {
    EXPECT_TRUE(Failed(one_source->raw_SetTriggerMode(mode))) << mode;
    EXPECT_EQ(Code(one_source.get()), kDeviceBadTriggerMode) << mode;
  }
  one_source->SetTriggerMode(1);
  EXPECT_EQ(Probe(*one_source).TriggerMode(), 1);
}

TEST_F(CameraTest, SetWoiWindowTakesOnlyWindowsOnTheGrid) {
  Ref<VideoDevice> cam = OpenCamera();  // sensor 256 x 64
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double xs, ys, xe, ye;
    std::int32_t error;
  };
  const Case cases[] = {
      {0, 0, 63, 1, kDeviceOk},       // smallest window
      {192, 62, 255, 63, kDeviceOk},  // bottom-right corner
      {0, 0, 255, 63, kDeviceOk},     // whole sensor
      {32, 10, 159, 19, kDeviceOk},
      {16, 0, 79, 1, kDeviceWindowOffGrid},   // left not a multiple of 32
      {0, 0, 79, 1, kDeviceWindowOffGrid},    // width 80
      {0, 0, 31, 1, kDeviceWindowOffGrid},    // width 32 < 64
      {0, 1, 63, 2, kDeviceWindowOffGrid},    // odd top
      {0, 0, 63, 2, kDeviceWindowOffGrid},    // height 3
      {0.5, 0, 63, 1, kDeviceWindowOffGrid},  // fraction
      {0, 0, 63.5, 1, kDeviceWindowOffGrid},
      {nan, 0, 63, 1, kDeviceWindowOffGrid},
      {0, 0, inf, 1, kDeviceWindowOffGrid},
      {0, 0, 1e12, 1, kDeviceWindowOffGrid},
      {32, 10, 95, 9, kDeviceWindowEmpty},  // height 0 (what alignment makes of a flat rectangle)
      {32, 0, 95, -1, kDeviceWindowEmpty},
      {96, 0, 31, 1, kDeviceWindowEmpty},  // right of left edge
      {-32, 0, 31, 1, kDeviceWindowOutside},
      {0, -2, 63, 1, kDeviceWindowOutside},
      {224, 0, 287, 1, kDeviceWindowOutside},  // past the right edge
      {0, 62, 63, 65, kDeviceWindowOutside},   // past the bottom
  };
  for (const Case& c : cases) {
    Ref<RectObj> rect = Rect(c.xs, c.ys, c.xe, c.ye);
    const platform::Status s = cam->raw_SetWoiWindow(7, rect.get(), components::kWoiWindowWriteAll);
    const std::string what = std::to_string(c.xs) + "," + std::to_string(c.ys) + "," + std::to_string(c.xe) +
                             "," + std::to_string(c.ye);
    if (c.error == kDeviceOk) {
      EXPECT_EQ(s, platform::S_OK) << what << ": " << cam->GetErrorText();
      Ref<RectObj> back = Rect(-1, -1, -1, -1);
      cam->GetWoiWindow(7, back.get());
      EXPECT_EQ(back->GetXs(), c.xs);
      EXPECT_EQ(back->GetYs(), c.ys);
      EXPECT_EQ(back->GetXe(), c.xe);
      EXPECT_EQ(back->GetYe(), c.ye);
    } else {
      EXPECT_TRUE(Failed(s)) << what;
      EXPECT_EQ(Code(cam.get()), c.error) << what;
    }
  }
  // A refused window keeps what it had.
  Ref<RectObj> back = Rect(-1, -1, -1, -1);
  cam->GetWoiWindow(7, back.get());
  EXPECT_EQ(back->GetXs(), 32);
  EXPECT_EQ(back->GetYe(), 19);
}

TEST_F(CameraTest, WindowArgumentsOutsideTheirRangesFail) {
  Ref<VideoDevice> cam = OpenCamera();
  Ref<RectObj> rect = Rect(0, 0, 63, 1);
  std::int16_t on = 0;
  VideoDevice* d = cam.get();
  struct Case {
    const char* what;
    std::function<platform::Status()> call;
    std::int32_t error;
  };
  const Case cases[] = {
      {"SetWoiWindow -1", [&] { return d->raw_SetWoiWindow(-1, rect.get(), components::kWoiWindowWriteAll); },
       kDeviceBadWindowNumber},
      {"SetWoiWindow 16", [&] { return d->raw_SetWoiWindow(16, rect.get(), components::kWoiWindowWriteAll); },
       kDeviceBadWindowNumber},
      {"SetWoiWindow flags 0", [&] { return d->raw_SetWoiWindow(0, rect.get(), 0); }, kDeviceBadWindowFlags},
      {"SetWoiWindow null", [&] { return d->raw_SetWoiWindow(0, nullptr, components::kWoiWindowWriteAll); },
       kDeviceNullArgument},
      {"GetWoiWindow 16", [&] { return d->raw_GetWoiWindow(16, rect.get()); }, kDeviceBadWindowNumber},
      {"GetWoiWindow null", [&] { return d->raw_GetWoiWindow(0, nullptr); }, kDeviceNullArgument},
      {"EnableWoiWindow 16", [&] { return d->raw_EnableWoiWindow(16, 1, components::kWoiEnableAtOnce); },
       kDeviceBadWindowNumber},
      {"EnableWoiWindow on 2", [&] { return d->raw_EnableWoiWindow(0, 2, components::kWoiEnableAtOnce); },
       kDeviceBadEnableValue},
      {"EnableWoiWindow flags 0", [&] { return d->raw_EnableWoiWindow(0, 1, 0); }, kDeviceBadEnableFlags},
      {"GetWoiWindowEnable -1", [&] { return d->raw_GetWoiWindowEnable(-1, &on); }, kDeviceBadWindowNumber},
      {"GetWoiWindowEnable null", [&] { return d->raw_GetWoiWindowEnable(0, nullptr); }, kDeviceNullArgument},
      {"SetWoiMode 2", [&] { return d->raw_SetWoiMode(2, 0); }, kDeviceBadWoiMode},
      {"SetWoiMode reserved 1",
       [&] { return d->raw_SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved + 1); },
       kDeviceBadWoiModeArg},
      {"SetupBuffer null", [&] { return d->raw_SetupBuffer(nullptr); }, kDeviceNullArgument},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Failed(c.call())) << c.what;
    EXPECT_EQ(Code(d), c.error) << c.what;
  }
  EXPECT_EQ(d->GetWoiWindowEnable(0), 1) << "nothing was changed";
  EXPECT_EQ(Probe(*d).WoiMode(), 0);
}

// A rectangle whose every get and put fails, and a buffer that takes no format.
class BrokenRect final : public platform::ComponentBase<components::IRectObj> {
 public:
  // The getters write nothing, so a caller that went on despite the failure would use a number it
  // never received.
  platform::Status raw_GetXs(double*) override { return platform::E_FAIL; }
  platform::Status raw_GetYs(double*) override { return platform::E_FAIL; }
  platform::Status raw_GetXe(double*) override { return platform::E_FAIL; }
  platform::Status raw_GetYe(double*) override { return platform::E_FAIL; }
  platform::Status raw_PutXs(double) override { return platform::E_FAIL; }
  platform::Status raw_PutYs(double) override { return platform::E_FAIL; }
  platform::Status raw_PutXe(double) override { return platform::E_FAIL; }
  platform::Status raw_PutYe(double) override { return platform::E_FAIL; }
};

TEST_F(CameraTest, FailingRectanglesAndBuffersAreReported) {
  Ref<VideoDevice> cam = OpenCamera();
  Ref<BrokenRect> rect = MakeComponent<BrokenRect>();
  // Setting a window reads the rectangle and getting one writes it; a failure either way is
  // reported under the same number.
  EXPECT_TRUE(Failed(cam->raw_SetWoiWindow(0, rect.get(), components::kWoiWindowWriteAll)));
  EXPECT_EQ(Code(cam.get()), kDeviceRectAccess);
  EXPECT_TRUE(Failed(cam->raw_GetWoiWindow(0, rect.get())));
  EXPECT_EQ(Code(cam.get()), kDeviceRectAccess);

  // A buffer no format fits in.
  Ref<SpanBuffer> buf = MakeComponent<SpanBuffer>(components::PixelSpan{}, platform::E_OUTOFMEMORY);
  // The buffer's own status is passed on as it is, while the number says that the setup failed.
  EXPECT_EQ(cam->raw_SetupBuffer(buf.get()), platform::E_OUTOFMEMORY);
  EXPECT_EQ(Code(cam.get()), kDeviceSetupFailed);
  EXPECT_TRUE(Failed(cam->raw_Grab(buf.get())));
  // The buffer is still 0 x 0 and the sensor is 256 x 64, so Grab refuses it before any pixel is
  // written.
  EXPECT_EQ(Code(cam.get()), kDeviceBufferMismatch);
}

TEST_F(CameraTest, WindowEnableStatesComeFromTheFile) {
  Ref<VideoDevice> cam = OpenCamera();
  EXPECT_EQ(cam->GetWoiWindowEnable(0), 1);
  EXPECT_EQ(cam->GetWoiWindowEnable(1), 1);
  EXPECT_EQ(cam->GetWoiWindowEnable(2), 0);
  // The two windows are switched in opposite directions, so a call that turned everything on, or
  // off, would be noticed.
  cam->EnableWoiWindow(2, 1, components::kWoiEnableAtOnce);
  cam->EnableWoiWindow(0, 0, components::kWoiEnableAtOnce);
  EXPECT_EQ(cam->GetWoiWindowEnable(2), 1);
  EXPECT_EQ(cam->GetWoiWindowEnable(0), 0);

  // Moving a window leaves it switched as it was.
  cam->SetWoiWindow(2, Rect(64, 40, 127, 41).get(), components::kWoiWindowWriteAll);
  cam->SetWoiWindow(0, Rect(0, 2, 63, 11).get(), components::kWoiWindowWriteAll);
  EXPECT_EQ(cam->GetWoiWindowEnable(2), 1);
  EXPECT_EQ(cam->GetWoiWindowEnable(0), 0);
}

TEST_F(CameraTest, ChunkModeStacksTheEnabledWindows) {
  Ref<VideoDevice> cam = OpenCamera();
  Ref<ImageBuffer> chunk = Buffer();
  // This works because the small camera's file has WoiUsable=TRUE.
  cam->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
  cam->SetupBuffer(chunk.get());
  // Windows 0 (64 x 10) and 1 (128 x 6): as wide as the widest, as high as both.
  EXPECT_EQ(chunk->GetWidth(), 128);
  EXPECT_EQ(chunk->GetHeight(), 16);

  cam->EnableWoiWindow(2, 1, components::kWoiEnableAtOnce);  // 64 x 2 more
  // Switching a window on does not touch a buffer that is already set up; the extra 2 rows appear
  // with this call.
  cam->SetupBuffer(chunk.get());
  EXPECT_EQ(chunk->GetWidth(), 128);
  EXPECT_EQ(chunk->GetHeight(), 18);

  // Normal mode sets up the whole sensor, whichever buffer it is given.
  cam->SetWoiMode(components::kWoiModeNormal, components::kWoiModeReserved);
  cam->SetupBuffer(chunk.get());
  EXPECT_EQ(chunk->GetWidth(), 256);
  EXPECT_EQ(chunk->GetHeight(), 64);
}

TEST_F(CameraTest, ChunkPixelsAreThoseOfTheFullFrame) {
  // Software trigger, so both cameras deliver frame 1.
  Ref<VideoDevice> full_cam = OpenCamera();
  Ref<VideoDevice> chunk_cam = OpenCamera();
  Ref<ImageBuffer> full = Buffer();
  Ref<ImageBuffer> chunk = Buffer();
  for (VideoDevice* cam : {full_cam.get(), chunk_cam.get()}) {
    cam->SetTriggerMode(1);
    cam->SetExposureTime(17000);
  }
  full_cam->SetupBuffer(full.get());
  full_cam->Grab(full.get());
  chunk_cam->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
  chunk_cam->EnableWoiWindow(2, 1, components::kWoiEnableAtOnce);
  chunk_cam->SetupBuffer(chunk.get());
  // Left over from an earlier image: the grab itself must black out the padding.
  std::memset(chunk->GetPixels().data, 0xEE, 128 * 18);
  chunk_cam->Grab(chunk.get());
  ASSERT_EQ(Probe(*full_cam).LastFrame(), Probe(*chunk_cam).LastFrame());

  const auto f = Pixels(full.get());
  const auto c = Pixels(chunk.get());
  struct Win {
    int xs, ys, w, h, row;
  };
  for (const Win win : {Win{0, 0, 64, 10, 0}, Win{96, 20, 128, 6, 10}, Win{32, 40, 64, 2, 16}}) {
    for (int y = 0; y < win.h; ++y) {
      for (int x = 0; x < 128; ++x) {
        const std::uint8_t expect = x < win.w ? f[(win.ys + y) * 256 + win.xs + x] : 0;  // padded with black
        ASSERT_EQ(c[(win.row + y) * 128 + x], expect)
            << "window at " << win.xs << "," << win.ys << " x " << x << " y " << y;
      }
    }
  }
}

TEST_F(CameraTest, ChunkModeReadsFewerRowsAndIsFaster) {
  Ref<VideoDevice> cam = OpenCamera();
  Ref<ImageBuffer> buf = Buffer();
  // With the software trigger a grab takes just exposure and read-out, with no wait for a running
  // frame mixed in.
  cam->SetTriggerMode(1);
  cam->SetupBuffer(buf.get());
  auto before = clock_->Now();
  cam->Grab(buf.get());
  const auto full_time = clock_->Now() - before;

  cam->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
  cam->SetupBuffer(buf.get());
  before = clock_->Now();
  cam->Grab(buf.get());
  EXPECT_EQ(full_time, 10ms + 64us);
  // Windows 0 and 1 have 10 + 6 = 16 rows at 1 us each. The exposure part is the same in both
  // modes; only the read-out gets shorter.
  EXPECT_EQ(clock_->Now() - before, 10ms + 16us);
}

TEST_F(CameraTest, GrabAndSetupFailForTheWrongBufferOrNoWindow) {
  Ref<VideoDevice> cam = OpenCamera();
  Ref<ImageBuffer> never_set_up = Buffer();
  Ref<ImageBuffer> normal = Buffer();
  Ref<ImageBuffer> chunk = Buffer();
  cam->SetupBuffer(normal.get());
  cam->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
  cam->SetupBuffer(chunk.get());

  // CHUNK mode: a full-size buffer and an empty one are both refused.
  for (ImageBuffer* wrong : {normal.get(), never_set_up.get()}) {
    // Kept to show that a refused grab writes nothing. For the buffer that was never set up this
    // is an empty vector.
    const auto before = Pixels(wrong);
    EXPECT_TRUE(Failed(cam->raw_Grab(wrong)));
    EXPECT_EQ(Code(cam.get()), kDeviceBufferMismatch);
    EXPECT_EQ(Pixels(wrong), before);
  }
  // Changing the windows makes the chunk buffer out of date.
  cam->EnableWoiWindow(2, 1, components::kWoiEnableAtOnce);
  // The buffer has the 16 rows of two windows, and the third window makes it 18.
  EXPECT_TRUE(Failed(cam->raw_Grab(chunk.get())));
  EXPECT_EQ(Code(cam.get()), kDeviceBufferMismatch);
  cam->SetupBuffer(chunk.get());
  cam->Grab(chunk.get());

  // No window on: both fail with their own numbers.
  for (int n = 0; n < kWoiWindowCount; ++n) cam->EnableWoiWindow(n, 0, components::kWoiEnableAtOnce);
  EXPECT_TRUE(Failed(cam->raw_SetupBuffer(chunk.get())));
  EXPECT_EQ(Code(cam.get()), kDeviceSetupNoWindow);
  EXPECT_TRUE(Failed(cam->raw_Grab(chunk.get())));
  EXPECT_EQ(Code(cam.get()), kDeviceGrabNoWindow);

  // Normal mode: the chunk-sized buffer is refused.
  cam->EnableWoiWindow(0, 1, components::kWoiEnableAtOnce);
  // With window 0 alone the buffer becomes 64 x 10, far from the 256 x 64 that normal mode needs.
  cam->SetupBuffer(chunk.get());
  cam->SetWoiMode(components::kWoiModeNormal, components::kWoiModeReserved);
  EXPECT_TRUE(Failed(cam->raw_Grab(chunk.get())));
  EXPECT_EQ(Code(cam.get()), kDeviceBufferMismatch);
  // This buffer was set up at the start of the test and is still good: what counts is whether its
  // format fits the present mode, not which buffer was set up last.
  cam->Grab(normal.get());
}

// The CHUNK image is one image of the buffer, at most 16384 rows: a window set
// that would need more is refused where it is made, with the reason, and the
// camera goes on with the windows it had, in either read-out.
TEST_F(CameraTest, WindowsThatAddUpToMoreThanAChunkImageAreRefused) {
  Ref<VideoDevice> cam = OpenCamera(
      "[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=64\nHeight=8192\nLineTimeNs=100\n"
      "[Exposure]\nMinUs=1\nDefaultUs=1\n[Woi]\nWindow0=0,0,63,8191\nEnable0=1\nWindow1=0,0,63,4095\n"
      "Enable1=1\nWindow2=0,0,63,8191\nEnable2=0\nWindow3=0,0,63,1\nEnable3=0\n");
  const auto set = [&](int n, int ye) {
    return cam->raw_SetWoiWindow(n, Rect(0, 0, 63, ye).get(), components::kWoiWindowWriteAll);
  };
  // 8192 + 4096 rows, and window 2 would add 8192.
  EXPECT_TRUE(Failed(cam->raw_EnableWoiWindow(2, 1, components::kWoiEnableAtOnce)));
  EXPECT_EQ(Code(cam.get()), kDeviceChunkTooLarge);
  EXPECT_EQ(cam->GetErrorText(),
            "有効なウィンドウが合わせて 20480 行あります。CHUNK 画像は 16384 行までです");
  EXPECT_EQ(cam->GetWoiWindowEnable(2), 0);
  // A window that is off may be anything on the sensor; an enabled one may
  // grow as far as the image holds, and no further.
  EXPECT_EQ(set(3, 8191), platform::S_OK);
  EXPECT_EQ(set(3, 1), platform::S_OK);
  cam->EnableWoiWindow(3, 1, components::kWoiEnableAtOnce);
  EXPECT_EQ(set(3, 4095), platform::S_OK);
  EXPECT_TRUE(Failed(set(3, 4097)));
  EXPECT_EQ(Code(cam.get()), kDeviceChunkTooLarge);

  // What the camera kept reads out, in CHUNK mode and in normal mode.
  Ref<ImageBuffer> chunk = Buffer();
  cam->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
  cam->SetupBuffer(chunk.get());
  EXPECT_EQ(chunk->GetHeight(), kMaxChunkRows);
  cam->Grab(chunk.get());
  Ref<ImageBuffer> normal = Buffer();
  cam->SetWoiMode(components::kWoiModeNormal, components::kWoiModeReserved);
  cam->SetupBuffer(normal.get());
  cam->Grab(normal.get());
}

TEST_F(CameraTest, NoChunkModeWhenTheFileForbidsWoi) {
  Ref<VideoDevice> cam = OpenCamera("[CameraInfo]\nWoiUsable=False\n");
  EXPECT_TRUE(Failed(cam->raw_SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved)));
  EXPECT_EQ(Code(cam.get()), kDeviceWoiNotUsable);
  EXPECT_EQ(Probe(*cam).WoiMode(), 0);
  cam->SetWoiMode(components::kWoiModeNormal, components::kWoiModeReserved);
}

TEST_F(CameraTest, BrightnessFollowsExposureAndSaturates) {
  Ref<VideoDevice> cam = OpenCamera("[Sensor]\nWidth=512\nHeight=256\n[Exposure]\nReferenceUs=10000\n");
  Ref<ImageBuffer> buf = Buffer();
  cam->SetTriggerMode(1);
  cam->SetupBuffer(buf.get());
  // The grey wedge along the top: 16 steps of 32 pixels from 0 to 255.
  auto wedge_mean = [&](std::int32_t us) {
    cam->SetExposureTime(us);
    cam->Grab(buf.get());
    return Mean(buf.get(), 0, 0, 512, 16);
  };
  const double nominal = wedge_mean(10000);
  // Sixteen even steps from 0 to 255 are 17 apart and average 127.5, reached when the exposure
  // equals ReferenceUs.
  EXPECT_NEAR(nominal, 127.5, 1.0);
  const double dark = wedge_mean(5000);
  const double bright = wedge_mean(20000);
  EXPECT_NEAR(dark, nominal / 2, 1.0);
  EXPECT_GT(bright, nominal);
  // At double exposure the steps 0 to 119 become 0 to 238 and the eight from 136 up stop at 255.
  // The mean is then about 187, not 255.
  EXPECT_LT(bright, 2 * nominal) << "the upper steps saturate";
  // At 50 times the reference even the step of 17 is far past 255, and black stays 0. The mean
  // 239.0625 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(wedge_mean(500000), 255.0 * 15 / 16 + 0.0 * 1 / 16) << "all but the black step saturate";
}

TEST_F(CameraTest, FramesDifferAndRepeatExactly) {
  Ref<VideoDevice> a = OpenCamera();
  Ref<VideoDevice> b = OpenCamera();
  Ref<ImageBuffer> buf_a = Buffer();
  Ref<ImageBuffer> buf_b = Buffer();
  a->SetTriggerMode(1);
  b->SetTriggerMode(1);
  a->SetupBuffer(buf_a.get());
  b->SetupBuffer(buf_b.get());
  a->Grab(buf_a.get());
  const auto first = Pixels(buf_a.get());
  a->Grab(buf_a.get());
  EXPECT_NE(Pixels(buf_a.get()), first) << "the moving part and the counter change";
  // The first camera has already grabbed twice and moved the shared clock on, so an equal picture
  // shows that the content follows the camera's own frame number and not the time.
  b->Grab(buf_b.get());
  EXPECT_EQ(Pixels(buf_b.get()), first) << "frame 1 is always the same picture";
}

TEST_F(CameraTest, MovingPartAdvancesEachFrame) {
  // The scene is used directly, without a camera, so any frame number can be asked for without
  // grabbing up to it.
  Scene scene;
  ASSERT_TRUE(scene.Init(2048, 1088, 10000));
  int x1, y1, x2, y2;
  scene.PartPosition(1, &x1, &y1);
  scene.PartPosition(2, &x2, &y2);
  EXPECT_EQ(x2 - x1, Scene::kPartStep);
  EXPECT_EQ(y1, y2);
  // It wraps around rather than leaving the picture for good.
  scene.PartPosition((2048 + Scene::kPartSize) / Scene::kPartStep + 1, &x2, &y2);
  EXPECT_EQ(x2, x1);
}

TEST_F(CameraTest, AdvancingAFrameGivesTheFrameRenderedAnew) {
  struct Case {
    int width, height;
    std::uint64_t from, to;
    int x, y, w, h;  // the region
  };
  const Case cases[] = {
      {256, 64, 1, 2, 0, 0, 256, 64},        // the next frame, the part entering at the left
      {256, 64, 2, 1, 0, 0, 256, 64},        // back
      {256, 64, 17, 18, 0, 0, 256, 64},      // the part leaving at the right and wrapping around
      {2048, 1088, 5, 9, 0, 0, 2048, 1088},  // frames skipped; another counter digit
      {96, 40, 3, 4, 0, 0, 96, 40},          // the part over the counter
      {256, 64, 7, 8, 32, 8, 100, 30},       // a region of the frame
  };
  for (const Case& c : cases) {
    Scene scene;
    ASSERT_TRUE(scene.Init(c.width, c.height, 10000));
    scene.SetExposure(7000);
    const std::size_t bytes = static_cast<std::size_t>(c.w) * c.h;
    std::vector<std::uint8_t> advanced(bytes), fresh(bytes);
    scene.Render(c.from, c.x, c.y, c.w, c.h, advanced.data(), c.w);
    scene.Advance(c.from, c.to, c.x, c.y, c.w, c.h, advanced.data(), c.w);
    scene.Render(c.to, c.x, c.y, c.w, c.h, fresh.data(), c.w);
    EXPECT_EQ(advanced, fresh) << c.width << "x" << c.height << " " << c.from << " -> " << c.to;
  }
}

TEST_F(CameraTest, EveryGrabGivesTheWholeFrameWhateverTheStoreHeld) {
  // Grabs into a buffer whose shown store is held, as the view holds it, so
  // that the stores take turns; each frame must be frame n drawn in full,
  // also after what may leave a store with something else in it.
  Ref<VideoDevice> cam = OpenCamera();
  Ref<ImageBuffer> buf = Buffer();
  Ref<ImageBuffer> other = Buffer();
  cam->SetTriggerMode(1);  // frame after frame: 1, 2, 3, ...
  cam->SetupBuffer(buf.get());
  cam->SetupBuffer(other.get());
  Scene reference;
  ASSERT_TRUE(reference.Init(256, 64, 10000));
  std::int32_t exposure = 10000;
  std::uint64_t n = 0;
  std::shared_ptr<const void> shown;
  const std::function<void()> steps[] = {
      [] {},
      [] {},
      [&] { shown.reset(); },  // nothing held: the same store again
      [&] { exposure = 20000, cam->SetExposureTime(exposure); },
      [&] { cam->SetupBuffer(buf.get()); },  // black again
      [&] {
        // Written by someone else and marked.
        components::PixelSpan px;
        ASSERT_EQ(buf->raw_GetPixelsToFill(&px), platform::S_OK);
        std::memset(px.data, 7, static_cast<std::size_t>(px.stride) * px.height);
        buf->raw_MarkChanged();
      },
      [&] { cam->Grab(other.get()), ++n; },  // another buffer between
      [&] { shown = other->HoldPixels(); },
      [] {},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    for (int k = 0; k < 3; ++k) {
      cam->Grab(buf.get());
      ++n;
      if (k != 1 || i != 2) shown = buf->HoldPixels();
      reference.SetExposure(exposure);
      std::vector<std::uint8_t> expected(256 * 64);
      reference.Render(n, 0, 0, 256, 64, expected.data(), 256);
      ASSERT_EQ(Pixels(buf.get()), expected) << "step " << i << ", grab " << k << ", frame " << n;
    }
  }
}

TEST_F(CameraTest, ShippedSamplesOpenAndGrab) {
  for (const char* name : {"ZC9_Standard.ini", "ZC9_NoWoi.ini", "ZC9_LongExposure.ini"}) {
    Ref<VideoDevice> cam = MakeComponent<VideoDevice>(clock_);
    cam->SetVideoFile(CountedString::FromText((SamplesDir() / name).string()));
    ASSERT_EQ(cam->raw_Open(), platform::S_OK) << name << ": " << cam->GetErrorText();
    Ref<ImageBuffer> buf = Buffer();
    cam->SetupBuffer(buf.get());
    cam->Grab(buf.get());
    if (Probe(*cam).Settings().woiUsable) {
      cam->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
      cam->SetupBuffer(buf.get());
      cam->Grab(buf.get());
    }
  }
}

TEST_F(CameraTest, RegisteredComponentUsesTheDefaultClock) {
  platform::ClassTableScope classes;
  RegisterImagingComponents();
  // A camera made through the class table is not handed a clock as in the other tests, so the
  // instant clock is made the default before the camera is created.
  ScopedDefaultClock scoped(clock_);
  auto cam = platform::CreateComponent<components::IVideoDevice>(components::kClsidVideoDevice);
  ASSERT_TRUE(cam);
  auto buf = platform::CreateComponent<components::IImageBuffer>(components::kClsidImageBuffer);
  ASSERT_TRUE(buf);
  cam->SetVideoFile(CountedString::FromText((SamplesDir() / "ZC9_Standard.ini").string()));
  cam->Open();
  cam->SetupBuffer(buf.get());
  const auto before = clock_->Now();
  cam->Grab(buf.get());
  EXPECT_GT(clock_->Now(), before) << "the grab waited on the instant clock";
  cam->Close();
  EXPECT_TRUE(Failed(cam->raw_Close()));
  // This goes through the interface, so the error number is available to callers that do not know
  // the VideoDevice class.
  EXPECT_EQ(cam->GetErrorCode(), kDeviceCloseNotOpen);
}

}  // namespace
}  // namespace imaging
