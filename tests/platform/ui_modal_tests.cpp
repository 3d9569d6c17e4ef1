// Modal runs and owners through both user interfaces: the Qt one a user
// answers, and the scripted one every dialog test stands on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver/dialog_driver.h"
#include "main/modal_watchdog.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "resources/resource_ids.h"
#include "support/scripted_ui.h"

namespace {

constexpr int kVersion = resources::kIdAboutDialog;
constexpr int kTerms = resources::kIdTermsDialog;

class NoStartApplication : public platform::Application {
 public:
  bool StartApplication() override { return false; }
};

TEST(QtUiModalLoop, RunsUntilTheDialogEnds) {
  platform::Ui* const before = platform::SetUi(nullptr);
  platform::Dialog dialog(kVersion);
  QWidget* shownWindow = nullptr;
  QTimer::singleShot(0, [&] {
    shownWindow = platform::DialogDriver(dialog).Window();
    QTimer::singleShot(20, [&] { dialog.EndDialog(7); });
  });
  EXPECT_EQ(dialog.RunModal(), 7);
  EXPECT_NE(shownWindow, nullptr);
  platform::SetUi(before);
}

TEST(QtUiModalLoop, NestedRunsEndInnerFirstAndFreeWhatWasDeletedLater) {
  platform::Ui* const before = platform::SetUi(nullptr);
  platform::Dialog outer(kVersion);
  platform::Dialog inner(kTerms);
  QPointer<QObject> doomed = new QObject;
  std::vector<std::string> order;
  QTimer::singleShot(0, [&] {
    doomed->deleteLater();
    QTimer::singleShot(0, [&] { inner.EndDialog(2); });
    order.push_back("inner " + std::to_string(inner.RunModal()));
    // Ended before the outer loop looks again: it must still notice.
    outer.EndDialog(1);
  });
  order.push_back("outer " + std::to_string(outer.RunModal()));
  EXPECT_EQ(order, (std::vector<std::string>{"inner 2", "outer 1"}));
  // The program runs no loop but the dialogs': theirs must free such objects.
  EXPECT_TRUE(doomed.isNull());
  platform::SetUi(before);
}

TEST(QtUiModalLoop, MessageBoxesAreModalToTheirOwnersWindow) {
  platform::Ui* const before = platform::SetUi(nullptr);
  NoStartApplication app;
  platform::Dialog owner(kVersion);
  std::vector<QWidget*> parents;
  std::vector<QWidget*> expected;
  auto answerNextBox = [&] {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        timer->stop();
        timer->deleteLater();
        parents.push_back(box->parentWidget());
        box->accept();
      }
    });
    timer->start(10);
  };
  QTimer::singleShot(0, [&] {
    QWidget* window = platform::DialogDriver(owner).Window();
    // Named owner, then no owner: the application's main dialog owns it.
    answerNextBox();
    expected.push_back(window);
    EXPECT_EQ(platform::CurrentUi().MessageBox(&owner, "a", "t", platform::kMbOk), platform::kAnswerOk);
    app.SetMainDialog(&owner);
    answerNextBox();
    expected.push_back(window);
    platform::CurrentUi().MessageBox(nullptr, "b", "t", platform::kMbOk);
    owner.EndDialog(1);
  });
  EXPECT_EQ(owner.RunModal(), 1);
  EXPECT_EQ(parents, expected);

  // An owner without a window (not running) gives a box without a parent.
  answerNextBox();
  platform::CurrentUi().MessageBox(&owner, "c", "t", platform::kMbOk);
  ASSERT_EQ(parents.size(), 3u);
  EXPECT_EQ(parents.back(), nullptr);
  platform::SetUi(before);
}

// A dialog that runs InitializeDialog's extra step before it is shown.
class InitDialog : public platform::Dialog {
 public:
  using platform::Dialog::Dialog;
  std::function<void()> onInit;

 protected:
  bool InitializeDialog() override {
    platform::Dialog::InitializeDialog();
    if (onInit) onInit();
    return true;
  }
};

// Where a dialog run without a parent appears, and what it belongs to.
struct Placement {
  QWindow* transientParent = nullptr;
  QPoint centre;
  Qt::WindowType type = Qt::Widget;  // a desktop keeps only a Dialog over its owner
};

