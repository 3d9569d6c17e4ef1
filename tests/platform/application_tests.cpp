// The application object, the start of the program and the help command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/system.h"
#include "support/scripted_ui.h"
#include "support/temp_folder.h"

namespace {

// The program's own help window, when one is shown.
QTextBrowser* HelpWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QStringLiteral("helpWindow") && w->isVisible())
      return qobject_cast<QTextBrowser*>(w);
  }
  return nullptr;
}

class TestApplication : public platform::Application {
 public:
  bool StartApplication() override {
    ++starts;
    if (fail) throw platform::ComponentError(platform::E_POINTER);
    return false;
  }
  int starts = 0;
  bool fail = false;
};

TEST(Application, TheNewestObjectIsTheCurrentOne) {
  platform::Application* const before = platform::Application::Current();
  {
    TestApplication outer;
    EXPECT_EQ(platform::Application::Current(), &outer);
    {
      TestApplication inner;
      EXPECT_EQ(platform::Application::Current(), &inner);
    }
    EXPECT_EQ(platform::Application::Current(), &outer);
  }
  EXPECT_EQ(platform::Application::Current(), before);
}

TEST(Application, StartsWithoutContainerAndHandlesNoCommandItself) {
  TestApplication app;
  EXPECT_FALSE(app.ControlContainerEnabled());
  app.EnableControlContainer();
  EXPECT_TRUE(app.ControlContainerEnabled());
  EXPECT_FALSE(app.RouteCommand(platform::kIdHelp));
  EXPECT_EQ(app.MainDialog(), nullptr);
}

TEST(Application, HelpWithoutAHelpFileTellsTheUser) {
  testsupport::ScriptedUi ui;
  TestApplication app;
  app.OnHelp();
  ASSERT_EQ(ui.Messages().size(), 1u);
  const testsupport::ShownMessage& shown = ui.Messages().front();
  EXPECT_EQ(shown.title, platform::ApplicationName());
  // The message names the file it looked for, beside the program.
  const std::string expected =
      platform::FolderOf(platform::ModuleFileName()) + "/" + platform::ApplicationName() + ".HLP";
  EXPECT_NE(shown.text.find(expected), std::string::npos) << shown.text;
  EXPECT_EQ(shown.style & platform::kMbButtonMask, platform::kMbOk);
}

// Help where no desktop program opens the README (a bare installation): the
// program's own window shows it, pictures included; where the desktop opens
// it, nothing more; where it cannot be read, a message says why.
TEST(Application, HelpShowsTheReadmeInAWindowOfItsOwnWhereNoLauncherOpensIt) {
  support::TempFolder folder("help");
  std::filesystem::create_directories(folder.Path("docs/screenshots"));
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(folder.Path("docs/screenshots/shot.png"))));
  const std::string readme = folder.Path("README.md");
  std::ofstream(readme) << "# VideoZC9WOI\n\nキャプチャの説明。\n\n![画面](docs/screenshots/shot.png)\n";

  testsupport::ScriptedUi ui;
  TestApplication app;
  ui.desktopOpens = true;
  app.ShowHelp(readme);
  EXPECT_EQ(HelpWindow(), nullptr) << "the desktop's program showed it";

  ui.desktopOpens = false;
  app.ShowHelp(readme);
  QTextBrowser* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->isWindow());
  EXPECT_NE(help->toPlainText().indexOf(QStringLiteral("キャプチャの説明。")), -1)
      << help->toPlainText().toStdString();
  EXPECT_EQ(help->toPlainText().indexOf(QStringLiteral("![")), -1) << "drawn, not shown as Markdown";
  const QVariant image = help->document()->resource(QTextDocument::ImageResource,
                                                    QUrl(QStringLiteral("docs/screenshots/shot.png")));
  EXPECT_FALSE(image.isNull()) << "the picture is loaded from the README's folder";
  help->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ui.Messages().empty());

  app.ShowHelp(folder.Path("gone.md"));
  EXPECT_EQ(HelpWindow(), nullptr);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find(folder.Path("gone.md")), std::string::npos) << ui.Messages()[0].text;
}

TEST(RunApplication, RunsTheStartOfTheCurrentObjectOnTheExistingQt) {
  QApplication* const existing = qApp;
  testsupport::ScriptedUi ui;
  TestApplication app;
  char name[] = "VideoZC9WOI";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(platform::RunApplication(1, argv), 0);
  EXPECT_EQ(app.starts, 1);
  EXPECT_EQ(qApp, existing);
  EXPECT_TRUE(ui.Messages().empty());

  // An error nothing caught ends the program with a message, not an abort.
  app.fail = true;
  EXPECT_EQ(platform::RunApplication(1, argv), 1);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages().front().text.find("0x80004003"), std::string::npos);
}

TEST(InitializeQt, MapsTheDialogFontAndNamesTheProgram) {
  platform::InitializeQt();  // again: the test main has called it already
  // Qt keeps substitutes in lower case.
  EXPECT_EQ(QFont::substitutes(QStringLiteral("ＭＳ Ｐゴシック")), QStringList{QStringLiteral("ipapgothic")});
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("VideoZC9WOI"));
}

// What the help command opens: a help file beside the program first, else
// the README of an installed program's package.
TEST(Application, HelpDocumentIsTheHelpFileOrTheInstalledReadme) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // below the folder
    std::string program;
    std::string found;  // empty: none
  } cases[] = {
      {"HelpFileBesideTheProgram", {"bin/VideoZC9WOI.HLP"}, "bin/VideoZC9WOI", "bin/VideoZC9WOI.HLP"},
      {"InstalledReadme",
       {"share/doc/videozc9woi/README.md"},
       "bin/VideoZC9WOI",
       "share/doc/videozc9woi/README.md"},
      {"HelpFileBeforeTheReadme",
       {"bin/VideoZC9WOI.HLP", "share/doc/videozc9woi/README.md"},
       "bin/VideoZC9WOI",
       "bin/VideoZC9WOI.HLP"},
      // A program run from its build folder is not installed: its prefix's documentation is not its own.
      {"NotInABinFolder", {"share/doc/videozc9woi/README.md"}, "build/VideoZC9WOI", ""},
      {"Neither", {}, "bin/VideoZC9WOI", ""},
  };
  for (const Case& c : cases) {
    support::TempFolder folder("help");
    for (const std::string& file : c.files) {
      std::filesystem::create_directories((folder.Root() / file).parent_path());
      folder.Write(file, "help");
    }
    const std::string found = platform::HelpDocument(folder.Path(c.program));
    EXPECT_EQ(found, c.found.empty() ? "" : folder.Path(c.found)) << c.name;
  }
}

}  // namespace
