// The features window from the capture dialog's context menu, on Aravis's
// in-process fake with features of every kind (feature_camera.h), driven as
// a user would: the menu item, the filter, changes and their refusals, the
// values that depend on others, and the changed features written into the
// settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <sstream>
#include <string>

#include "capture/capture_dlg.h"
#include "genicam/feature_camera.h"
#include "genicam/genicam_device.h"
#include "genicam/video_device_selector.h"
#include "genicam_test_util.h"
#include "platform/settings_store.h"
#include "register.h"
#include "support/harness.h"

namespace genicamtest {
namespace {

using C = CCaptureDlg;

QWidget* FeatureWindow() {
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->objectName() == "featureWindow" && w->isVisible()) return w;
  }
  return nullptr;
}

template <class W>
W* Part(QWidget* window, const char* name) {
  return window ? window->findChild<W*>(name) : nullptr;
}

QTreeWidgetItem* Item(QWidget* window, const std::string& name) {
  auto* tree = Part<QTreeWidget>(window, "tree");
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if ((*it)->data(0, Qt::UserRole).toString().toStdString() == name) return *it;
  }
  return nullptr;
}

std::string Column(QWidget* window, const std::string& name, int column) {
  QTreeWidgetItem* item = Item(window, name);
  return item ? item->text(column).toStdString() : "(none)";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FeatureWindowTest : public ::testing::Test {
 protected:
  FeatureWindowTest() {
    imaging::RegisterImagingComponents();
    genicam::RegisterVideoDeviceSelector();
    previous_ = platform::SetSettings(&store);
  }
  ~FeatureWindowTest() override { platform::SetSettings(previous_); }
  void SetUp() override {
    if (!genicam::GenicamAvailable()) GTEST_SKIP() << "built without Aravis";
    std::string why;
    if (!description.Ready(&why)) GTEST_SKIP() << why;
  }

  // Picks the feature in the tree and gives its editor `value`, then Apply.
  static void Change(QWidget* window, const std::string& name, const QString& value) {
    Part<QTreeWidget>(window, "tree")->setCurrentItem(Item(window, name));
    auto* choice = Part<QComboBox>(window, "valueChoice");
    auto* check = Part<QCheckBox>(window, "valueCheck");
    if (choice->isVisible()) {
      choice->setCurrentIndex(choice->findData(value));
    } else if (check->isVisible()) {
      check->setChecked(value == "true");
    } else {
      Part<QLineEdit>(window, "valueText")->setText(value);
    }
    Part<QPushButton>(window, "apply")->click();
  }
  static std::string Message(QWidget* window) {
    return Part<QLabel>(window, "message")->text().toStdString();
  }

  platform::MemorySettingsStore store;
  platform::SettingsStore* previous_ = nullptr;
  testsupport::Harness h;
  Files files;
  ExtraFeaturesCamera description{files.Path("")};
};

TEST_F(FeatureWindowTest, TheMenuItemIsGreyedForTheSimulatedCamera) {
  h.OpenWith(testsupport::SampleFile("ZC9_Standard.ini"), [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    EXPECT_FALSE(IsItemEnabled(*dlg.GetSystemMenu(), C::kIdmFeatures));
    user.SystemCommand(C::kIdmFeatures);
    EXPECT_EQ(FeatureWindow(), nullptr);
  });
  ASSERT_TRUE(h.BodyRan());
}

TEST_F(FeatureWindowTest, ChangesAreShownRefusedOrWrittenBackIntoTheFile) {
  const std::string original =
      "; bench 2\r\n[CameraInfo]\r\nWoiUsable=TRUE\r\n[GenICam]\r\nCamera=Fake_1\r\n"
      "[GenICamFeatures]\r\nGamma=0.5\r\n[Notes]\r\nBlackLevel=kept\r\n";
  const std::string path = files.Write("bench.ini", original);
  h.OpenWith(path, [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened) << (h.ui.Messages().empty() ? "" : h.ui.MessageTexts().front());
    ASSERT_TRUE(IsItemEnabled(*dlg.GetSystemMenu(), C::kIdmFeatures));
    user.SystemCommand(C::kIdmFeatures);
    QWidget* window = FeatureWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(Column(window, "Gamma", 1), "0.5") << "the file's value, applied at opening";
    EXPECT_EQ(Column(window, "BlackLevel", 3), "0 〜 200、増分 4");
    EXPECT_EQ(Column(window, "BlackLevel", 2), "DN");
    EXPECT_EQ(Column(window, "Width", 4), "読み取り専用（ダイアログが設定）");
    EXPECT_EQ(Column(window, "Sharpness", 4), "使用不可");
    // What the dialog sets, the window shows as the camera has it.
    EXPECT_EQ(Column(window, "TriggerMode", 1), "Off");
    user.SelectComboItem(C::kIdc_TriggerMode, 2);  // external trigger
    EXPECT_EQ(Column(window, "TriggerMode", 1), "On");
    user.SelectComboItem(C::kIdc_TriggerMode, 0);

    // The level and the search.
    auto* level = Part<QComboBox>(window, "level");
    level->setCurrentIndex(0);
    EXPECT_TRUE(Item(window, "Gamma")->isHidden()) << "for experts";
    EXPECT_FALSE(Item(window, "BlackLevel")->isHidden());
    level->setCurrentIndex(2);
    EXPECT_FALSE(Item(window, "DebugLevel")->isHidden()) << "for developers";
    Part<QLineEdit>(window, "search")->setText("black");
    EXPECT_FALSE(Item(window, "BlackLevel")->isHidden());
    EXPECT_FALSE(Item(window, "ZcExtras")->isHidden()) << "the category of a feature shown";
    EXPECT_TRUE(Item(window, "Gamma")->isHidden());
    EXPECT_TRUE(Item(window, "Debug")->isHidden()) << "a category with nothing shown";
    Part<QLineEdit>(window, "search")->clear();

    // Refused: the camera's reason, and the camera's value shown again.
    Change(window, "BlackLevel", "9");
    EXPECT_NE(Message(window).find("4 ずつの値ではありません"), std::string::npos) << Message(window);
    EXPECT_EQ(Column(window, "BlackLevel", 1), "0");
    EXPECT_EQ(Part<QLineEdit>(window, "valueText")->text(), "0");
    Change(window, "BlackLevel", "12");
    EXPECT_EQ(Column(window, "BlackLevel", 1), "12");
    // A selector: the selected feature's value and range follow.
    Change(window, "GainSelector", "Red");
    EXPECT_EQ(Column(window, "GainRaw", 3), "0 〜 50");
    // A feature that another turns on.
    Change(window, "ReverseX", "true");
    EXPECT_EQ(Column(window, "Sharpness", 4), "読み書き");

    // Written: only the features changed here, only that section.
    Part<QPushButton>(window, "write")->click();
    EXPECT_NE(Message(window).find("書き込みました"), std::string::npos) << Message(window);
    EXPECT_EQ(ReadAll(path),
              "; bench 2\r\n[CameraInfo]\r\nWoiUsable=TRUE\r\n[GenICam]\r\nCamera=Fake_1\r\n"
              "[GenICamFeatures]\r\nGamma=0.5\r\nBlackLevel=12\r\nGainSelector=Red\r\nReverseX=true\r\n"
              "[Notes]\r\nBlackLevel=kept\r\n");

    // Refused when the file changed on disk meanwhile.
    files.Write("bench.ini", original);
    Part<QPushButton>(window, "write")->click();
    EXPECT_NE(Message(window).find("変更されています"), std::string::npos) << Message(window);
    EXPECT_EQ(ReadAll(path), original);

    QTest::keyClick(Part<QTreeWidget>(window, "tree"), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Esc closes the window";
    EXPECT_EQ(store.Values().at("features/level"), "2") << "the filter is remembered";
    EXPECT_EQ(store.Values().count("features/size"), 1u);
  });
  ASSERT_TRUE(h.BodyRan());
}

}  // namespace
}  // namespace genicamtest