Placement PlacementOf(QWidget* window) {
  return {window->windowHandle() ? window->windowHandle()->transientParent() : nullptr,
          window->geometry().center(), window->windowType()};
}

QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

void ExpectNear(QPoint a, QPoint b, const char* what) {
  EXPECT_LE((a - b).manhattanLength(), 4)
      << what << ": " << a.x() << "," << a.y() << " against " << b.x() << "," << b.y();
}

// Dialogs and Qt's file dialog over the main dialog on screen are its
// transients, centred on it; while the main dialog initialises (not yet on
// screen) they belong to nothing and start centred on the screen.
TEST(QtUiModalLoop, DialogsBelongToTheMainDialogOnScreenAndStartCentredOnIt) {
  platform::Ui* const before = platform::SetUi(nullptr);
  NoStartApplication app;
  InitDialog owner(kTerms);
  app.SetMainDialog(&owner);
  Placement duringInit, version, save, ownerPlace;

  auto runVersion = [](Placement& into) {
    platform::Dialog dialog(kVersion);
    QTimer::singleShot(0, [&] {
      into = PlacementOf(platform::DialogDriver(dialog).Window());
      dialog.EndDialog(1);
    });
    dialog.RunModal();
  };
  auto onScreen = [&] {
    QWidget* ownerWindow = platform::DialogDriver(owner).Window();
    // Moved off the screen's centre, so that centred on it means something.
    ownerWindow->move(ownerWindow->pos() + QPoint(-60, -40));
    ownerPlace = {ownerWindow->windowHandle(), ownerWindow->geometry().center()};
    runVersion(version);
    QTimer::singleShot(0, [&] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        save = PlacementOf(d);
        d->reject();
      }
    });
    platform::CurrentUi().SaveFileName(nullptr, platform::FileDialogOptions{});
    owner.EndDialog(1);
  };
  owner.onInit = [&] {
    runVersion(duringInit);
    QTimer::singleShot(0, onScreen);  // once the owner is shown
  };
  owner.RunModal();
  ASSERT_NE(ownerPlace.transientParent, nullptr);

  EXPECT_EQ(duringInit.transientParent, nullptr);
  ExpectNear(duringInit.centre, ScreenCentre(), "during the initialisation");
  for (const auto& [what, p] : {std::pair{"version dialog", version}, std::pair{"save dialog", save}}) {
    EXPECT_EQ(p.transientParent, ownerPlace.transientParent) << what;
    EXPECT_EQ(p.type, Qt::Dialog) << what;
    ExpectNear(p.centre, ownerPlace.centre, what);
  }
  platform::SetUi(before);
}

// A modal wait that nobody answers fails the test and ends, whatever waits:
// a message box, a file dialog, a dialog's own window.
TEST(QtUiModalLoop, AnUnansweredModalWaitFailsAndEnds) {
  platform::Ui* const before = platform::SetUi(nullptr);
  const int bound = testmain::SetModalBound(200);
  struct Case {
    const char* what;
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"message box",
       [] { platform::CurrentUi().MessageBox(nullptr, "nobody reads this", "t", platform::kMbOkCancel); }},
      {"file dialog", [] { platform::CurrentUi().OpenFileName(nullptr, platform::FileDialogOptions{}); }},
      {"dialog",
       [] {
         platform::Dialog dialog(kVersion);
         dialog.RunModal();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NONFATAL_FAILURE(c.wait(), "a modal window was still open after 200 ms");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  testmain::SetModalBound(bound);
  platform::SetUi(before);
}

TEST(ScriptedUi, RunsQueuedScriptsInOrderThenTheEveryTimeScript) {
  testsupport::ScriptedUi ui;
  std::vector<std::string> ran;
  ui.OnModal(kVersion, [&](platform::Dialog& d) {
    ran.push_back("first");
    d.EndDialog(1);
  });
  ui.OnModal(kVersion, [&](platform::Dialog&) { ran.push_back("second"); });
  ui.OnEveryModal(kVersion, [&](platform::Dialog&) { ran.push_back("every"); });

  std::vector<int> results;
  for (int i = 0; i < 4; ++i) {
    platform::Dialog dialog(kVersion);
    results.push_back(dialog.RunModal());
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "every", "every"}));
  // A script that leaves the dialog open is followed by the close box: cancel.
  EXPECT_EQ(results, (std::vector<int>{1, 2, 2, 2}));
  EXPECT_EQ(ui.ModalRuns(), (std::vector<int>{kVersion, kVersion, kVersion, kVersion}));

  platform::Dialog unscripted(kTerms);
  EXPECT_EQ(unscripted.RunModal(), 2);
  EXPECT_EQ(ui.ModalRuns().back(), kTerms);
}

