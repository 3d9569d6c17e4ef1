#include "platform/ui_qt_dialogs.h"

namespace platform {

int QtMessageBox(QWidget*, std::string_view, std::string_view, unsigned style) {
  return (style & kMbButtonMask) == kMbYesNo ? kAnswerYes : kAnswerOk;
}

std::optional<std::string> QtFileDialog(QWidget*, const FileDialogOptions&, bool) {
  return std::nullopt;
}

}  // namespace platform
