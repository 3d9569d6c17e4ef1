#include "platform/application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "base/status.h"
#include "platform/dialog_window.h"
#include "platform/help_window.h"
#include "platform/liveness_probe.h"
#include "platform/qt_resources.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace platform {
namespace {

// The application objects alive, the newest last. A program has exactly one;
// tests make their own next to it and expect it to be the current one.
std::vector<Application*>& Objects() {
  static std::vector<Application*> objects;
  return objects;
}

}  // namespace

Application::Application() { Objects().push_back(this); }

Application::~Application() {
  auto& objects = Objects();
  std::erase(objects, this);
}

Application* Application::Current() {
  const auto& objects = Objects();
  return objects.empty() ? nullptr : objects.back();
}

// The platform's own command map has no entries; a program adds its own.
bool Application::RouteCommand(int) { return false; }

void Application::EnableControlContainer() { controlContainer_ = true; }

std::string HelpDocument(const std::string& program) {
  const std::filesystem::path at(program);
  std::error_code ec;
  std::filesystem::path help = at;
  help.replace_extension(".HLP");
  if (std::filesystem::is_regular_file(help, ec)) return help.string();
  const std::filesystem::path folder = at.parent_path();
  if (folder.filename() != "bin") return {};
  std::string name = at.stem().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::filesystem::path readme = folder.parent_path() / "share" / "doc" / name / "README.md";
  if (std::filesystem::is_regular_file(readme, ec)) return readme.string();
  return {};
}

void Application::OnHelp() {
  const std::string program = ModuleFileName();
  if (const std::string document = HelpDocument(program); !document.empty()) {
    ShowHelp(document);
    return;
  }
  const std::string path = FolderOf(program) + "/" + ApplicationName() + ".HLP";
  CurrentUi().MessageBox(mainDialog_, "ヘルプ ファイル \"" + path + "\" が見つかりません。",
                         ApplicationName(), kMbOk | kMbIconExclamation);
}

void Application::ShowHelp(const std::string& document) {
  if (CurrentUi().OpenWithDesktop(document)) return;
  // No desktop program takes it (no launcher, as in a bare installation):
  // the program shows it itself.
  std::string why;
  if (ShowHelpWindow(mainDialog_ != nullptr ? WindowOf(*mainDialog_) : nullptr, document, &why) != nullptr)
    return;
  CurrentUi().MessageBox(mainDialog_, why, ApplicationName(), kMbOk | kMbIconExclamation);
}

void InitializeQt() {
  static bool done = false;
  if (done) return;
  done = true;
  // The templates name the Japanese dialog font of the original platform.
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QCoreApplication::setApplicationName(QStringLiteral("VideoZC9WOI"));
  // Desktops match the windows to the installed desktop entry (and its icon) by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("jp.quarn.VideoZC9WOI"));
}

int RunApplication(int argc, char** argv) {
  std::unique_ptr<QApplication> app;
  if (QCoreApplication::instance() == nullptr) app = std::make_unique<QApplication>(argc, argv);
  InitializeQt();
  // The program speaks Japanese: Qt's own dialogs (file dialogs, message box
  // buttons) follow when its translations are installed, and they use the
  // dialogs' font rather than whatever the system falls back to.
  QTranslator qtTranslator;
  if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtTranslator);
  QApplication::setFont(DialogFont("ＭＳ Ｐゴシック", 9));
  // For test drivers only (scripts/monkey): answers from the event loop.
  const LivenessProbe probe(LivenessFdFromEnvironment(std::getenv("ZC9_LIVENESS_FD")));

  Application* application = Application::Current();
  if (application == nullptr) return 1;
  try {
    if (application->StartApplication() && !QApplication::topLevelWidgets().isEmpty()) {
      // A program that keeps windows open after start-up runs until the last closes.
      return QApplication::exec();
    }
  } catch (const ComponentError& error) {
    // Nothing above the program catches: say what went wrong instead of aborting.
    CurrentUi().MessageBox(nullptr, "エラー: " + FormatStatus(error.status()), ApplicationName(),
                           kMbOk | kMbIconError);
    return 1;
  }
  return 0;
}

}  // namespace platform