TEST(ScriptedUi, ANestedRunOfTheSameDialogTakesTheNextScript) {
  testsupport::ScriptedUi ui;
  std::vector<std::string> ran;
  ui.OnModal(kVersion, [&](platform::Dialog&) {
    ran.push_back("outer");
    platform::Dialog inner(kVersion);
    inner.RunModal();
    ran.push_back("outer again");
  });
  ui.OnModal(kVersion, [&](platform::Dialog&) { ran.push_back("inner"); });
  platform::Dialog outer(kVersion);
  outer.RunModal();
  EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner", "outer again"}));
}

TEST(ScriptedUi, AnswersFromQueuesAndRecordsEveryCall) {
  testsupport::ScriptedUi ui;
  NoStartApplication app;
  platform::Dialog main(102);
  app.SetMainDialog(&main);
  platform::Dialog version(kVersion);

  ui.QueueMessageAnswer(platform::kAnswerNo);
  std::vector<std::string> seenInside;
  ui.onMessage = [&](const testsupport::ShownMessage& m) { seenInside.push_back(m.text); };
  EXPECT_EQ(ui.MessageBox(&version, "one", "エラー", platform::kMbYesNo), platform::kAnswerNo);
  EXPECT_EQ(ui.MessageBox(nullptr, "two", "t", platform::kMbOk | platform::kMbIconWarning),
            platform::kAnswerOk);  // an empty queue answers OK
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[0].ownerTemplate, kVersion);
  EXPECT_EQ(ui.Messages()[0].title, "エラー");
  EXPECT_EQ(ui.Messages()[1].ownerTemplate, 102);  // no owner: the main dialog
  EXPECT_EQ(ui.Messages()[1].style, platform::kMbOk | platform::kMbIconWarning);
  EXPECT_EQ(ui.MessageTexts(), seenInside);

  platform::FileDialogOptions options;
  options.filter = "ini file(*.ini)|*.ini||";
  ui.QueueOpenFile("/data/a.ini");
  ui.QueueSaveFile(std::nullopt);
  ui.QueueSaveFile("/data/b.bmp");
  EXPECT_EQ(ui.OpenFileName(&version, options), "/data/a.ini");
  EXPECT_EQ(ui.OpenFileName(&version, options), std::nullopt);  // empty queue: cancelled
  EXPECT_EQ(ui.SaveFileName(nullptr, options), std::nullopt);
  EXPECT_EQ(ui.SaveFileName(nullptr, options), "/data/b.bmp");
  ASSERT_EQ(ui.FileDialogs().size(), 4u);
  EXPECT_FALSE(ui.FileDialogs()[0].save);
  EXPECT_EQ(ui.FileDialogs()[0].options.filter, options.filter);
  EXPECT_EQ(ui.FileDialogs()[0].ownerTemplate, kVersion);
  EXPECT_TRUE(ui.FileDialogs()[2].save);
  EXPECT_EQ(ui.FileDialogs()[2].ownerTemplate, 102);

  platform::Sleep(350);  // through the Ui: no waiting here
  EXPECT_EQ(ui.Sleeps(), std::vector<int>{350});
}

TEST(ScriptedUi, PutsBackTheUiBeforeIt) {
  platform::Ui* const outer = &platform::CurrentUi();
  {
    testsupport::ScriptedUi first;
    {
      testsupport::ScriptedUi second;
      EXPECT_EQ(&platform::CurrentUi(), &second);
    }
    EXPECT_EQ(&platform::CurrentUi(), &first);
  }
  EXPECT_EQ(&platform::CurrentUi(), outer);
}

}  // namespace
