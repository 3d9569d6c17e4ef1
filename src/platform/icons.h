#pragma once

// Icon resources on the Qt side. The application only sees IconHandle
// (dialog.h); the platform's windows turn a handle back into a QIcon.

#include <QIcon>
#include <QImage>
#include <vector>

#include "platform/dialog.h"

namespace platform {

// Registers icon resource `id` from its images (one per size); replaces an
// earlier registration of the same id. Handles already given out for `id`
// stay valid and show the new images.
void RegisterIcon(int id, std::vector<QImage> images);

// The QIcon behind a handle of LoadIconResource; null for a null handle.
const QIcon* IconFromHandle(IconHandle handle);

}  // namespace platform
