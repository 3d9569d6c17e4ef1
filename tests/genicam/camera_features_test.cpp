// A camera's own features on Aravis's in-process fake, with features of
// every kind added to its description (feature_camera.h): the tree as the
// camera describes it, changes and their refusals read back from the
// camera, a selector's effect on the feature it selects, and the settings
// file's [GenICamFeatures] applied at opening.
#include "components/camera_features.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/status.h"
#include "genicam/feature_camera.h"
#include "genicam/genicam_device.h"
#include "genicam/genicam_errors.h"
#include "genicam_test_util.h"
#include "support/device_probe.h"

namespace genicamtest {
namespace {

using components::CameraFeature;
using components::FeatureKind;
using components::FeatureVisibility;
using genicam::GenicamDevice;

class CameraFeatures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!genicam::GenicamAvailable()) GTEST_SKIP() << "built without Aravis";
    std::string why;
    if (!description.Ready(&why)) GTEST_SKIP() << why;
  }

  platform::Ref<GenicamDevice> Open(const std::string& features = "") {
    return OpenDevice(files.Write("fake.ini", FakeSettings(features)));
  }

  static std::vector<CameraFeature> Tree(const platform::Ref<GenicamDevice>& camera) {
    std::vector<CameraFeature> list;
    EXPECT_EQ(camera->raw_GetFeatures(&list), platform::S_OK) << camera->GetErrorText();
    return list;
  }
  static std::optional<CameraFeature> Feature(const platform::Ref<GenicamDevice>& camera,
                                              const std::string& name) {
    for (CameraFeature& f : Tree(camera)) {
      if (f.name == name) return f;
    }
    return std::nullopt;
  }
  static std::string Value(const platform::Ref<GenicamDevice>& camera, const std::string& name) {
    const std::optional<CameraFeature> f = Feature(camera, name);
    return f ? f->value : "(none)";
  }

  Files files;
  ExtraFeaturesCamera description{files.Path("")};
};

TEST_F(CameraFeatures, TheTreeFollowsTheCamerasCategoriesAndKinds) {
  platform::Ref<GenicamDevice> camera = Open();
  ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
  const std::vector<CameraFeature> tree = Tree(camera);
  std::vector<std::string> categories;
  for (const CameraFeature& f : tree) {
    if (f.kind == FeatureKind::kCategory) categories.push_back(f.name + "@" + std::to_string(f.depth));
  }
  EXPECT_EQ(categories,
            (std::vector<std::string>{"DeviceControl@0", "ImageFormatControl@0", "AcquisitionControl@0",
                                      "TransportLayerControl@0", "ZcExtras@0", "Debug@0"}));

  struct Want {
    const char* name;
    FeatureKind kind;
    const char* displayName;
    FeatureVisibility visibility;
    bool writable;
    bool dialogOwned;
  };
  const Want wants[] = {
      {"BlackLevel", FeatureKind::kInteger, "Black level", FeatureVisibility::kBeginner, true, false},
      {"Gamma", FeatureKind::kFloat, "Gamma", FeatureVisibility::kExpert, true, false},
      {"ReverseX", FeatureKind::kBoolean, "ReverseX", FeatureVisibility::kBeginner, true, false},
      {"DeviceUserID", FeatureKind::kString, "DeviceUserID", FeatureVisibility::kBeginner, true, false},
      {"GainSelector", FeatureKind::kEnumeration, "GainSelector", FeatureVisibility::kBeginner, true, false},
      {"UserSetLoad", FeatureKind::kCommand, "UserSetLoad", FeatureVisibility::kBeginner, true, false},
      {"DebugLevel", FeatureKind::kInteger, "DebugLevel", FeatureVisibility::kGuru, true, false},
      {"PayloadSize", FeatureKind::kInteger, "PayloadSize", FeatureVisibility::kBeginner, false, false},
      {"Width", FeatureKind::kInteger, "Width", FeatureVisibility::kBeginner, false, true},
      {"PixelFormat", FeatureKind::kEnumeration, "Pixel format", FeatureVisibility::kBeginner, false, true},
      {"ExposureTimeAbs", FeatureKind::kFloat, "ExposureTimeAbs", FeatureVisibility::kBeginner, false, true},
      {"AcquisitionStart", FeatureKind::kCommand, "AcquisitionStart", FeatureVisibility::kBeginner, false,
       true},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    const std::optional<CameraFeature> f = Feature(camera, w.name);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, w.kind);
    EXPECT_EQ(f->displayName, w.displayName) << "the display name, else the node's name";
    EXPECT_EQ(f->visibility, w.visibility);
    EXPECT_EQ(f->writable, w.writable);
    EXPECT_EQ(f->dialogOwned, w.dialogOwned);
  }
  const std::optional<CameraFeature> black = Feature(camera, "BlackLevel");
  EXPECT_EQ(black->depth, 1);
  EXPECT_EQ(black->unit, "DN");
  EXPECT_EQ(black->description, "Black level of the image") << "the tooltip";
  EXPECT_EQ(Feature(camera, "Gamma")->description, "Gamma correction") << "the description without a tooltip";
  EXPECT_TRUE(black->hasRange);
  EXPECT_EQ(black->min, 0);
  EXPECT_EQ(black->max, 200);
  EXPECT_EQ(black->step, 4);
  EXPECT_EQ(Feature(camera, "Gamma")->step, 0) << "a float without an increment has no step";
  std::vector<std::string> entries;
  const std::optional<CameraFeature> selector = Feature(camera, "GainSelector");
  for (const components::FeatureEntry& e : selector->entries) entries.push_back(e.name);
  EXPECT_EQ(entries, (std::vector<std::string>{"All", "Red", "Blue"}));
  EXPECT_FALSE(Feature(camera, "Sharpness")->available) << "only while ReverseX is on";
}

