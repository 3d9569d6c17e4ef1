// The registered video device: the simulated camera unless the settings file
// names a GenICam camera, decided again at every opening.
#include <gtest/gtest.h>

#include <string>

#include "base/creation.h"
#include "components/class_ids.h"
#include "genicam/genicam_device.h"
#include "genicam/genicam_errors.h"
#include "genicam/video_device_selector.h"
#include "genicam_test_util.h"
#include "simulated/video_device.h"
#include "support/device_probe.h"
#include "support/harness.h"

namespace genicamtest {
namespace {

TEST(VideoDeviceSelector, TheFileDecidesAtEachOpening) {
  platform::ClassTableScope classes;
  genicam::RegisterVideoDeviceSelector();
  platform::Ref<components::IVideoDevice> device =
      platform::CreateComponent<components::IVideoDevice>(components::kClsidVideoDevice);
  ASSERT_TRUE(device);
  auto* selector = dynamic_cast<genicam::VideoDeviceSelector*>(device.get());
  ASSERT_NE(selector, nullptr);

  // Before any file: the simulated camera's answers.
  EXPECT_TRUE(platform::Failed(device->raw_Close()));
  EXPECT_EQ(device->GetErrorCode(), imaging::kDeviceCloseNotOpen);

  device->SetVideoFile(platform::CountedString::FromText(testsupport::SampleFile("ZC9_Standard.ini")));
  device->Open();
  EXPECT_NE(dynamic_cast<imaging::VideoDevice*>(selector->current()), nullptr);
  EXPECT_EQ(components::WoiGridOf(device.get()), components::kDefaultWoiGrid);

  if (genicam::GenicamAvailable()) {
    device->SetVideoFile(platform::CountedString::FromText(testsupport::SampleFile("GenICam_Fake.ini")));
    device->Open();
    auto* camera = dynamic_cast<genicam::GenicamDevice*>(selector->current());
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(Probe(*camera).IsOpen());
    EXPECT_EQ(components::WoiGridOf(device.get()), (components::WoiGrid{1, 1, 1, 1}));
  } else {
    // A build without Aravis refuses the file with its number and the reason.
    device->SetVideoFile(platform::CountedString::FromText(testsupport::SampleFile("GenICam_Fake.ini")));
    EXPECT_TRUE(platform::Failed(device->raw_Open()));
    EXPECT_EQ(device->GetErrorCode(), genicam::kGenicamNotBuilt);
    EXPECT_NE(device->GetErrorText().find("GenICam カメラに対応せず"), std::string::npos);
  }

  // Back to the simulated camera; the GenICam connection goes with its device.
  device->SetVideoFile(platform::CountedString::FromText(testsupport::SampleFile("ZC9_NoWoi.ini")));
  device->Open();
  EXPECT_NE(dynamic_cast<imaging::VideoDevice*>(selector->current()), nullptr);
  EXPECT_EQ(device->GetTriggerSourceCount(), 1);
}

TEST(VideoDeviceSelector, ABadGenicamFileFailsWithItsNumber) {
  Files files;
  auto selector = platform::MakeComponent<genicam::VideoDeviceSelector>();
  selector->SetVideoFile(platform::CountedString::FromText(
      files.Write("bad.ini", "[GenICam]\nCamera=Fake_1\nBufferCount=99\n")));
  EXPECT_TRUE(platform::Failed(selector->raw_Open()));
  EXPECT_EQ(selector->GetErrorCode(), genicam::kGenicamBadKey);
  EXPECT_NE(selector->GetErrorText().find("BufferCount"), std::string::npos);
}

// A file with a [GenICam] section is a GenICam camera's, whatever it says:
// one that names no camera, or misspells a key, fails instead of showing the
// simulated camera's test chart.
TEST(VideoDeviceSelector, AGenicamSectionNeverOpensTheSimulatedCamera) {
  struct Case {
    const char* text;
    std::int32_t code;  // 0: any failure of the GenICam camera
  };
  Files files;
  for (const Case& c :
       {Case{"[GenICam]\nCamera=\n", 0}, Case{"[GenICam]\n", 0},
        Case{"[GenICam]\nCamra=Fake_1\n", genicam::kGenicamBadKey},
        Case{"[Sensor]\nWidth=1000\n[genicam]\nTimeout=500\nCamera=Fake_1\n", genicam::kGenicamBadKey}}) {
    auto selector = platform::MakeComponent<genicam::VideoDeviceSelector>();
    selector->SetVideoFile(platform::CountedString::FromText(files.Write("g.ini", c.text)));
    EXPECT_TRUE(platform::Failed(selector->raw_Open())) << c.text;
    EXPECT_TRUE(selector->genicam()) << c.text;
    if (c.code != 0) {
      EXPECT_EQ(selector->GetErrorCode(), c.code) << c.text;
    }
  }
}

TEST(VideoDeviceSelector, AnUnknownGenicamKeyIsNamedWithTheKnownOnes) {
  Files files;
  auto selector = platform::MakeComponent<genicam::VideoDeviceSelector>();
  selector->SetVideoFile(platform::CountedString::FromText(
      files.Write("typo.ini", "[GenICam]\n; a comment line\nCamera=Fake_1\nTrigerLine=Line1\n")));
  EXPECT_TRUE(platform::Failed(selector->raw_Open()));
  EXPECT_EQ(selector->GetErrorCode(), genicam::kGenicamBadKey);
  const std::string text = selector->GetErrorText();
  EXPECT_NE(text.find("TrigerLine"), std::string::npos) << text;
  for (std::string_view known : genicam::kGenicamKeys) EXPECT_NE(text.find(known), std::string::npos) << text;
}

// A second [GenICam] section is never read: a key in it is refused with its
// line, not left without a word. An empty one, or one of comments, is fine.
TEST(VideoDeviceSelector, AKeyInASecondGenicamSectionIsNamedWithItsLine) {
  Files files;
  auto selector = platform::MakeComponent<genicam::VideoDeviceSelector>();
  selector->SetVideoFile(platform::CountedString::FromText(files.Write(
      "twice.ini", "[GenICam]\nCamera=Fake_1\n[Sensor]\nWidth=1024\n[genicam]\n; note\nTimeoutMs=500\n")));
  EXPECT_TRUE(platform::Failed(selector->raw_Open()));
  EXPECT_EQ(selector->GetErrorCode(), genicam::kGenicamBadKey);
  EXPECT_EQ(selector->GetErrorText(),
            "7 行目: [GenICam] TimeoutMs: 2 つ目の [GenICam] セクションにあります。有効なのは 1 "
            "行目の最初のセクションです");
}

}  // namespace
}  // namespace genicamtest
