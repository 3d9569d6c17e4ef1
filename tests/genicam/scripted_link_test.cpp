// The GenICam camera over a scripted connection: what no fake camera does on
// demand (losing the connection, damaged or wrong frames, a coarse grid).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/status.h"
#include "capture/capture_dlg.h"
#include "files/image_file.h"
#include "genicam/camera_link.h"
#include "genicam/genicam_device.h"
#include "genicam/genicam_errors.h"
#include "genicam/video_device_selector.h"
#include "genicam_test_util.h"
#include "pixels/pixel_formats.h"
#include "register.h"
#include "simulated/video_device.h"
#include "support/device_probe.h"
#include "support/harness.h"
#include "support/reason_text.h"
#include "values/instant_clock.h"

namespace genicamtest {
namespace {

using genicam::CameraLink;
using genicam::Frame;
using genicam::LinkError;
using genicam::WaitResult;

// Default for the offered, current and sent formats alike, so a script left as it is describes a
// camera that agrees with itself.
constexpr std::uint32_t kMono8 = 0x01080001;

// A camera that answers from a script and counts every call.
struct Script {
  genicam::Geometry geometry{640, 480, 1, 1, 1, 1, 1, 1};
  std::deque<WaitResult> waits;           // one per Wait; empty: a good frame
  std::vector<std::string> before_waits;  // "Drain" or "KeepNewest", each call
  bool lost = false;
  std::int32_t frame_width = -1;  // -1: the region's size
  std::vector<genicam::CameraFormat> formats{{"Mono8", kMono8}};
  std::uint32_t current = kMono8;
  std::string format_set;           // the name the device set
  std::uint32_t sent = kMono8;      // the format of the frames
  std::vector<std::uint8_t> frame;  // the frame's bytes; empty: 0x42 throughout
  int calls = 0;
  // Backing store of the frame last handed out. Wait gives the device a pointer into it, so it
  // lives here rather than in Wait, and the next good frame overwrites it.
  std::vector<std::uint8_t> pixels;
  // The last region the device set; good frames take their height from it and, unless frame_width
  // says otherwise, their width.
  genicam::Region region;
  // Where set, a damaged frame takes this long to come, on this clock; each
  // Wait's time-out is kept.
  imaging::InstantClock* clock = nullptr;
  std::chrono::microseconds damaged_after{0};
  std::vector<std::int64_t> wait_timeouts_us;
};
// The connect function is passed as a plain function pointer and can carry no state, so the link
// finds its script through this global. The fixture sets it; a link must not be called while it is
// null.
Script* script = nullptr;

class ScriptedLink final : public CameraLink {
 public:
  bool Lost() const override { return script->lost; }
  LinkError GetGeometry(genicam::Geometry* g) override {
    ++script->calls;
    *g = script->geometry;
    return {};
  }
  LinkError GetPixelFormats(std::vector<genicam::CameraFormat>* formats, std::uint32_t* current) override {
    ++script->calls;
    *formats = script->formats;
    *current = script->current;
    return {};
  }
  LinkError SetPixelFormat(const std::string& name) override {
    ++script->calls;
    script->format_set = name;
    return {};
  }
  LinkError SetRegion(const genicam::Region& r) override {
    ++script->calls;
    script->region = r;
    return {};
  }
  LinkError GetExposureBounds(double* lo, double* hi) override {
    ++script->calls;
    *lo = 10;
    *hi = 1e6;
    return {};
  }
  LinkError SetExposure(double) override { return Called(); }
  LinkError GetExposure(double* us) override {
    *us = 9999.6;
    return Called();
  }
  bool FrameRate(double*, double*, double*) override {
    ++script->calls;
    return false;
  }
  LinkError SetFrameRate(double) override { return Called(); }
  bool HasTriggerSource(const std::string&) override {
    ++script->calls;
    return true;
  }
  LinkError SetTrigger(genicam::TriggerKind, const std::string&) override { return Called(); }
  LinkError SoftwareTrigger() override { return Called(); }
  void Drain() override {
    ++script->calls;
    script->before_waits.push_back("Drain");
  }
  void KeepNewest() override {
    ++script->calls;
    script->before_waits.push_back("KeepNewest");
  }
  WaitResult Wait(std::int64_t timeout_us, Frame* frame, std::string* why) override {
    ++script->calls;
    script->wait_timeouts_us.push_back(timeout_us);
    WaitResult r = WaitResult::kFrame;
    if (!script->waits.empty()) {
      r = script->waits.front();
      script->waits.pop_front();
    }
    if (r == WaitResult::kIncomplete) *why = "damaged";
    if (r == WaitResult::kIncomplete && script->clock) script->clock->Advance(script->damaged_after);
    if (r != WaitResult::kFrame) return r;
    const std::int32_t w = script->frame_width < 0 ? script->region.width : script->frame_width;
    if (script->frame.empty()) {
      script->pixels.assign(static_cast<std::size_t>(w) * script->region.height, 0x42);
    } else {
      script->pixels = script->frame;
    }
    *frame =
        Frame{script->pixels.data(), script->pixels.size(), w, script->region.height, 0, 0, 7, script->sent};
    return r;
  }
  void GiveBack() override {}

