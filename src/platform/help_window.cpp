#include "platform/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace platform {

QWidget* ShowHelpWindow(QWidget* owner, const std::string& path, std::string* why) {
  const QString file = QString::fromStdString(path);
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    *why = "ヘルプ \"" + path + "\" を読めません: " + in.errorString().toStdString();
    return nullptr;
  }
  in.close();
  // A window of its own that stays over its owner; a child of the owner, so
  // that the owner's modal state does not shut it out.
  auto* browser = new QTextBrowser(owner);
  browser->setWindowFlag(Qt::Window, true);
  browser->setAttribute(Qt::WA_DeleteOnClose, true);
  browser->setObjectName(QStringLiteral("helpWindow"));
  browser->setWindowTitle(QStringLiteral("ヘルプ - ") + QFileInfo(file).fileName());
  browser->setOpenExternalLinks(true);
  browser->setSearchPaths({QFileInfo(file).absolutePath()});
  browser->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()),
                     QTextDocument::MarkdownResource);
  browser->resize(900, 700);
  browser->show();
  browser->raise();
  browser->activateWindow();
  return browser;
}

}  // namespace platform
