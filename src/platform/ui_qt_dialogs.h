#pragma once

#include "platform/ui.h"

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace platform {

// The Qt message box behind Ui::MessageBox: `style` combines one kMb button
// set with one kMbIcon; returns one of the kAnswer numbers.
int QtMessageBox(QWidget* owner, std::string_view text, std::string_view title, unsigned style);

// The Qt file-open (save == false) and file-save dialogs behind Ui; the full
// path chosen, or nothing when the user cancels.
std::optional<std::string> QtFileDialog(QWidget* owner, const FileDialogOptions& options, bool save);

}  // namespace platform
