// --list-cameras and --write-settings: the settings file written for a
// camera must open it, and stay within what any settings file may hold.
#include "genicam/camera_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "components/camera_features.h"
#include "devices/video_settings.h"
#include "genicam/genicam_device.h"
#include "genicam/genicam_settings.h"
#include "genicam_test_util.h"
#include "support/device_probe.h"

namespace genicamtest {
namespace {

using genicam::CameraFormat;
using genicam::FoundCamera;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a command line with a program name put in front. The two texts are replaced at each call,
// so no earlier output is left to match; -1 stands for arguments that are not a camera command.
int Command(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
  args.insert(args.begin(), "VideoZC9WOI");
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not grow or change from here until the call
  // returns.
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream o, e;
  const std::optional<int> code = genicam::AnswerCameraCommands(argv, o, e);
  if (out) *out = o.str();
  if (err) *err = e.str();
  return code.value_or(-1);
}

// Needs Aravis's fake camera; skipping in SetUp keeps the test body from running. The suites
// further down build their cameras by hand and run without it.
class CameraCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!genicam::GenicamAvailable()) GTEST_SKIP() << "built without Aravis";
  }
  Files files;
};

TEST_F(CameraCommands, TheWrittenFileOpensTheCameraAndAFileIsReplacedOnlyWhenForced) {
  const std::string path = files.Path("fake.ini");
  std::string out, err;
  ASSERT_EQ(Command({"--write-settings", "Fake_1", path}, &out, &err), 0) << err;
  EXPECT_NE(out.find(path), std::string::npos) << out;
  const std::string written = ReadAll(path);

  auto camera = OpenDevice(path);
  ASSERT_TRUE(Probe(*camera).IsOpen());
  EXPECT_EQ(Probe(*camera).Settings().camera, "Fake_1");
  EXPECT_EQ(camera->GetTriggerSourceCount(), 2) << "Fake_1 has Line0";
  EXPECT_EQ(Probe(*camera).PixelFormat()->name, "Mono8");
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  EXPECT_EQ(buffer->GetWidth(), 2048);
  EXPECT_EQ(buffer->GetHeight(), 2048);
  // Every window the file gives is one of the camera's: CHUNK mode with all
  // sixteen on stacks them.
  for (int n = 0; n < 16; ++n) camera->EnableWoiWindow(n, 1, 1);
  camera->SetWoiMode(1, 0);
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  EXPECT_EQ(buffer->GetHeight(), 16 * 512);
  camera.Reset();

  std::ofstream(path) << "mine";
  EXPECT_EQ(Command({"--write-settings", "Fake_1", path}, &out, &err), 1);
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  EXPECT_EQ(ReadAll(path), "mine");
  EXPECT_EQ(Command({"--write-settings", "--force", "Fake_1", path}, &out, &err), 0) << err;
  EXPECT_EQ(ReadAll(path), written);
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(files.Root()), std::filesystem::directory_iterator()),
      1)
      << "no temporary file is left";
}

TEST_F(CameraCommands, ACameraThatCannotBeOpenedOrAMissingOperandIsRefused) {
  std::string out, err;
  const std::string path = files.Path("none.ini");
  EXPECT_EQ(Command({"--write-settings", "Fake_9", path}, &out, &err), 1);
  EXPECT_NE(err.find("Fake_9"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Command({"--write-settings", "Fake_1"}, &out, &err), 2);
  EXPECT_NE(err.find("Usage"), std::string::npos) << err;
  // A folder as FILE is named as one, with and without --force.
  const std::string folder = files.Path("folder.ini");
  std::filesystem::create_directories(folder + "/inside");
  for (const bool force : {false, true}) {
    err.clear();
    std::vector<std::string> args = {"--write-settings", "Fake_1", folder};
    if (force) args.insert(args.begin() + 1, "--force");
    EXPECT_EQ(Command(args, &out, &err), 1);
    EXPECT_EQ(err, "VideoZC9WOI: " + folder + " はフォルダです。書くファイルの名前を指定してください。\n")
        << force;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
  }
  EXPECT_EQ(Command({"--version-of-nothing"}), -1) << "not a camera command";
}

// Cameras the fakes are not: each written file must be one the settings
// reader takes, and its windows must lie on the camera's grid.
TEST(SettingsFileText, FitsTheFilesLimitsAndTheCamerasGrid) {
  const CameraFormat mono8{"Mono8", 0x01080001}, yuv{"YUV422Packed", 0x0210001F},
      bayer{"BayerRG12", 0x01100011};
  struct Case {
    const char* why;
    genicam::Geometry geometry;
    std::vector<CameraFormat> formats;
    std::vector<std::string> triggers;
    std::int32_t width, height;  // as written; 0: refused
    const char* has;             // a line the file has
  };
  const Case cases[] = {
      {"a sensor off the file's steps",
       {1936, 1217, 4, 2, 16, 2, 64, 2},
       {bayer, mono8},
       {"Line1", "Software"},
       1920,
       1216,
       "TriggerLine=Line1"},
      {"a sensor larger than a file holds",
       {10000, 10000, 1, 1, 1, 1, 1, 1},
       {mono8},
       {},
       8192,
       4096,
       "has no trigger input"},
      {"a coarse grid",
       {2048, 1088, 96, 6, 96, 6, 192, 12},
       {mono8},
       {"Line0", "Line1"},
       2016,
       1086,
       "TriggerLine=Line0"},
      {"a current format the program cannot show",
       {640, 480, 1, 1, 1, 1, 1, 1},
       {yuv, bayer},
       {},
       640,
       480,
       "PixelFormat=BayerRG12"},
      {"no format the program can show", {640, 480, 1, 1, 1, 1, 1, 1}, {yuv}, {}, 0, 0, nullptr},
      {"a sensor too small for a file", {32, 32, 1, 1, 1, 1, 1, 1}, {mono8}, {}, 0, 0, nullptr},
  };
  Files files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FoundCamera camera;
    camera.vendor = "Maker";
    camera.model = "Model\nX";  // a camera's words never break a line of the file
    camera.described = true;
    camera.geometry = c.geometry;
    camera.formats = c.formats;
    camera.currentFormat = c.formats.front().code;
    camera.triggerSources = c.triggers;
    std::string why;
    const std::string text = genicam::SettingsFileText(camera, "192.0.2.7", &why);
    if (c.width == 0) {
      EXPECT_TRUE(text.empty());
      EXPECT_FALSE(why.empty());
      continue;
    }
    ASSERT_FALSE(text.empty()) << why;
    EXPECT_NE(text.find(c.has), std::string::npos) << text;
    EXPECT_NE(text.find("Model=Maker Model X\n"), std::string::npos) << text;
    const std::string path = files.Write("written.ini", text);
    const genicam::GenicamSettingsResult read = genicam::LoadGenicamSettings(path);
    ASSERT_TRUE(read.ok()) << read.message << "\n" << text;
    EXPECT_EQ(read.settings.camera, "192.0.2.7");
    EXPECT_EQ(read.settings.width, c.width);
    EXPECT_EQ(read.settings.height, c.height);
    const components::WoiGrid grid = genicam::GridOf(c.geometry);
    for (int n = 0; n < 16; ++n) {
      EXPECT_TRUE(read.settings.rectGiven[n]);
      EXPECT_EQ(genicam::CheckWindow(read.settings.common.windows[n], grid, c.width, c.height),
                imaging::WindowFault::kNone)
          << "window " << n;
    }
  }
}