 private:
  static LinkError Called() {
    ++script->calls;
    return {};
  }
};

// Always connects; the options are ignored and the error is left unwritten.
std::unique_ptr<CameraLink> ConnectScripted(const genicam::LinkOptions&, LinkError*) {
  return std::make_unique<ScriptedLink>();
}

class ScriptedCamera : public ::testing::Test {
 protected:
  // The link reads the script as soon as a camera opens, so the pointer is set before any test
  // body runs. Cameras local to a test are released before the destructor clears it.
  ScriptedCamera() { script = &s; }
  ~ScriptedCamera() override { script = nullptr; }
  // Settings for the script must be made before this call if opening reads them, such as the
  // geometry and the formats. Every call writes the same file name again.
  platform::Ref<genicam::GenicamDevice> Open(const std::string& sections = "") {
    return OpenDevice(files.Write("scripted.ini", FakeSettings(sections, "TimeoutMs=50\n")),
                      &ConnectScripted);
  }
  // A buffer set up and filled with 0xAB.
  platform::Ref<imaging::ImageBuffer> Marked(const platform::Ref<genicam::GenicamDevice>& camera) {
    auto buffer = NewBuffer();
    camera->SetupBuffer(buffer.get());
    const components::PixelSpan p = buffer->GetPixels();
    // Stride times height, so padding after the rows is marked too. 0xAB differs from the 0x42 of
    // a good frame, which lets a test tell old bytes from new ones.
    std::memset(p.data, 0xAB, static_cast<std::size_t>(p.stride) * p.height);
    return buffer;
  }
  // A single changed byte is enough to fail. A buffer with no pixels would count as untouched, so
  // pass one that Marked has set up.
  static bool Untouched(components::IImageBuffer* buffer) {
    const std::vector<std::uint8_t> p = Pixels(buffer);
    return std::count(p.begin(), p.end(), 0xAB) == static_cast<std::ptrdiff_t>(p.size());
  }
  Script s;
  Files files;
};

TEST_F(ScriptedCamera, ALostCameraFailsEveryCallAtOnceInJapanese) {
  auto camera = Open();
  // Set up while the camera is still there, since SetupBuffer is itself one of the calls that must
  // fail after the loss.
  auto buffer = Marked(camera);
  s.lost = true;
  // Forgets the calls that opening and setting up made; the count below is then of those after the
  // loss.
  s.calls = 0;
  auto rect = Rect(0, 0, 0, 0);
  std::int32_t value = 0;
  std::int16_t on = 0;
  // Building this list makes all the calls, in the order written, before the first check runs.
  const std::vector<std::pair<const char*, platform::Status>> calls = {
      {"Grab", camera->raw_Grab(buffer.get())},
      {"SetExposureTime", camera->raw_SetExposureTime(20000)},
      {"GetExposureTime", camera->raw_GetExposureTime(&value)},
      {"GetTriggerSourceCount", camera->raw_GetTriggerSourceCount(&value)},
      {"SetTriggerMode", camera->raw_SetTriggerMode(1)},
      {"SetupBuffer", camera->raw_SetupBuffer(buffer.get())},
      {"SetWoiMode", camera->raw_SetWoiMode(1, 0)},
      {"SetWoiWindow", camera->raw_SetWoiWindow(0, rect.get(), 17)},
      {"GetWoiWindow", camera->raw_GetWoiWindow(0, rect.get())},
      {"EnableWoiWindow", camera->raw_EnableWoiWindow(0, 1, 1)},
      {"GetWoiWindowEnable", camera->raw_GetWoiWindowEnable(0, &on)},
  };
  for (const auto& [name, status] : calls) EXPECT_TRUE(platform::Failed(status)) << name;
  EXPECT_EQ(s.calls, 0) << "nothing reaches the camera after its loss";
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamCameraLost);
  EXPECT_NE(camera->GetErrorText().find("カメラとの接続が切れました"), std::string::npos);
  EXPECT_TRUE(Untouched(buffer.get()));
  camera->Close();  // closing still works, and a new Open starts afresh
  s.lost = false;
  camera->Open();
  // The buffer from before the loss serves again after the new Open.
  camera->Grab(buffer.get());
}

TEST_F(ScriptedCamera, LossNoticedDuringAGrab) {
  auto camera = Open();
  auto buffer = Marked(camera);
  // The script's lost flag stays false: here the loss is learnt from Wait's result alone, in the
  // middle of the grab.
  s.waits = {WaitResult::kLost};
  EXPECT_TRUE(platform::Failed(camera->raw_Grab(buffer.get())));
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamCameraLost);
  EXPECT_TRUE(Untouched(buffer.get()));
}