struct Change {
  const char* name;
  const char* value;
  const char* readBack;  // the camera's value afterwards; null: refused, the value as before
  const char* reason;    // part of the refusal's words
};
void PrintTo(const Change& c, std::ostream* os) { *os << c.name << "=" << c.value; }

class FeatureChange : public CameraFeatures, public ::testing::WithParamInterface<Change> {};

TEST_P(FeatureChange, IsWrittenOrRefusedWithTheReason) {
  const Change& c = GetParam();
  platform::Ref<GenicamDevice> camera = Open();
  ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
  const std::string before = Value(camera, c.name);
  std::string why;
  const platform::Status status = camera->raw_SetFeature(c.name, c.value, &why);
  if (c.readBack) {
    EXPECT_EQ(status, platform::S_OK) << why;
    EXPECT_EQ(Value(camera, c.name), c.readBack);
  } else {
    EXPECT_TRUE(platform::Failed(status));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamFeatureFailed);
    EXPECT_EQ(Value(camera, c.name), before) << "the camera keeps what it had";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fake, FeatureChange,
    ::testing::Values(
        Change{"BlackLevel", "8", "8", nullptr}, Change{"BlackLevel", "200", "200", nullptr},
        Change{"BlackLevel", "204", nullptr, "範囲 0 〜 200 の外"},
        Change{"BlackLevel", "-4", nullptr, "範囲 0 〜 200 の外"},
        Change{"BlackLevel", "9", nullptr, "4 ずつの値ではありません"},
        Change{"BlackLevel", "8.0", nullptr, "整数ではありません"}, Change{"Gamma", "2.5", "2.5", nullptr},
        Change{"Gamma", "4.5", nullptr, "範囲 0 〜 4 の外"},
        Change{"Gamma", "nan", nullptr, "数ではありません"}, Change{"GainSelector", "Blue", "Blue", nullptr},
        Change{"GainSelector", "Green", nullptr, "選べる値: All, Red, Blue"},
        Change{"ReverseX", "true", "true", nullptr}, Change{"ReverseX", "yes", nullptr, "真偽値"},
        Change{"DeviceUserID", "line-7", "line-7", nullptr},
        Change{"DeviceUserID", "a name of twenty chars", nullptr, "16 バイトまで"},
        Change{"PayloadSize", "1", nullptr, "読み取り専用"},
        Change{"Sharpness", "3", nullptr, "今は使えない"},
        Change{"Width", "640", nullptr, "ダイアログが設定する"},
        Change{"TriggerMode", "On", nullptr, "ダイアログが設定する"},
        Change{"NoSuchFeature", "1", nullptr, "この名前の機能はありません"}));

TEST_F(CameraFeatures, ACommandRunsOnTheCamera) {
  platform::Ref<GenicamDevice> camera = Open();
  ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
  // Run, the command writes its value (1) into its register.
  EXPECT_EQ(Value(camera, "UserSetLoadReg"), "0");
  std::string why;
  EXPECT_EQ(camera->raw_SetFeature("UserSetLoad", "", &why), platform::S_OK) << why;
  EXPECT_EQ(Value(camera, "UserSetLoadReg"), "1");
}

