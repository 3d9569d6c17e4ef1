// The GenICam camera on Aravis's in-process fake camera "Fake_1": no network,
// no privileges. The fake sends frames at its own rate (about 25 a second),
// ignores the software trigger, and draws (x + y + frame id) mod 255 from the
// corner of the region it reads out.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/status.h"
#include "components/device_grid.h"
#include "genicam/genicam_device.h"
#include "genicam/genicam_errors.h"
#include "genicam_test_util.h"
#include "simulated/video_device.h"
#include "support/device_probe.h"
#include "support/harness.h"

namespace genicamtest {
namespace {

using genicam::GenicamDevice;

// Googletest builds a new fixture object for each test, so each test has its own folder of
// settings files. The parameterised suites below inherit from it to get the same skip, Open and
// Code.
class FakeCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies may open a camera without
    // asking again.
    if (!genicam::GenicamAvailable()) GTEST_SKIP() << "built without Aravis";
  }
  // `sections` must bring its own section headers, while `keys` are bare lines that land directly
  // below Camera=Fake_1. The camera comes back already open, so this is no use for settings that
  // must be refused.
  platform::Ref<GenicamDevice> Open(const std::string& sections, const std::string& keys = "") {
    return OpenDevice(files.Write("fake.ini", FakeSettings(sections, keys)));
  }
  static std::int32_t Code(const platform::Ref<GenicamDevice>& d) { return d->GetErrorCode(); }
  Files files;
};

TEST_F(FakeCamera, TheShippedSampleOpensAndEveryPixelIsTheCameras) {
  platform::Ref<GenicamDevice> camera = OpenDevice(testsupport::SampleFile("GenICam_Fake.ini"));
  ASSERT_TRUE(Probe(*camera).IsOpen());
  EXPECT_EQ(camera->GetTriggerSourceCount(), 2) << "Fake_1 has the trigger input Line0";
  EXPECT_EQ(camera->GetExposureTime(), 10000);
  EXPECT_EQ(components::WoiGridOf(static_cast<components::IVideoDevice*>(camera.get())),
            (components::WoiGrid{1, 1, 1, 1}));

  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  ASSERT_EQ(buffer->GetWidth(), 2048);
  ASSERT_EQ(buffer->GetHeight(), 1088);
  std::uint64_t previous = 0;
  for (int grab = 0; grab < 2; ++grab) {
    camera->Grab(buffer.get());
    const std::uint64_t frame = Probe(*camera).LastFrame();
    EXPECT_GT(frame, previous) << "each grab brings a new frame";
    previous = frame;
    const components::PixelSpan p = buffer->GetPixels();
    std::int64_t wrong = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x)
        wrong += p.data[static_cast<std::size_t>(y) * p.stride + x] != FakePixel(x, y, frame);
    }
    EXPECT_EQ(wrong, 0) << "grab " << grab << ", frame " << frame;
  }
}

// The fake is seen only by a file that names it: after the shipped sample
// was opened (and while it is open), an empty Camera= still finds no camera.
TEST_F(FakeCamera, OnlyAFileThatNamesTheFakeSeesIt) {
  platform::Ref<GenicamDevice> fake = OpenDevice(testsupport::SampleFile("GenICam_Fake.ini"));
  ASSERT_TRUE(Probe(*fake).IsOpen());
  for (const bool fakeStillOpen : {true, false}) {
    auto camera = platform::MakeComponent<GenicamDevice>();
    camera->SetVideoFile(platform::CountedString::FromText(files.Write("empty.ini", "[GenICam]\nCamera=\n")));
    EXPECT_TRUE(platform::Failed(camera->raw_Open())) << fakeStillOpen;
    EXPECT_EQ(Code(camera), genicam::kGenicamNotFound) << fakeStillOpen << ": " << camera->GetErrorText();
    EXPECT_NE(camera->GetErrorText().find("カメラが見つかりません"), std::string::npos)
        << camera->GetErrorText();
    if (fakeStillOpen) fake->Close();
  }
}