// A free-run tick on a running stream takes the newest frame already there;
// a single grab, and any grab of a triggered camera, waits for a new one.
TEST_F(ScriptedCamera, OnlyAFreeRunTickOnARunningStreamTakesAFrameAlreadyThere) {
  struct Case {
    bool newest;
    std::int32_t trigger_mode;
    const char* before_wait;
  };
  auto camera = Open();
  auto buffer = Marked(camera);
  for (const Case c : {Case{false, 0, "Drain"}, Case{true, 0, "KeepNewest"}, Case{true, 1, "Drain"},
                       Case{false, 1, "Drain"}}) {
    camera->SetTriggerMode(c.trigger_mode);
    s.before_waits.clear();
    if (c.newest)
      camera->GrabNewest(buffer.get());
    else
      camera->Grab(buffer.get());
    EXPECT_THAT(s.before_waits, ::testing::ElementsAre(c.before_wait))
        << (c.newest ? "GrabNewest" : "Grab") << " in trigger mode " << c.trigger_mode;
  }
  camera.Reset();
  // The same through the registered video device, as the dialog calls it.
  auto device =
      platform::MakeComponent<genicam::VideoDeviceSelector, components::IVideoDevice>(&ConnectScripted);
  device->SetVideoFile(
      platform::CountedString::FromText(files.Write("selected.ini", FakeSettings("", "TimeoutMs=50\n"))));
  device->Open();
  auto shown = NewBuffer();
  device->SetupBuffer(shown.get());
  s.before_waits.clear();
  device->GrabNewest(shown.get());
  EXPECT_THAT(s.before_waits, ::testing::ElementsAre("KeepNewest")) << "GrabNewest through the selector";
}