TEST_F(CameraFeatures, TheSelectedFeatureFollowsItsSelector) {
  platform::Ref<GenicamDevice> camera = Open();
  ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
  std::string why;
  ASSERT_EQ(camera->raw_SetFeature("GainRaw", "80", &why), platform::S_OK) << why;
  EXPECT_EQ(Feature(camera, "GainRaw")->max, 100);
  ASSERT_EQ(camera->raw_SetFeature("GainSelector", "Red", &why), platform::S_OK) << why;
  const std::optional<CameraFeature> red = Feature(camera, "GainRaw");
  EXPECT_EQ(red->max, 50) << "the range of the selected gain";
  EXPECT_EQ(red->value, "0") << "the red gain is a value of its own";
  EXPECT_TRUE(platform::Failed(camera->raw_SetFeature("GainRaw", "80", &why)));
  EXPECT_NE(why.find("範囲 0 〜 50 の外"), std::string::npos) << why;
  ASSERT_EQ(camera->raw_SetFeature("GainSelector", "All", &why), platform::S_OK) << why;
  EXPECT_EQ(Value(camera, "GainRaw"), "80");

  EXPECT_FALSE(Feature(camera, "Sharpness")->available);
  ASSERT_EQ(camera->raw_SetFeature("ReverseX", "true", &why), platform::S_OK) << why;
  EXPECT_TRUE(Feature(camera, "Sharpness")->available) << "turned on by ReverseX";
}

