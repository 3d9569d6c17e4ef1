#pragma once

// The Qt side of the resources: dialog fonts and icons (platform internal).

#include <string>

#include <QFont>

namespace platform {

// The template's font at its point size, laid out at 96 dots per inch.
QFont DialogFont(const std::string& fontName, int pointSize);

}  // namespace platform