// What one grab gets from the stream, and how it ends.
struct GrabCase {
  const char* name;
  std::deque<WaitResult> waits;
  // 0 is free run, 1 the software trigger, 2 an external one.
  std::int32_t trigger_mode;
  std::int32_t frame_width;  // -1: right
  std::uint32_t sent;        // the frame's pixel format
  std::int32_t code;         // 0: the grab succeeds
};
// Found by GoogleTest when it prints a parameter; without it a failure would show the struct's raw
// bytes.
void PrintTo(const GrabCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes from WithParamInterface, not TestWithParam, because the fixture already
// derives from Test and a second Test base would be ambiguous.
class GrabOutcome : public ScriptedCamera, public ::testing::WithParamInterface<GrabCase> {};

TEST_P(GrabOutcome, TouchesTheBufferOnlyOnSuccess) {
  const GrabCase& c = GetParam();
  auto camera = Open();
  camera->SetTriggerMode(c.trigger_mode);
  auto buffer = Marked(camera);
  // Scripted after opening and setting up, so the results are there for the grab under test.
  s.waits = c.waits;
  s.frame_width = c.frame_width;
  s.sent = c.sent;
  const bool failed = platform::Failed(camera->raw_Grab(buffer.get()));
  EXPECT_EQ(failed, c.code != 0);
  if (failed) {
    EXPECT_EQ(camera->GetErrorCode(), c.code);
    EXPECT_TRUE(Untouched(buffer.get()));
  } else {
    const std::vector<std::uint8_t> p = Pixels(buffer.get());
    // Success means every byte was replaced, with no 0xAB left over.
    EXPECT_EQ(std::count(p.begin(), p.end(), 0x42), static_cast<std::ptrdiff_t>(p.size()));
  }
}

constexpr auto kBad = WaitResult::kIncomplete;
constexpr auto kNone = WaitResult::kTimeout;

// The pair of damaged cases fixes the retry limit: after three bad frames the queue is empty and a
// good one follows, while a fourth bad one ends the grab. The same missing frame gives a different
// code under an external trigger, where the likely cause is that no trigger came. 320 differs from
// the region's 640, and 0x01100007 is Mono16 where Mono8 was set.
INSTANTIATE_TEST_SUITE_P(
    , GrabOutcome,
    ::testing::Values(
        GrabCase{"GoodFrame", {}, 0, -1, kMono8, 0},
        GrabCase{"DamagedThreeTimesThenGood", {kBad, kBad, kBad}, 0, -1, kMono8, 0},
        GrabCase{"DamagedFourTimes", {kBad, kBad, kBad, kBad}, 0, -1, kMono8, genicam::kGenicamIncomplete},
        GrabCase{"NoFrameInFreeRun", {kNone}, 0, -1, kMono8, genicam::kGenicamGrabTimeout},
        GrabCase{"NoFrameOnSoftwareTrigger", {kNone}, 1, -1, kMono8, genicam::kGenicamGrabTimeout},
        GrabCase{"NoExternalTrigger", {kNone}, 2, -1, kMono8, imaging::kDeviceTriggerTimeout},
        GrabCase{"FrameOfAnotherWidth", {}, 0, 320, kMono8, genicam::kGenicamFrameMismatch},
        GrabCase{"FrameInAnotherFormat", {}, 0, -1, 0x01100007, genicam::kGenicamFrameMismatch}),
    [](const ::testing::TestParamInfo<GrabCase>& row) { return std::string(row.param.name); });

// Damaged frames and their retries share the grab's one time-out: a grab
// never waits longer than TimeoutMs (50 ms here), however slowly they come.
TEST_F(ScriptedCamera, RetriesShareTheGrabsTimeout) {
  auto clock = std::make_shared<imaging::InstantClock>();
  // The script advances this same clock, so elapsed time is exact and the test never really
  // sleeps.
  imaging::ScopedDefaultClock scoped(clock);
  s.clock = clock.get();
  s.damaged_after = std::chrono::milliseconds(30);
  auto camera = Open();
  auto buffer = Marked(camera);
  // One more than can be used: the third stays in the queue when the time is up.
  s.waits = {kBad, kBad, kBad};
  s.wait_timeouts_us.clear();
  const auto start = clock->Now();
  EXPECT_TRUE(platform::Failed(camera->raw_Grab(buffer.get())));
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamIncomplete);
  // The first wait gets the full 50 ms. The damaged frame takes 30, so the retry gets the
  // remaining 20. That one also takes 30, which makes 60 and leaves nothing for a third wait.
  EXPECT_EQ(s.wait_timeouts_us, (std::vector<std::int64_t>{50000, 20000}));
  EXPECT_LE(clock->Now() - start, std::chrono::milliseconds(60));
  EXPECT_TRUE(Untouched(buffer.get()));
}

TEST_F(ScriptedCamera, ExposureComesBackToTheNearestMicrosecond) {
  auto camera = Open();
  // Cutting off the fraction would give 9999.
  EXPECT_EQ(camera->GetExposureTime(), 10000) << "the camera said 9999.6";
}

