#pragma once

// The Qt side of the resources: dialog fonts and icons (platform internal).

#include <QFont>
#include <string>

namespace platform {

// The template's font at its point size, laid out at 96 dots per inch.
QFont DialogFont(const std::string& fontName, int pointSize);

}  // namespace platform
