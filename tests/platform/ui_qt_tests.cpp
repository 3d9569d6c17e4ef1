// The Qt side of the user-interface seam: filters, folders and extensions of
// the file dialogs, and the message box and file dialogs as a user answers them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog.h"
#include "platform/ui.h"
#include "platform/ui_qt_dialogs.h"

namespace {

namespace fs = std::filesystem;

TEST(QtNameFilters, TurnsBarNotationIntoQtFilters) {
  const std::pair<const char*, const char*> cases[] = {
      {"ini file(*.ini)|*.ini||", "ini file(*.ini)"},  // shown as written
      {"bitmap file(*.bmp)|*.bmp||", "bitmap file(*.bmp)"},
      {"Images (*.bmp *.png)|*.bmp;*.png||", "Images (*.bmp *.png)"},
      {"Images (*.bmp)|*.bmp;*.png||", "Images (*.bmp) (*.bmp *.png)"},  // says less than it lists
      {"TIFF file(*.tif;*.tiff)|*.tif;*.tiff||",
       "TIFF file(*.tif *.tiff)"},  // each pattern once, as Qt reads them
      {"TIFF (*.tif *.tiff)|*.tif;*.tiff||", "TIFF (*.tif *.tiff)"},
      {"(*.ini)|*.ini||", "(*.ini)"},
      {"Images|*.bmp;*.png|All|*.*||", "Images (*.bmp *.png);;All (*.*)"},
      {"Images| *.bmp ; *.png |", "Images (*.bmp *.png)"},
      {"ini file|*.ini", "ini file (*.ini)"},  // without the closing bars
      {"a|*.a|b", "a (*.a)"},                  // a description without its pattern
      {"a|*.a||b|*.b||", "a (*.a)"},           // the list ends at the empty entry
      {"a||b|*.b||", "b (*.b)"},               // an entry listing nothing is dropped
      {"|*.a||", ""},                          // no description: the list is over
      {"", ""},
      {"||", ""},
      {"設定ファイル|*.ini||", "設定ファイル (*.ini)"},
  };
  for (const auto& [filter, expected] : cases) {
    EXPECT_EQ(platform::QtNameFilters(filter), expected) << filter;
  }
}

TEST(WithDefaultExtension, AddsItOnlyToANameWithoutOne) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/image", "bmp", "/data/image.bmp"},
      {"/data/image.bmp", "bmp", "/data/image.bmp"},
      {"/data/image.png", "bmp", "/data/image.png"},  // another extension is kept as typed
      {"/data/image.", "bmp", "/data/image.bmp"},
      {"/data/.hidden", "ini", "/data/.hidden.ini"},
      {"/data/v1.2/image", "bmp", "/data/v1.2/image.bmp"},  // a dot in the folder is not one
      {"C:\\data\\image", "bmp", "C:\\data\\image.bmp"},
      {"/data/image", ".bmp", "/data/image.bmp"},
      {"/data/image", "", "/data/image"},
      {"", "bmp", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::WithDefaultExtension(c.path, c.extension), c.expected) << c.path;
  }
}

// Gives the folder tests a real tree on disk and puts the process-wide fallback folder back
// afterwards. Tests may therefore set the fallback freely without changing where later tests
// start.
class FileDialogFolders : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::FallbackFolder();
    // The process id keeps test processes that run at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("zc9-ui-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "initial");
    fs::create_directories(root_ / "fallback");
    // A plain file, for the case where the path exists but is no folder. The temporary stream
    // closes at the end of the statement, so the file is on disk before a test looks at it.
    std::ofstream(root_ / "file.txt") << "x";
  }
  void TearDown() override {
    platform::SetFallbackFolder(saved_);
    fs::remove_all(root_);
  }
  // Builds a path without checking it, so tests can also name entries that SetUp did not create.
  std::string At(const char* name) const { return (root_ / name).string(); }

  std::string saved_;
  fs::path root_;
};

TEST_F(FileDialogFolders, StartsInTheFirstFolderThatExists) {
  // The expected answer when neither the initial folder nor the fallback exists.
  const std::string current = fs::current_path().string();
  struct Case {
    // Strings and not const char*, because At() returns temporaries whose characters would be gone
    // before the loop reads them.
    std::string initial;
    std::string fallback;
    std::string expected;
  };
  const Case cases[] = {
      {At("initial"), At("fallback"), At("initial")},
      {"C:\\QUARN_ZEB\\Video_IniFiles", At("fallback"), At("fallback")},
      {At("missing"), At("fallback"), At("fallback")},
      {At("file.txt"), At("fallback"), At("fallback")},  // a file is not a folder
      {"", At("fallback"), At("fallback")},
      {At("missing"), At("missing-too"), current},
      {At("missing"), "", current},
  };
  for (const Case& c : cases) {
    platform::SetFallbackFolder(c.fallback);
    EXPECT_EQ(platform::FileDialogStartFolder(c.initial), c.expected) << c.initial;
  }
}