TEST_F(ScriptedCamera, ACoarseGridIsTheCamerasGridAndWindowsMustFitIt) {
  // Offsets in steps of 16 and 4, sizes in steps of 8 and 2, at least 40 x 3.
  s.geometry = {640, 480, 16, 4, 8, 2, 40, 3};
  auto camera = Open("[Woi]\nWindow0=0,0,63,3\n");
  EXPECT_EQ(components::WoiGridOf(static_cast<components::IVideoDevice*>(camera.get())),
            (components::WoiGrid{16, 4, 48, 4}));
  struct Step {
    std::array<double, 4> edges;
    std::int32_t code;
  };
  for (const Step& step : {Step{{16, 4, 63, 7}, 0}, Step{{8, 4, 63, 7}, imaging::kDeviceWindowOffGrid},
                           Step{{16, 2, 63, 7}, imaging::kDeviceWindowOffGrid},
                           Step{{16, 4, 47, 7}, imaging::kDeviceWindowOffGrid},
                           Step{{16, 4, 79, 5}, imaging::kDeviceWindowOffGrid}}) {
    const auto& e = step.edges;
    const platform::Status st = camera->raw_SetWoiWindow(1, Rect(e[0], e[1], e[2], e[3]).get(), 17);
    EXPECT_EQ(platform::Failed(st), step.code != 0) << e[0] << "," << e[1] << "," << e[2] << "," << e[3];
    if (step.code) {
      EXPECT_EQ(camera->GetErrorCode(), step.code);
    }
  }
  // A file whose windows are off that grid is refused at opening.
  auto refused = platform::MakeComponent<genicam::GenicamDevice>(&ConnectScripted);
  refused->SetVideoFile(platform::CountedString::FromText(
      files.Write("off.ini", FakeSettings("[Woi]\nWindow0=32,0,95,1\n", "TimeoutMs=50\n"))));
  EXPECT_TRUE(platform::Failed(refused->raw_Open()));
  EXPECT_EQ(refused->GetErrorCode(), genicam::kGenicamSizeMismatch);
  EXPECT_NE(refused->GetErrorText().find("Window0"), std::string::npos) << refused->GetErrorText();
}

TEST_F(ScriptedCamera, TheDialogSaysInJapaneseThatTheCameraIsGone) {
  testsupport::Harness h;
  imaging::RegisterImagingComponents();
  h.AgreeToTerms();
  h.AnswerVideoFile(testsupport::SampleFile("ZC9_NoWoi.ini"));
  h.Start([&](CCaptureDlg& dlg, platform::DialogDriver& user) {
    // The dialog's camera replaced by a scripted GenICam camera, opened.
    auto camera = Open();
    dlg.m_device = platform::Ref<components::IVideoDevice>::Share(camera.get());
    // The dialog's buffer was set up for the camera just replaced, so it is set up again for this
    // one.
    camera->SetupBuffer(dlg.m_bufNormal.get());
    user.Click(CCaptureDlg::kIdc_Grab);
    // A good grab first shows that the swapped camera works, so the message after the next click
    // comes from the loss.
    ASSERT_TRUE(h.ui.Messages().empty());
    s.lost = true;
    user.Click(CCaptureDlg::kIdc_Grab);
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    const std::string text = h.ui.MessageTexts().front();
    // rfind from position 0 equal to 0 means the text starts with this headline.
    EXPECT_EQ(text.rfind("取込エラー発生 ( 220,)", 0), 0u) << text;
    EXPECT_NE(text.find("カメラとの接続が切れました。"), std::string::npos) << text;
  });
  // The assertions inside the lambda leave only the lambda; this one catches a dialog that never
  // ran it.
  ASSERT_TRUE(h.BodyRan());
}

// The formats a camera offers, what the file asks for, and what the device
// sets and gives the buffer.
TEST_F(ScriptedCamera, OpensInTheChosenFormatAndSetsUpItsBufferType) {
  using components::PixelType;
  const genicam::CameraFormat mono8{"Mono8", kMono8}, mono12p{"Mono12p", 0x010C0047},
      rg12{"BayerRG12", 0x01100011}, rgb8{"RGB8Packed", 0x02180014};
  struct Case {
    const char* keys;
    std::uint32_t current;
    const char* set;  // null: refused with 213
    PixelType type;
    std::int32_t bits;
  };
  const Case cases[] = {
      {"", kMono8, "Mono8", PixelType::kGray8, 8},
      {"", mono12p.code, "Mono12p", PixelType::kGray16, 12},
      {"PixelFormat=bayerrg12\n", kMono8, "BayerRG12", PixelType::kRgb8, 8},
      {"PixelFormat=BayerRG12\nDemosaic=off\n", kMono8, "BayerRG12", PixelType::kGray16, 12},
      {"PixelFormat=RGB8\n", kMono8, "RGB8Packed", PixelType::kRgb8, 8},
      {"PixelFormat=Mono16\n", kMono8, nullptr, PixelType::kGray8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    s.formats = {mono8, mono12p, rg12, rgb8};
    s.current = c.current;
    auto camera = platform::MakeComponent<genicam::GenicamDevice>(&ConnectScripted);
    camera->SetVideoFile(platform::CountedString::FromText(
        files.Write("format.ini", FakeSettings("", std::string("TimeoutMs=50\n") + c.keys))));
    const bool opened = !platform::Failed(camera->raw_Open());
    if (!c.set) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamPixelFormat);
      EXPECT_NE(camera->GetErrorText().find("Mono8, Mono12p, BayerRG12, RGB8Packed"), std::string::npos)
          << camera->GetErrorText();
      continue;
    }
    ASSERT_TRUE(opened) << camera->GetErrorText();
    EXPECT_EQ(s.format_set, c.set);
    auto buffer = NewBuffer();
    camera->SetupBuffer(buffer.get());
    const components::PixelSpan p = buffer->GetPixels();
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.bits, c.bits);
    EXPECT_EQ(p.width, 640);
  }
}

