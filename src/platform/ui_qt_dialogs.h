#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

class QWidget;

namespace platform {

// The Qt message box behind Ui::MessageBox: `style` combines one kMb button
// set with one kMbIcon; returns one of the kAnswer numbers.
int QtMessageBox(QWidget* owner, std::string_view text, std::string_view title, unsigned style);

// The Qt file-open (save == false) and file-save dialogs behind Ui; the full
// path chosen, or nothing when the user cancels.
std::optional<std::string> QtFileDialog(QWidget* owner, const FileDialogOptions& options, bool save);

// The folder a file dialog starts in: `initialFolder` when it is an existing
// folder, else the fallback folder when that exists, else the current folder.
std::string FileDialogStartFolder(const std::string& initialFolder);

// `path` with ".extension" added when its file name has no extension of its
// own; unchanged when `extension` is empty.
std::string WithDefaultExtension(const std::string& path, std::string_view extension);

// The extension a name typed without one gets when the file dialog's type
// list shows `nameFilter` (Qt's form, "desc (*.png *.x)"): that of its first
// pattern when it names one ("*.png": "png"), else empty ("*", "*.*").
std::string ExtensionOfNameFilter(std::string_view nameFilter);

}  // namespace platform