TEST(CurrentUi, IsQtUnlessAnotherIsInstalled) {
  struct Silent : platform::Ui {
    int MessageBox(platform::Dialog*, std::string_view, std::string_view, unsigned) override { return 42; }
    std::optional<std::string> OpenFileName(platform::Dialog*, const platform::FileDialogOptions&) override {
      return {};
    }
    std::optional<std::string> SaveFileName(platform::Dialog*, const platform::FileDialogOptions&) override {
      return {};
    }
    void RunModalLoop(platform::Dialog&) override {}
    void Sleep(int) override {}
    bool OpenWithDesktop(const std::string&) override { return false; }
  };
  Silent first, second;
  platform::Ui* const before = platform::SetUi(&first);
  EXPECT_EQ(&platform::CurrentUi(), &first);
  EXPECT_EQ(platform::SetUi(&second), &first);
  EXPECT_EQ(platform::CurrentUi().MessageBox(nullptr, "", "", 0), 42);
  EXPECT_EQ(platform::SetUi(nullptr), &second);
  EXPECT_EQ(&platform::CurrentUi(), &platform::QtUi());
  platform::SetUi(before);
}

// Runs `user` once the next modal window is up, as a user would answer it.
void WhenModalShows(std::function<void(QWidget*)> user) {
  // The call that opens the dialog blocks, so the answer has to be arranged beforehand. The timer
  // fires inside the dialog's own event loop and looks again every 10 ms until a modal window
  // exists. The callable is captured by value because this function has returned by then.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, user] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before the answer is given, so an event loop started by the answer cannot run it a
      // second time. The deletion is deferred because this code is running inside the timer's own
      // signal.
      timer->stop();
      timer->deleteLater();
      user(modal);
    }
  });
  timer->start(10);
}

// Rows with NoButton pin down what closing the box means: Ok when that is the sole button, Cancel
// for Ok/Cancel and No for Yes/No.
TEST(QtMessageBox, ShowsTheTextAndAnswersWithTheButtonPressed) {
  struct Case {
    // One number carries both the button set and the icon; the warning and exclamation styles lead
    // to the same Qt icon.
    unsigned style;
    QMessageBox::StandardButton press;  // NoButton: Escape
    int expected;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {platform::kMbOk | platform::kMbIconWarning, QMessageBox::Ok, platform::kAnswerOk,
       QMessageBox::Warning},
      {platform::kMbOk | platform::kMbIconExclamation, QMessageBox::NoButton, platform::kAnswerOk,
       QMessageBox::Warning},
      {platform::kMbOkCancel | platform::kMbIconQuestion, QMessageBox::Cancel, platform::kAnswerCancel,
       QMessageBox::Question},
      {platform::kMbOkCancel | platform::kMbIconInformation, QMessageBox::NoButton, platform::kAnswerCancel,
       QMessageBox::Information},
      {platform::kMbYesNo | platform::kMbIconQuestion, QMessageBox::Yes, platform::kAnswerYes,
       QMessageBox::Question},
      {platform::kMbYesNo | platform::kMbIconError, QMessageBox::No, platform::kAnswerNo,
       QMessageBox::Critical},
      {platform::kMbYesNo, QMessageBox::NoButton, platform::kAnswerNo, QMessageBox::NoIcon},
  };
  for (const Case& c : cases) {
    // Copied out while the box is open, since it may be gone once QtMessageBox returns. Capturing
    // these by reference works because that call blocks until the box is answered.
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowFlags flags;
    WhenModalShows([&](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      flags = box->windowFlags();
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      if (c.press == QMessageBox::NoButton) {
        box->reject();  // Escape and the close box
      } else {
        box->button(c.press)->click();
      }
    });
    const int answer = platform::QtMessageBox(nullptr, "保存に失敗しました。err_no = 3", "エラー", c.style);
    EXPECT_EQ(answer, c.expected) << c.style;
    // These two checks also prove that the answering code ran: in the last row the expected NoIcon
    // equals the variable's starting value and would prove nothing.
    EXPECT_EQ(title.toStdString(), "エラー");
    EXPECT_EQ(text.toStdString(), "保存に失敗しました。err_no = 3");
    EXPECT_EQ(icon, c.icon) << c.style;
    // A message box offers neither minimise nor maximise, only its close box;
    // without the customised hints the window manager chooses the buttons.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << c.style;
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << c.style;
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << c.style;
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << c.style;
  }
}