// Two pixels of 12 bits in three bytes, as Mono12p lays them out: the first
// pixel's low byte, the second's low nibble above the first's high nibble,
// the second's high byte.
std::vector<std::uint8_t> Mono12pOf(const std::vector<std::uint16_t>& pixels) {
  std::vector<std::uint8_t> bytes;
  // Works in pairs, so an odd last pixel would be dropped: pass an even count, with values below
  // 4096. 0xABC and 0x123 become BC 3A 12.
  for (std::size_t i = 0; i + 1 < pixels.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(pixels[i] & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(pixels[i] >> 8 | (pixels[i + 1] & 0x0F) << 4));
    bytes.push_back(static_cast<std::uint8_t>(pixels[i + 1] >> 4));
  }
  return bytes;
}

TEST_F(ScriptedCamera, AMono12pFrameArrivesValueForValue) {
  s.formats = {{"Mono12p", 0x010C0047}};
  s.current = 0x010C0047;
  s.sent = 0x010C0047;
  auto camera = Open("[Sensor]\nWidth=64\nHeight=4\n");
  ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
  std::vector<std::uint16_t> want(64 * 4);
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<std::uint16_t>((i * 331) % 4096);
  s.frame = Mono12pOf(want);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  const std::vector<std::uint8_t> got = Pixels(buffer.get());
  ASSERT_EQ(got.size(), want.size() * 2);
  std::vector<std::uint16_t> values(want.size());
  std::memcpy(values.data(), got.data(), got.size());
  EXPECT_EQ(values, want);
}

