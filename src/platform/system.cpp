#include "platform/system.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ui.h"

namespace platform {

std::string ModuleFileName() {
  std::error_code ec;
  // Where /proc cannot be read, ec is set and Qt's path is tried, but only once an application
  // object exists.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.string();
  if (QCoreApplication::instance() != nullptr) {
    return QCoreApplication::applicationFilePath().toStdString();
  }
  return {};
}

std::string ApplicationName() {
  const std::string path = ModuleFileName();
  // Without a separator, npos + 1 wraps to 0 and the whole path is the name.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  // Only the last extension goes: "tool.v2.bin" becomes "tool.v2", while ".tool" keeps its leading
  // dot.
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? std::string("VideoZC9WOI") : name;
}

std::string FolderOf(std::string_view path) {
  const auto separator = path.find_last_of("/\\");
  if (separator == std::string_view::npos) return {};
  // The root keeps its separator: "/" is a folder, "" would be the current one.
  if (separator == 0) return std::string(path.substr(0, 1));
  // "/a/b.ini" gives "/a", and "/a/b/" gives "/a/b".
  return std::string(path.substr(0, separator));
}

bool FolderExists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::string UserPicturesFolder() {
  std::error_code ec;
  std::string pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
  if (!pictures.empty() && std::filesystem::is_directory(pictures, ec)) return pictures;
  std::string home = QDir::homePath().toStdString();
  if (!home.empty() && std::filesystem::is_directory(home, ec)) return home;
  return {};
}

std::string ExpandHomeFolder(const std::string& path) {
  if (path != "~" && path.rfind("~/", 0) != 0) return path;
  std::string home = QDir::homePath().toStdString();
  if (home.empty() || home == "/") return path;
  // The slash dropped here comes back from path.substr(1): with home "/home/u/", "~/a" becomes
  // "/home/u/a".
  if (home.back() == '/') home.pop_back();
  return home + path.substr(1);
}

void Sleep(int milliseconds) { CurrentUi().Sleep(milliseconds); }

int GetSystemMetric(int index) {
  switch (index) {
    case kSmCxIcon:
    case kSmCyIcon:
      return 32;
    case kSmCxSmIcon:
    case kSmCySmIcon:
      return 16;
    default:
      return 0;
  }
}

}  // namespace platform