// Adds simulated answers to the folder tree. Both helpers merely arm WhenModalShows, so they must
// be called before the blocking QtFileDialog call they are meant for.
class QtFileDialogs : public FileDialogFolders {
 protected:
  // Types `name` into the file dialog and presses its accept button.
  static void Type(const QString& name) {
    WhenModalShows([name](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      ASSERT_NE(dialog, nullptr);
      // This is the object name of the name field in Qt's own dialog widget. A native system
      // dialog has no such child, so these tests depend on the Qt dialog being used.
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(name);
      // Invoked by name because QFileDialog declares accept as protected; the slot is still
      // reachable through the meta-object.
      QMetaObject::invokeMethod(dialog, "accept");
    });
  }
  static void Cancel() {
    WhenModalShows([](QWidget* window) { qobject_cast<QDialog*>(window)->reject(); });
  }
};

TEST_F(QtFileDialogs, SaveAddsTheExtensionAndNeverAsksAboutOverwriting) {
  // Typing "exists" below becomes exists.bmp, which makes this file the one that would be
  // overwritten.
  std::ofstream(root_ / "initial" / "exists.bmp") << "old";
  platform::FileDialogOptions options;
  options.filter = "bitmap file(*.bmp)|*.bmp||";
  options.defaultExtension = "bmp";
  options.initialFolder = At("initial");

  Type(QStringLiteral("new"));
  EXPECT_EQ(platform::QtFileDialog(nullptr, options, true), (root_ / "initial" / "new.bmp").string());

  Type(QStringLiteral("other.png"));
  EXPECT_EQ(platform::QtFileDialog(nullptr, options, true), (root_ / "initial" / "other.png").string());

  // An existing file is taken as it is: a question would leave this test waiting.
  Type(QStringLiteral("exists"));
  EXPECT_EQ(platform::QtFileDialog(nullptr, options, true), (root_ / "initial" / "exists.bmp").string());

  Cancel();
  // Cancelling yields no value at all, which callers can tell apart from an empty path.
  EXPECT_EQ(platform::QtFileDialog(nullptr, options, true), std::nullopt);
}

TEST(ExtensionOfNameFilter, IsThatOfTheFirstPatternNamingOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"bitmap file(*.bmp)", "bmp"},
      {"TIFF file(*.tif *.tiff)", "tif"},
      {"Images (*.png *.bmp)", "png"},
      {"All (*)", ""},
      {"All (*.*)", ""},
      {"Some (*.b?p)", ""},
      {"no patterns", ""},
      {"", ""},
  };
  for (const auto& [filter, expected] : cases) {
    EXPECT_EQ(platform::ExtensionOfNameFilter(filter), expected) << filter;
  }
}