// CHUNK read-out: the enabled windows, in window order, one below the other,
// each padded with black to the widest.
struct ChunkCase {
  // Also the last part of the test's name, so it must be unique within the suite and hold only
  // letters, digits or underscores.
  const char* name;
  // Both ends belong to the window: 64 to 191 is 191 - 64 + 1 = 128 columns. The position in the
  // vector is the window number, and the test clears only numbers 0 to 15 beforehand.
  std::vector<std::array<int, 4>> windows;  // enabled windows 0, 1, ... as xs, ys, xe, ye
  // When true, the camera reads out from the top-left corner of the rectangle around the windows;
  // when false, it reads the full frame.
  bool region;                              // ChunkReadout=Region
};
// Googletest finds this overload through the argument's namespace and prints the case's name in
// its messages; without it the struct would appear as raw bytes.
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class ChunkLayout : public FakeCamera, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkLayout, StacksTheEnabledWindows) {
  const ChunkCase& c = GetParam();
  platform::Ref<GenicamDevice> camera =
      Open("[Sensor]\nWidth=640\nHeight=480\n", c.region ? "ChunkReadout=Region\n" : "");
  for (int n = 0; n < 16; ++n) camera->EnableWoiWindow(n, 0, 1);
  for (std::size_t n = 0; n < c.windows.size(); ++n) {
    const auto& w = c.windows[n];
    camera->SetWoiWindow(static_cast<int>(n), Rect(w[0], w[1], w[2], w[3]).get(), 17);
    camera->EnableWoiWindow(static_cast<int>(n), 1, 1);
  }
  camera->SetWoiMode(1, 0);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());

  // Where the camera's pattern starts: the frame's corner, or the region's.
  int bx = 0, by = 0, width = 0, height = 0;
  if (c.region) {
    bx = by = 1 << 20;
    for (const auto& w : c.windows) {
      bx = std::min(bx, w[0]);
      by = std::min(by, w[1]);
    }
  }
  for (const auto& w : c.windows) {
    width = std::max(width, w[2] - w[0] + 1);
    height += w[3] - w[1] + 1;
  }
  ASSERT_EQ(buffer->GetWidth(), width);
  ASSERT_EQ(buffer->GetHeight(), height);
  const std::uint64_t frame = Probe(*camera).LastFrame();
  std::vector<std::uint8_t> want;
  for (const auto& w : c.windows) {
    for (int y = w[1]; y <= w[3]; ++y) {
      for (int x = w[0]; x < w[0] + width; ++x)
        want.push_back(x <= w[2] ? FakePixel(x - bx, y - by, frame) : 0);
    }
  }
  EXPECT_EQ(Pixels(buffer.get()), want);
  if (c.region) {
    EXPECT_EQ(Probe(*camera).Readout().x, bx);
    EXPECT_EQ(Probe(*camera).Readout().y, by);
  } else {
    EXPECT_EQ(Probe(*camera).Readout(), (genicam::Region{0, 0, 640, 480}));
  }
}

// LowerWindowFirst shows that the order follows the window number and not the position in the
// frame: its first 80 rows come from y = 400 on, the next 20 from the top. CornerWindows takes the
// first and the last pixel of the frame, giving an image 1 wide and 2 high.
INSTANTIATE_TEST_SUITE_P(
    , ChunkLayout,
    ::testing::Values(ChunkCase{"OneWindow", {{{64, 32, 191, 95}}}, false},
                      ChunkCase{"NarrowerWindowPadded", {{{0, 0, 255, 9}}, {{300, 100, 363, 119}}}, false},
                      ChunkCase{"OverlappingWindows", {{{10, 10, 109, 59}}, {{50, 30, 149, 79}}}, false},
                      ChunkCase{"LowerWindowFirst", {{{0, 400, 99, 479}}, {{500, 0, 639, 19}}}, false},
                      ChunkCase{"CornerWindows", {{{0, 0, 0, 0}}, {{639, 479, 639, 479}}}, false},
                      ChunkCase{
                          "RegionAroundTwoWindows", {{{100, 50, 227, 113}}, {{300, 200, 363, 231}}}, true},
                      ChunkCase{"RegionOfOneWindow", {{{33, 17, 96, 80}}}, true}),
    [](const ::testing::TestParamInfo<ChunkCase>& row) { return std::string(row.param.name); });

