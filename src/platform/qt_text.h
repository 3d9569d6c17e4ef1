#pragma once

// The program's UTF-8 text and Qt's strings (platform internal).

#include <QString>
#include <string>
#include <string_view>

namespace platform {

inline QString ToQ(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace platform