// The type chosen in the list decides the extension a name typed without one
// gets, for the first, a middle and the last type; one typed is kept.
TEST_F(QtFileDialogs, TheChosenTypeGivesANameWithoutExtensionItsExtension) {
  platform::FileDialogOptions options;
  options.filter = "bitmap file(*.bmp)|*.bmp|PNG file(*.png)|*.png|TIFF file(*.tif;*.tiff)|*.tif;*.tiff||";
  options.defaultExtension = "bmp";
  options.initialFolder = At("initial");
  const struct {
    int type;
    const char* typed;
    const char* saved;
  } cases[] = {
      {-1, "shot1", "shot1.bmp"}, {0, "shot1", "shot1.bmp"},       {1, "shot2", "shot2.png"},
      {2, "shot3", "shot3.tif"},  {1, "shot4.tiff", "shot4.tiff"},
  };
  for (const auto& c : cases) {
    QStringList filters;
    WhenModalShows([&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      if (c.type >= 0) {
        types->setCurrentIndex(c.type);
        emit types->activated(c.type);
      }
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromUtf8(c.typed));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(platform::QtFileDialog(nullptr, options, true), (root_ / "initial" / c.saved).string())
        << "type " << c.type << ", typed " << c.typed;
    EXPECT_EQ(filters, (QStringList{QStringLiteral("bitmap file(*.bmp)"), QStringLiteral("PNG file(*.png)"),
                                    QStringLiteral("TIFF file(*.tif *.tiff)")}));
  }
}

TEST_F(QtFileDialogs, OpenStartsInTheFallbackAndGivesTheFullPath) {
  std::ofstream(root_ / "fallback" / "camera.ini") << "[CameraInfo]\n";
  platform::SetFallbackFolder(At("fallback"));
  platform::FileDialogOptions options;
  options.filter = "ini file(*.ini)|*.ini||";
  options.defaultExtension = "ini";
  // This folder does not exist on the test machine, so the dialog has to open in the fallback set
  // above.
  options.initialFolder = "C:\\QUARN_ZEB\\Video_IniFiles";
  options.fileMustExist = true;

  QString folder;
  QStringList filters;
  // Type() is not enough here: the folder and the filters must be read while the dialog is open.
  // "camera" is typed without its extension, so the result also shows that the default one is
  // applied before the file is looked for.
  WhenModalShows([&](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    folder = dialog->directory().absolutePath();
    filters = dialog->nameFilters();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("camera"));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  EXPECT_EQ(platform::QtFileDialog(nullptr, options, false), (root_ / "fallback" / "camera.ini").string());
  EXPECT_EQ(folder.toStdString(), At("fallback"));
  EXPECT_EQ(filters, QStringList{QStringLiteral("ini file(*.ini)")});
}

// A busy call that waits: meanwhile the window repaints and shows the busy
// cursor, a click and the close box do nothing; afterwards both work again.
TEST(QtRunBusy, KeepsTheWindowPaintedAndTakesNoInputWhileTheCallWaits) {
  struct Painted : QWidget {
    // Counts paint events, so a repaint during the busy call can be measured as a difference.
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
  } window;
  window.resize(200, 100);
  auto* button = new QPushButton("Grab", &window);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  window.show();
  // A window that is not yet exposed gets no paint events, and the count taken later would mean
  // nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Set on the interface thread and polled by the busy call on another, hence atomic.
  std::atomic<bool> release{false};
  bool waitCursor = false;
  int paintsDuring = 0;
  // Starts at the value the test rejects, so the later check passes only if close() really was
  // refused.
  bool closedDuring = true;
  // Runs in the loop that keeps the window alive (the call has not returned).
  QTimer::singleShot(0, [&] {
    waitCursor = QGuiApplication::overrideCursor() != nullptr &&
                 QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    // The paints from showing the window vary, so a difference is taken. repaint() paints before
    // it returns, which makes exactly one the expected result.
    const int before = window.paints;
    window.repaint();
    paintsDuring = window.paints - before;
    // Mouse and keyboard are both tried, since the space key also presses a button that has the
    // focus.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    closedDuring = window.close();
    // Last on purpose: until this is set the call cannot return, so everything above happened
    // while it was running.
    release = true;
  });
  bool ranOnOtherThread = false;
  const auto uiThread = std::this_thread::get_id();
  // The call waits for a flag that the interface thread's event loop sets. If RunBusy ran it on
  // this thread, or did not run a loop meanwhile, the test would hang here.
  platform::QtUi().RunBusy(nullptr, [&] {
    ranOnOtherThread = std::this_thread::get_id() != uiThread;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });

  EXPECT_TRUE(ranOnOtherThread);
  EXPECT_TRUE(waitCursor);
  EXPECT_EQ(paintsDuring, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(closedDuring);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The same click that was swallowed before now counts, so the block on input ended with the
  // call.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

// Covers a call that fails immediately and one that fails after the event loop has been running.
// In both cases the exception has to reach the caller's thread with its type intact.
TEST(QtRunBusy, RaisesWhatTheCallRaisedWhetherItWaitedOrNot) {
  for (const bool wait : {false, true}) {
    // With wait false the flag starts out true and the call throws at once; with wait true the
    // timer has to release it first.
    std::atomic<bool> release{!wait};
    if (wait) QTimer::singleShot(0, [&] { release = true; });
    EXPECT_THROW(platform::QtUi().RunBusy(nullptr,
                                          [&] {
                                            while (!release)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                            throw std::runtime_error("camera lost");
                                          }),
                 std::runtime_error)
        << (wait ? "after a wait" : "at once");
    // The busy cursor must also be taken away when the call ends in an exception.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// A dialog's busy waits, short ones and those that keep the window alive,
// all run on its one thread; a wait begun inside another's loop (a handler
// that still runs meanwhile) gets a thread of its own instead of waiting for
// the one it is inside, and both return.
TEST(QtRunBusy, RunsADialogsCallsOnOneThreadAndAWaitInsideAWaitOnAnother) {
  platform::Dialog owner(0);
  std::vector<std::thread::id> ran;
  const auto record = [&] { ran.push_back(std::this_thread::get_id()); };
  platform::QtUi().RunBusy(&owner, record);
  std::atomic<bool> release{false};
  std::thread::id inner;
  bool innerReturned = false;
  QTimer::singleShot(0, [&] {
    platform::QtUi().RunBusy(&owner, [&] { inner = std::this_thread::get_id(); });
    innerReturned = true;
    release = true;
  });
  platform::QtUi().RunBusy(&owner, [&] {
    record();
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  platform::QtUi().RunBusy(&owner, record);
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_NE(ran[0], std::this_thread::get_id());
  EXPECT_EQ(ran[1], ran[0]);
  EXPECT_EQ(ran[2], ran[0]);
  EXPECT_TRUE(innerReturned);
  EXPECT_NE(inner, ran[0]);
  EXPECT_NE(inner, std::thread::id());
}

}  // namespace
