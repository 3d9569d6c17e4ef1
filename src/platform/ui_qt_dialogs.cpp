#include "platform/ui_qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

QString FromText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsFolder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

}  // namespace

int QtMessageBox(QWidget* owner, std::string_view text, std::string_view title, unsigned style) {
  QMessageBox box(owner);
  // A title and a close box only: the window manager would otherwise offer to
  // minimise or maximise a box of fixed size.
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  box.setWindowTitle(FromText(title));
  box.setText(FromText(text));
  box.setTextFormat(Qt::PlainText);
  switch (style & kMbIconMask) {
    case kMbIconError:
      box.setIcon(QMessageBox::Critical);
      break;
    case kMbIconQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case kMbIconWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case kMbIconInformation:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }

  // The first button is the default one; the answer when the box is closed
  // some other way is the one a user would mean by closing it.
  int closedAnswer = kAnswerOk;
  switch (style & kMbButtonMask) {
    case kMbOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Cancel);
      closedAnswer = kAnswerCancel;
      break;
    case kMbYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      closedAnswer = kAnswerNo;
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
  }

  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return kAnswerOk;
    case QMessageBox::Cancel:
      return kAnswerCancel;
    case QMessageBox::Yes:
      return kAnswerYes;
    case QMessageBox::No:
      return kAnswerNo;
    default:
      return closedAnswer;
  }
}

std::string FileDialogStartFolder(const std::string& initialFolder) {
  if (IsFolder(initialFolder)) return initialFolder;
  if (IsFolder(FallbackFolder())) return FallbackFolder();
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  return ec ? std::string() : current.string();
}

std::string WithDefaultExtension(const std::string& path, std::string_view extension) {
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  if (extension.empty() || path.empty()) return path;
  const std::size_t nameStart = path.find_last_of("/\\");
  const std::string_view name =
      std::string_view(path).substr(nameStart == std::string::npos ? 0 : nameStart + 1);
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < name.size()) return path;
  std::string result = path;
  if (result.back() != '.') result += '.';
  result.append(extension);
  return result;
}

std::string ExtensionOfNameFilter(std::string_view nameFilter) {
  const std::size_t close = nameFilter.rfind(')');
  const std::size_t open = close == std::string_view::npos ? close : nameFilter.rfind('(', close);
  if (open == std::string_view::npos) return {};
  std::string_view first = nameFilter.substr(open + 1, close - open - 1);
  first = first.substr(0, first.find_first_of(" ;"));
  if (!first.starts_with("*.")) return {};
  first.remove_prefix(2);
  if (first.empty() || first.find_first_of("*?[]") != std::string_view::npos) return {};
  return std::string(first);
}

std::optional<std::string> QtFileDialog(QWidget* owner, const FileDialogOptions& options, bool save) {
  // Qt's own dialog, not the desktop's: only it keeps the default extension,
  // the existing-file rule and the overwrite choice the same everywhere.
  QFileDialog dialog(owner, save ? QStringLiteral("名前を付けて保存") : QStringLiteral("開く"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(!save && options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.promptOverwrite);
  // Qt's dialog has no read-only check box to hide; hideReadOnly needs nothing.

  const std::string filters = QtNameFilters(options.filter);
  if (!filters.empty()) dialog.setNameFilters(FromText(filters).split(QStringLiteral(";;")));

  std::string defaultExtension = options.defaultExtension;
  while (!defaultExtension.empty() && defaultExtension.front() == '.') defaultExtension.erase(0, 1);
  // A name typed without an extension gets that of the type chosen in the
  // list; the default one when the type names none (or there is no list).
  std::string extension;
  const auto followType = [&](const QString& nameFilter) {
    extension = ExtensionOfNameFilter(nameFilter.toStdString());
    if (extension.empty()) extension = defaultExtension;
    dialog.setDefaultSuffix(FromText(extension));
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followType);
  followType(dialog.selectedNameFilter());

  dialog.setDirectory(FromText(FileDialogStartFolder(options.initialFolder)));
  if (!options.initialName.empty()) dialog.selectFile(FromText(options.initialName));

  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  followType(dialog.selectedNameFilter());
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;

  const QString full = QDir::toNativeSeparators(QFileInfo(chosen.front()).absoluteFilePath());
  std::string path = full.toStdString();
  if (options.fileMustExist && !QFileInfo(chosen.front()).isFile()) return std::nullopt;
  return WithDefaultExtension(path, extension);
}

}  // namespace platform
