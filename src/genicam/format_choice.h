#pragma once

// Which of the program's pixel formats a camera is opened in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "genicam/camera_link.h"
#include "pixels/pixel_formats.h"

namespace genicam {

// The handled formats among those a camera offers, by the camera's names,
// in the program's order.
std::vector<std::string> UsableFormats(const std::vector<CameraFormat>& offered);

// The format to open a camera in: the one the settings file asks for
// (`asked`: letter case ignored; a camera that names a format otherwise is
// matched by its number), else the camera's current one when handled, else
// the first handled one the camera offers. Refused (format null) with the
// reason for the user when the asked one is not offered or not handled, or
// when the camera offers none that is.
struct FormatChoice {
  const PixelFormatInfo* format = nullptr;
  std::string cameraName;  // the camera's own name for it, to set
  std::string reason;
};
FormatChoice ChooseFormat(std::string_view asked, const std::vector<CameraFormat>& offered,
                          std::uint32_t current);

}  // namespace genicam