TEST_F(FakeCamera, BackToNormalModeReadsTheFullFrameAgain) {
  platform::Ref<GenicamDevice> camera = Open("[Sensor]\nWidth=640\nHeight=480\n", "ChunkReadout=Region\n");
  camera->SetWoiMode(1, 0);
  auto chunk = NewBuffer();
  camera->SetupBuffer(chunk.get());
  camera->Grab(chunk.get());
  EXPECT_NE(Probe(*camera).Readout(), (genicam::Region{0, 0, 640, 480}));
  camera->SetWoiMode(0, 0);
  auto normal = NewBuffer();
  camera->SetupBuffer(normal.get());
  camera->Grab(normal.get());
  EXPECT_EQ(Probe(*camera).Readout(), (genicam::Region{0, 0, 640, 480}));
  EXPECT_EQ(normal->GetPixels().data[639], FakePixel(639, 0, Probe(*camera).LastFrame()));
}

// Windows the camera cannot take: the numbers of the simulated camera.
struct WindowCase {
  const char* name;
  // In the order xs, ys, xe, ye; doubles, so that a case can ask for half a pixel.
  std::array<double, 4> edges;
  std::int32_t flags;
  std::int32_t code;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WindowRejection : public FakeCamera, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowRejection, KeepsTheWindowAndSaysWhy) {
  const WindowCase& c = GetParam();
  platform::Ref<GenicamDevice> camera = Open("[Sensor]\nWidth=640\nHeight=480\n");
  auto before = Rect(0, 0, 0, 0);
  camera->GetWoiWindow(3, before.get());
  const auto& e = c.edges;
  EXPECT_TRUE(platform::Failed(camera->raw_SetWoiWindow(3, Rect(e[0], e[1], e[2], e[3]).get(), c.flags)));
  EXPECT_EQ(Code(camera), c.code);
  EXPECT_FALSE(camera->GetErrorText().empty());
  auto after = Rect(0, 0, 0, 0);
  camera->GetWoiWindow(3, after.get());
  EXPECT_EQ(after->GetXs(), before->GetXs());
  EXPECT_EQ(after->GetYe(), before->GetYe());
}

// Edges are inclusive, so in a 640 x 480 frame the last valid ones are 639 and 479, and 640 or 480
// is one too far. NoWidth runs from 10 to 9, which is 9 - 10 + 1 = 0 columns. WrongFlags has a
// valid window, so only the 16 can be the cause.
INSTANTIATE_TEST_SUITE_P(
    , WindowRejection,
    ::testing::Values(WindowCase{"FractionalEdge", {0.5, 0, 63, 1}, 17, imaging::kDeviceWindowOffGrid},
                      WindowCase{"NoWidth", {10, 0, 9, 1}, 17, imaging::kDeviceWindowEmpty},
                      WindowCase{"PastTheRightEdge", {600, 0, 640, 1}, 17, imaging::kDeviceWindowOutside},
                      WindowCase{"PastTheBottom", {0, 400, 63, 480}, 17, imaging::kDeviceWindowOutside},
                      WindowCase{"NegativeOffset", {-1, 0, 63, 1}, 17, imaging::kDeviceWindowOutside},
                      WindowCase{"WrongFlags", {0, 0, 63, 1}, 16, imaging::kDeviceBadWindowFlags}),
    [](const ::testing::TestParamInfo<WindowCase>& row) { return std::string(row.param.name); });

// Files the camera cannot be opened with, and what it says.
struct OpenCase {
  const char* name;
  // The whole text of the settings file, not just the lines that differ.
  std::string text;
  std::int32_t code;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenRefused : public FakeCamera, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRefused, FailsWithItsNumber) {
  auto camera = platform::MakeComponent<GenicamDevice>();
  camera->SetVideoFile(platform::CountedString::FromText(files.Write("bad.ini", GetParam().text)));
  EXPECT_TRUE(platform::Failed(camera->raw_Open()));
  EXPECT_EQ(Code(camera), GetParam().code) << camera->GetErrorText();
  EXPECT_FALSE(Probe(*camera).IsOpen());
}

