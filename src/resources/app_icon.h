#pragma once

#include <QImage>
#include <vector>

namespace resources {

// The application icon's images, 32 x 32 and 16 x 16, 8 bits per pixel.
std::vector<QImage> ApplicationIconImages();

}  // namespace resources
