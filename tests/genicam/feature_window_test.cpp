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
    // A refused entry: the list below shows the camera's entry again.
    Change(window, "GainSelector", "NoSuchEntry");
    EXPECT_NE(Message(window).find("選べる値ではありません"), std::string::npos) << Message(window);
    EXPECT_EQ(Part<QComboBox>(window, "valueChoice")->currentData().toString(), "Red");
    // A feature that another turns on: no longer greyed.
    const QBrush greyed = QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(Item(window, "Sharpness")->foreground(0), greyed);
    Change(window, "ReverseX", "true");
    EXPECT_EQ(Column(window, "Sharpness", 4), "読み書き");
    EXPECT_NE(Item(window, "Sharpness")->foreground(0), greyed);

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

// Values edited in their cells with the keyboard: F2 opens the cell's
// editor of the feature's kind, Enter applies (with the camera's refusal and
// value as below the tree), Esc leaves the camera's value.
TEST_F(FeatureWindowTest, ValuesAreEditedInTheirCells) {
  const std::string path =
      files.Write("cells.ini", "[CameraInfo]\nWoiUsable=TRUE\n[GenICam]\nCamera=Fake_1\n");
  h.OpenWith(path, [&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened) << (h.ui.Messages().empty() ? "" : h.ui.MessageTexts().front());
    user.SystemCommand(C::kIdmFeatures);
    QWidget* window = FeatureWindow();
    ASSERT_NE(window, nullptr);
    auto* tree = Part<QTreeWidget>(window, "tree");
    // The editor open in a cell, or null (closed ones are deleted later).
    auto open = [&]() -> QWidget* {
      for (QWidget* w : tree->viewport()->findChildren<QWidget*>("cellEditor")) {
        if (w->isVisible()) return w;
      }
      return nullptr;
    };
    auto settle = [] {
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // F2 on the feature's row; the editor in its cell, or null.
    auto edit = [&](const std::string& name) -> QWidget* {
      tree->setCurrentItem(Item(window, name));
      QTest::keyClick(tree, Qt::Key_F2);
      return open();
    };
    struct Case {
      const char* name;
      const char* value;  // typed, chosen or checked
      Qt::Key key;
      const char* feature;  // then this feature's column shows
      int column;
      const char* shown;
      const char* message;  // in the window's message, if any
    };
    for (const Case& c : {
             Case{"BlackLevel", "9", Qt::Key_Return, "BlackLevel", 1, "0", "4 ずつの値ではありません"},
             Case{"BlackLevel", "16", Qt::Key_Escape, "BlackLevel", 1, "0", nullptr},
             Case{"BlackLevel", "16", Qt::Key_Return, "BlackLevel", 1, "16", "変えました"},
             Case{"GainSelector", "Red", Qt::Key_Return, "GainRaw", 3, "0 〜 50", "変えました"},
             Case{"ReverseX", "true", Qt::Key_Return, "Sharpness", 4, "読み書き", "変えました"},
             Case{"UserSetLoad", "", Qt::Key_Space, "UserSetLoadReg", 1, "1", "実行しました"},
         }) {
      SCOPED_TRACE(std::string(c.name) + "=" + c.value);
      QWidget* editor = edit(c.name);
      ASSERT_NE(editor, nullptr);
      if (auto* box = qobject_cast<QComboBox*>(editor)) {
        box->setCurrentIndex(box->findData(QString(c.value)));
      } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        check->setChecked(std::string(c.value) == "true");
      } else if (auto* text = qobject_cast<QLineEdit*>(editor)) {
        text->setText(c.value);
      } else {
        EXPECT_NE(qobject_cast<QPushButton*>(editor), nullptr) << "a command's button";
      }
      QTest::keyClick(editor, c.key);
      settle();
      EXPECT_EQ(Column(window, c.feature, c.column), c.shown);
      if (c.message) {
        EXPECT_NE(Message(window).find(c.message), std::string::npos) << Message(window);
      }
      EXPECT_TRUE(window->isVisible()) << "Esc in a cell leaves the window open";
      if (QWidget* still = open()) QTest::keyClick(still, Qt::Key_Escape);  // a command's button stays
      settle();
    }
    EXPECT_EQ(edit("Width"), nullptr) << "the dialog's own feature";
    EXPECT_NE(edit("Sharpness"), nullptr) << "turned on by ReverseX above";
  });
  ASSERT_TRUE(h.BodyRan());
}

}  // namespace
}  // namespace genicamtest