// Most cases change one thing in settings that otherwise name Fake_1, so the number can be traced
// to that line. WindowOutsideTheFrame ends at column 703 where the frame ends at 639. Unknown keys
// are refused too, so a misspelling does not pass unnoticed. The unclosed [Sensor header gives the
// general syntax number, not one of the GenICam camera's.
INSTANTIATE_TEST_SUITE_P(
    , OpenRefused,
    ::testing::Values(
        OpenCase{"PixelFormatTheCameraLacks", FakeSettings("", "PixelFormat=Mono12\n"),
                 genicam::kGenicamPixelFormat},
        OpenCase{"DemosaicNeitherOnNorOff", FakeSettings("", "Demosaic=Maybe\n"), genicam::kGenicamBadKey},
        OpenCase{"NoSuchCamera", "[GenICam]\nCamera=Fake_9\n", genicam::kGenicamNotFound},
        OpenCase{"TooFewBuffers", FakeSettings("", "BufferCount=2\n"), genicam::kGenicamBadKey},
        OpenCase{"TimeOutNotANumber", FakeSettings("", "TimeoutMs=soon\n"), genicam::kGenicamBadKey},
        OpenCase{"UnknownReadout", FakeSettings("", "ChunkReadout=Both\n"), genicam::kGenicamBadKey},
        OpenCase{"FrameLargerThanTheSensor", FakeSettings("[Sensor]\nWidth=4096\n"),
                 genicam::kGenicamSizeMismatch},
        OpenCase{"WindowOutsideTheFrame",
                 FakeSettings("[Sensor]\nWidth=640\nHeight=480\n[Woi]\nWindow2=0,0,703,1\n"),
                 genicam::kGenicamSizeMismatch},
        OpenCase{"MisspeltKey", FakeSettings("", "TrigerLine=Line0\n"), genicam::kGenicamBadKey},
        OpenCase{"KeyOfTheSimulatedCamera", FakeSettings("", "Timeout=500\n"), genicam::kGenicamBadKey},
        OpenCase{"NoCameraNamed", "[GenICam]\nTimeoutMs=500\n", genicam::kGenicamBadKey},
        OpenCase{"FrameRateAboveTheCameras", FakeSettings("", "FrameRate=5000\n"),
                 genicam::kGenicamFrameRate},
        OpenCase{"FrameRateNotANumber", FakeSettings("", "FrameRate=fast\n"), genicam::kGenicamBadKey},
        OpenCase{"PacketSizeNotANumber", FakeSettings("", "PacketSize=large\n"), genicam::kGenicamBadKey},
        OpenCase{"PacketSizeBeyondAnyPacket", FakeSettings("", "PacketSize=65536\n"),
                 genicam::kGenicamBadKey},
        OpenCase{"FileSyntaxAsForAnyCamera", FakeSettings("[Sensor\n"), imaging::kSettingsSyntax}),
    [](const ::testing::TestParamInfo<OpenCase>& row) { return std::string(row.param.name); });

TEST_F(FakeCamera, ExposureWithinTheCamerasBoundsOnly) {
  // Fake_1 allows 10 us to 10 s, and Aravis itself would take 3 us.
  platform::Ref<GenicamDevice> camera = Open("[Sensor]\nWidth=640\nHeight=480\n");
  struct Step {
    std::int32_t us;
    bool ok;
  };
  // The order matters: each value is tried on top of the last accepted one. 10000001 is refused
  // while 10000000 is set, and that must still be set afterwards.
  for (const Step s : {Step{9, false}, Step{10, true}, Step{37000, true}, Step{10000000, true},
                       Step{10000001, false}, Step{-1, false}}) {
    const std::int32_t before = camera->GetExposureTime();
    EXPECT_EQ(platform::Failed(camera->raw_SetExposureTime(s.us)), !s.ok) << s.us;
    if (s.ok) {
      EXPECT_EQ(camera->GetExposureTime(), s.us);
    } else {
      EXPECT_EQ(Code(camera), imaging::kDeviceExposureRange) << s.us;
      EXPECT_EQ(camera->GetExposureTime(), before) << s.us;
    }
  }
}