// After a change only what the camera's description links to it is read
// again, and read fresh: a selector brings the feature it selects, a value
// the features it turns on or whose range it sets; unrelated features are
// left out, and a command brings the whole tree.
TEST_F(CameraFeatures, AChangeReadsAgainWhatDependsOnIt) {
  platform::Ref<GenicamDevice> camera = Open();
  ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
  const std::size_t treeSize = Tree(camera).size();
  struct Case {
    const char* name;
    const char* value;
    std::vector<std::string> read, notRead;
  };
  const std::vector<Case> cases = {
      {"GainSelector", "Red", {"GainSelector", "GainRaw"}, {"BlackLevel", "Gamma", "Sharpness"}},
      {"ReverseX", "true", {"ReverseX", "Sharpness"}, {"GainRaw", "Gamma"}},
      {"BlackLevel", "12", {"BlackLevel"}, {"GainRaw", "Sharpness", "Width"}},
      {"BinningHorizontal", "1", {"BinningHorizontal", "Width"}, {"Gamma", "GainSelector"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    ASSERT_EQ(camera->raw_SetFeature(c.name, c.value, &why), platform::S_OK) << why;
    std::vector<CameraFeature> read;
    bool whole = true;
    ASSERT_EQ(camera->raw_GetFeaturesAfterChange(c.name, &read, &whole), platform::S_OK)
        << camera->GetErrorText();
    EXPECT_FALSE(whole);
    auto has = [&](const std::string& name) {
      for (const CameraFeature& f : read) {
        if (f.name == name) return true;
      }
      return false;
    };
    for (const std::string& name : c.read) EXPECT_TRUE(has(name)) << name;
    for (const std::string& name : c.notRead) EXPECT_FALSE(has(name)) << name;
    // What was read is what the camera holds now.
    for (const CameraFeature& f : read) {
      const std::optional<CameraFeature> now = Feature(camera, f.name);
      ASSERT_TRUE(now) << f.name;
      EXPECT_EQ(f.value, now->value) << f.name;
      EXPECT_EQ(f.max, now->max) << f.name;
      EXPECT_EQ(f.available, now->available) << f.name;
      EXPECT_EQ(f.dialogOwned, now->dialogOwned) << f.name;
    }
  }
  EXPECT_EQ(Feature(camera, "GainRaw")->max, 50) << "the red gain's range";

  std::vector<CameraFeature> read;
  bool whole = false;
  ASSERT_EQ(camera->raw_GetFeaturesAfterChange("UserSetLoad", &read, &whole), platform::S_OK);
  EXPECT_TRUE(whole) << "a command may change anything";
  EXPECT_EQ(read.size(), treeSize);
  EXPECT_TRUE(platform::Failed(camera->raw_GetFeaturesAfterChange("NoSuchFeature", &read, &whole)));
}

// Binning shrinks what the sensor reads out: taken, with the stream started
// again, while the frame still fits; else refused and undone.
TEST_F(CameraFeatures, BinningIsTakenWhileTheFrameStillFits) {
  struct Case {
    const char* sensor;
    bool taken;
  };
  for (const Case& c : {Case{"", false}, Case{"[Sensor]\nWidth=512\nHeight=256\n", true}}) {
    SCOPED_TRACE(c.sensor);
    platform::Ref<GenicamDevice> camera =
        OpenDevice(files.Write("binning.ini", "[CameraInfo]\nWoiUsable=TRUE\n" + std::string(c.sensor) +
                                                  "\n[GenICam]\nCamera=Fake_1\n"));
    ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
    auto buffer = NewBuffer();
    camera->SetupBuffer(buffer.get());
    const int width = buffer->GetWidth();
    std::string why;
    const platform::Status status = camera->raw_SetFeature("BinningHorizontal", "2", &why);
    EXPECT_EQ(platform::Failed(status), !c.taken) << why;
    EXPECT_EQ(Value(camera, "BinningHorizontal"), c.taken ? "2" : "1");
    EXPECT_NE(why.find(c.taken ? "取り込みを止めて再開しました" : "を読み出せません"), std::string::npos)
        << why;
    camera->Grab(buffer.get());
    EXPECT_EQ(buffer->GetWidth(), width) << "the frame the dialog shows";
    EXPECT_EQ(Value(camera, "Width"), std::to_string(width));
  }
}

TEST_F(CameraFeatures, TheFilesFeaturesAreAppliedInOrderAtOpening) {
  platform::Ref<GenicamDevice> camera = Open(
      "\n[GenICamFeatures]\n; kept for the next opening\nBlackLevel=12\nGainSelector=Blue\nGainRaw=40\n"
      "GainSelector=All\nGamma = 1.25\nReverseX=On\nDeviceUserID=\"dock 3\"\n");
  ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
  EXPECT_EQ(Value(camera, "BlackLevel"), "12");
  EXPECT_EQ(Value(camera, "Gamma"), "1.25");
  EXPECT_EQ(Value(camera, "ReverseX"), "true");
  EXPECT_EQ(Value(camera, "DeviceUserID"), "dock 3");
  EXPECT_EQ(Value(camera, "GainSelector"), "All") << "in the order written";
  std::string why;
  ASSERT_EQ(camera->raw_SetFeature("GainSelector", "Blue", &why), platform::S_OK);
  EXPECT_EQ(Value(camera, "GainRaw"), "40") << "the blue gain, set while Blue was selected";
}

struct Refusal {
  const char* lines;  // of [GenICamFeatures]
  const char* where;  // the line as the message gives it
  const char* reason;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.lines; }

class FeatureLineRefusal : public CameraFeatures, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FeatureLineRefusal, RefusesTheOpeningWithTheLineAndTheReason) {
  const Refusal& r = GetParam();
  // Its first line is line 5 of the file.
  auto camera = platform::MakeComponent<GenicamDevice>();
  camera->SetVideoFile(platform::CountedString::FromText(
      files.Write("fake.ini", FakeSettings(std::string("\n[GenICamFeatures]\n") + r.lines))));
  EXPECT_TRUE(platform::Failed(camera->raw_Open()));
  EXPECT_FALSE(Probe(*camera).IsOpen());
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamFeatureLine);
  const std::string text = camera->GetErrorText();
  EXPECT_NE(text.find(r.where), std::string::npos) << text;
  EXPECT_NE(text.find(r.reason), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Fake, FeatureLineRefusal,
    ::testing::Values(Refusal{"BlackLevel=8\nNoSuchFeature=1\n", "[GenICamFeatures] 6 行目 NoSuchFeature=1",
                              "ありません"},
                      Refusal{"BlackLevel=dark\n", "5 行目 BlackLevel=dark", "整数ではありません"},
                      Refusal{"BlackLevel=400\n", "5 行目 BlackLevel=400", "範囲 0 〜 200 の外"},
                      Refusal{"GainSelector=Green\n", "5 行目 GainSelector=Green", "選べる値"},
                      Refusal{"PayloadSize=10\n", "5 行目 PayloadSize=10", "読み取り専用"},
                      Refusal{"Sharpness=2\n", "5 行目 Sharpness=2", "今は使えない"},
                      Refusal{"Width=640\n", "5 行目 Width=640", "ダイアログか [GenICam] のキー"}));

}  // namespace
}  // namespace genicamtest
