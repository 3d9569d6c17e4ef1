#include "platform/icons.h"

#include <map>
#include <memory>

#include <QPixmap>

namespace platform {
namespace {

// Node-based, so a handle (the QIcon's address) lives as long as the process.
std::map<int, std::unique_ptr<QIcon>>& Icons() {
  static std::map<int, std::unique_ptr<QIcon>> icons;
  return icons;
}

}  // namespace

void RegisterIcon(int id, std::vector<QImage> images) {
  QIcon icon;
  for (const QImage& image : images) {
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  auto& slot = Icons()[id];
  if (slot) {
    *slot = icon;
  } else {
    slot = std::make_unique<QIcon>(icon);
  }
}

IconHandle LoadIconResource(int id) {
  const auto it = Icons().find(id);
  return it == Icons().end() ? nullptr : static_cast<IconHandle>(it->second.get());
}

const QIcon* IconFromHandle(IconHandle handle) { return static_cast<const QIcon*>(handle); }

}  // namespace platform