TEST_F(FakeCamera, ATimeOutLeavesTheBufferAsItWas) {
  // 1 ms is shorter than the fake's 40 ms between frames; now and then a
  // frame comes just in time, so the grab is tried until one times out.
  platform::Ref<GenicamDevice> camera = Open("[Sensor]\nWidth=640\nHeight=480\n", "TimeoutMs=1\n");
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  int timeouts = 0;
  for (int attempt = 0; attempt < 10 && timeouts == 0; ++attempt) {
    const components::PixelSpan p = buffer->GetPixels();
    // Refilled before each attempt, since a grab that succeeded has overwritten the marker.
    std::memset(p.data, 0xAB, static_cast<std::size_t>(p.stride) * p.height);
    if (!platform::Failed(camera->raw_Grab(buffer.get()))) continue;
    ++timeouts;
    EXPECT_EQ(Code(camera), genicam::kGenicamGrabTimeout);
    const std::vector<std::uint8_t> pixels = Pixels(buffer.get());
    // Neighbouring pixels of a fake frame differ, so a written row cannot be all 0xAB. All 640 *
    // 480 = 307200 bytes still holding it means that nothing was copied, not even part of a frame.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xAB), static_cast<std::ptrdiff_t>(pixels.size()));
  }
  // Fails if all ten attempts brought a frame, so the test cannot pass without having seen a
  // time-out.
  EXPECT_EQ(timeouts, 1);
}

TEST_F(FakeCamera, TriggerModes) {
  platform::Ref<GenicamDevice> camera = Open("[Sensor]\nWidth=640\nHeight=480\n");
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  // Fake_1 ignores the software trigger and sends pulses of its own on
  // Line0, so every mode delivers frames here.
  for (int mode : {1, 2, 0}) {
    camera->SetTriggerMode(mode);
    const std::uint64_t before = Probe(*camera).LastFrame();
    camera->Grab(buffer.get());
    EXPECT_GT(Probe(*camera).LastFrame(), before) << "mode " << mode;
  }
  EXPECT_TRUE(platform::Failed(camera->raw_SetTriggerMode(3)));
  EXPECT_EQ(Code(camera), imaging::kDeviceBadTriggerMode);
}

TEST_F(FakeCamera, WithoutTheTriggerLineThereIsNoExternalMode) {
  platform::Ref<GenicamDevice> camera = Open("[Sensor]\nWidth=640\nHeight=480\n", "TriggerLine=Line7\n");
  // A line the camera lacks does not stop it from opening; it only lowers the count from 2 to 1,
  // and mode 2 is then refused.
  EXPECT_EQ(camera->GetTriggerSourceCount(), 1);
  EXPECT_TRUE(platform::Failed(camera->raw_SetTriggerMode(2)));
  EXPECT_EQ(Code(camera), imaging::kDeviceNoExternalTrigger);
}

TEST_F(FakeCamera, OpeningAgainReplacesTheConnectionAndCloseEndsIt) {
  const std::string path = files.Write("fake.ini", FakeSettings("[Sensor]\nWidth=640\nHeight=480\n"));
  platform::Ref<GenicamDevice> camera = OpenDevice(path);
  camera->SetExposureTime(20000);
  camera->SetWoiMode(1, 0);
  camera->Open();
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  EXPECT_EQ(buffer->GetWidth(), 640) << "opening again starts in normal mode";
  camera->Grab(buffer.get());
  camera->Close();
  EXPECT_FALSE(Probe(*camera).IsOpen());
  EXPECT_TRUE(platform::Failed(camera->raw_Grab(buffer.get())));
  EXPECT_EQ(Code(camera), imaging::kDeviceNotOpen);
  EXPECT_TRUE(platform::Failed(camera->raw_Close()));
  EXPECT_EQ(Code(camera), imaging::kDeviceCloseNotOpen);
}

}  // namespace
}  // namespace genicamtest