// CHUNK mode stacks the windows of the image that normal mode shows, in any
// pixel type: what a window shows is that part of the whole image, a
// mosaic's window demosaiced with the pixels around it, a packed row's
// window starting inside a group.
TEST_F(ScriptedCamera, ChunkWindowsAreCutFromTheConvertedImageInEveryType) {
  const struct {
    genicam::CameraFormat format;
    const char* keys;
  } cases[] = {{{"Mono8", kMono8}, ""},
               {{"Mono12p", 0x010C0047}, ""},
               {{"Mono12Packed", 0x010C0006}, ""},
               {{"BayerGR8", 0x01080008}, ""},
               {{"BayerRG8", 0x01080009}, ""},
               {{"BayerRG12", 0x01100011}, ""},
               {{"BayerBG10", 0x0110000F}, "Demosaic=Off\n"},
               {{"BGR8", 0x02180015}, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.name);
    s.formats = {c.format};
    s.current = c.format.code;
    s.sent = c.format.code;
    // Windows 0 and 2 on, of different widths, window 0 the narrower, both
    // at odd columns, window 2 at the frame's right and bottom edges.
    auto camera = OpenDevice(
        files.Write("chunk.ini", FakeSettings("[Sensor]\nWidth=128\nHeight=8\n[Woi]\nEnable0=1\nEnable1=0\n"
                                              "Enable2=1\nWindow0=33,1,96,4\nWindow2=31,4,127,7\n",
                                              std::string("TimeoutMs=50\n") + c.keys)),
        &ConnectScripted);
    ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
    const genicam::PixelFormatInfo& f = *Probe(*camera).PixelFormat();
    std::mt19937 random(5);
    s.frame.resize(genicam::FrameBytes(f, 128, 8));
    for (std::uint8_t& b : s.frame) b = static_cast<std::uint8_t>(random());
    auto whole = NewBuffer();
    camera->SetupBuffer(whole.get());
    camera->Grab(whole.get());
    camera->SetWoiMode(1, 0);
    auto chunk = NewBuffer();
    camera->SetupBuffer(chunk.get());
    camera->Grab(chunk.get());

    const components::PixelSpan w = whole->GetPixels(), k = chunk->GetPixels();
    ASSERT_EQ(k.type, w.type);
    ASSERT_EQ(k.width, 97);
    ASSERT_EQ(k.height, 4 + 4);
    const std::size_t px = components::BytesPerPixel(w.type);
    const auto rows_match = [&](std::int32_t chunk_row, std::int32_t x, std::int32_t y, std::int32_t width) {
      const std::uint8_t* a = k.data + static_cast<std::size_t>(chunk_row) * k.stride;
      const std::uint8_t* b = w.data + static_cast<std::size_t>(y) * w.stride + x * px;
      const bool same = std::memcmp(a, b, width * px) == 0;
      const bool black = std::all_of(a + width * px, a + k.width * px, [](std::uint8_t v) { return v == 0; });
      return same && black;
    };
    for (std::int32_t r = 0; r < 4; ++r) EXPECT_TRUE(rows_match(r, 33, 1 + r, 64)) << "window 0 row " << r;
    for (std::int32_t r = 0; r < 4; ++r)
      EXPECT_TRUE(rows_match(4 + r, 31, 4 + r, 97)) << "window 2 row " << r;
  }
}

// The reason under a message's headline is Japanese like the headline, for
// the simulated camera, the image file writer and the GenICam camera alike.
TEST_F(ScriptedCamera, ReasonsOfFailuresAreInJapanese) {
  struct Case {
    const char* what;
    std::function<std::string()> reason;  // makes the failure, gives its text
  };
  const auto simulated = [this](const std::string& file) {
    auto cam = platform::MakeComponent<imaging::VideoDevice>();
    cam->SetVideoFile(platform::CountedString::FromText(files.Write("sim.ini", file)));
    cam->raw_Open();
    return cam;
  };
  const Case cases[] = {
      {"a settings value beyond its limit",
       [&] { return simulated("[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=9000\n")->GetErrorText(); }},
      {"a settings line that is no key", [&] { return simulated("[Sensor]\nWidth\n")->GetErrorText(); }},
      {"the simulated camera not open",
       [] {
         auto cam = platform::MakeComponent<imaging::VideoDevice>();
         auto buffer = NewBuffer();
         cam->raw_Grab(buffer.get());
         return cam->GetErrorText();
       }},
      {"a save into a folder that is not there",
       [this] {
         auto file = platform::MakeComponent<imaging::ImageFile>();
         auto cam = Open();
         auto buffer = Marked(cam);
         cam->Grab(buffer.get());
         file->SetFileName(platform::CountedString::FromText(files.Path("missing/shot.bmp")));
         file->raw_Save(buffer.get());
         return std::string(file->GetErrorText());
       }},
      {"an exposure the GenICam camera cannot take",
       [this] {
         auto cam = Open();
         cam->raw_SetExposureTime(1);
         return cam->GetErrorText();
       }},
      {"a frame of another size",
       [this] {
         auto cam = Open();
         auto buffer = Marked(cam);
         s.frame_width = 10;
         cam->raw_Grab(buffer.get());
         return cam->GetErrorText();
       }},
      {"a [GenICam] value that cannot be used",
       [this] {
         auto cam = platform::MakeComponent<genicam::GenicamDevice>(&ConnectScripted);
         cam->SetVideoFile(
             platform::CountedString::FromText(files.Write("bad.ini", FakeSettings("", "TimeoutMs=soon\n"))));
         cam->raw_Open();
         return cam->GetErrorText();
       }},
  };
  for (const Case& c : cases) {
    const std::string reason = c.reason();
    EXPECT_FALSE(reason.empty()) << c.what;
    EXPECT_EQ(testsupport::AsciiOnlySentence(reason), "") << c.what << ": " << reason;
  }
}

}  // namespace
}  // namespace genicamtest
