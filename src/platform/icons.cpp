#include "platform/icons.h"

#include <QPixmap>
#include <map>
#include <memory>
#include <optional>

namespace platform {
namespace {

// The images are kept as registered and turned into a QIcon when a window
// first needs it: resources may be registered before Qt's GUI exists, and a
// pixmap cannot be made without it.
struct IconResource {
  std::vector<QImage> images;
  std::optional<QIcon> icon;
};

// Node-based, so a handle (the entry's address) lives as long as the process.
std::map<int, std::unique_ptr<IconResource>>& Icons() {
  static std::map<int, std::unique_ptr<IconResource>> icons;
  return icons;
}

}  // namespace

void RegisterIcon(int id, std::vector<QImage> images) {
  auto& slot = Icons()[id];
  if (!slot) slot = std::make_unique<IconResource>();
  slot->images = std::move(images);
  slot->icon.reset();
}

IconHandle LoadIconResource(int id) {
  const auto it = Icons().find(id);
  return it == Icons().end() ? nullptr : static_cast<IconHandle>(it->second.get());
}

const QIcon* IconFromHandle(IconHandle handle) {
  if (handle == nullptr) return nullptr;
  auto* resource = const_cast<IconResource*>(static_cast<const IconResource*>(handle));
  if (!resource->icon) {
    QIcon icon;
    for (const QImage& image : resource->images) {
      if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    resource->icon = std::move(icon);
  }
  return &*resource->icon;
}

}  // namespace platform