TEST(CameraListText, SaysWhatEachCameraIsAndWhatItOffers) {
  FoundCamera asked;
  asked.id = "Maker-Model-0042";
  asked.vendor = "Maker";
  asked.model = "Model";
  asked.serial = "0042";
  asked.address = "192.0.2.7";
  asked.protocol = "GigEVision";
  asked.openName = "192.0.2.7";
  asked.described = true;
  asked.geometry.sensorWidth = 1936;
  asked.geometry.sensorHeight = 1216;
  asked.formats = {{"YUV422Packed", 0x0210001F}, {"BayerRG8", 0x01080009}, {"Mono8", 0x01080001}};
  asked.currentFormat = 0x0210001F;
  FoundCamera busy = asked;
  busy.id = "Maker-Model-0043";
  busy.described = false;
  busy.whyNot = "the camera is in use";
  const std::string text = genicam::CameraListText({asked, busy});
  for (const char* part : {"カメラ 1: Maker-Model-0042\n", "Maker Model", "0042", "192.0.2.7", "1936 x 1216",
                           "Mono8, BayerRG8（いま YUV422Packed）", "カメラ 2: Maker-Model-0043\n",
                           "開けません: the camera is in use"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

// --with-features keeps what can be written and read back as it was: the
// dialog's own features, commands, read-only and unavailable ones stay out;
// blanks and quotes around a string survive; a value no line can hold is
// left out and named.
TEST(FeaturesSection, KeepsWhatTheNextOpeningCanApply) {
  using components::CameraFeature;
  using components::FeatureKind;
  auto feature = [](const char* name, FeatureKind kind, const char* value, bool writable = true) {
    CameraFeature f;
    f.name = name;
    f.kind = kind;
    f.value = value;
    f.writable = writable;
    return f;
  };
  std::vector<CameraFeature> tree = {
      feature("ImageFormatControl", FeatureKind::kCategory, ""),
      feature("Gain", FeatureKind::kFloat, "2.5"),
      feature("GainAuto", FeatureKind::kEnumeration, "Off"),
      feature("SensorWidth", FeatureKind::kInteger, "2048", false),
      feature("UserSetLoad", FeatureKind::kCommand, ""),
      feature("DeviceUserID", FeatureKind::kString, " dock 3 "),
      feature("Label", FeatureKind::kString, "\"quoted\""),
      feature("Note", FeatureKind::kString, "two\r\n[GenICam]\r\nCamera=other"),
      feature("Sharpness", FeatureKind::kInteger, "3"),
      feature("Width", FeatureKind::kInteger, "640"),
  };
  tree[8].available = false;
  tree[9].dialogOwned = true;
  std::vector<std::string> left;
  EXPECT_EQ(genicam::FeaturesSectionText(tree, &left),
            "\n[GenICamFeatures]\nGain=2.5\nGainAuto=Off\nDeviceUserID=\" dock 3 \"\nLabel=\"\"quoted\"\"\n");
  EXPECT_EQ(left, (std::vector<std::string>{"Note"}));
}

}  // namespace
}  // namespace genicamtest
