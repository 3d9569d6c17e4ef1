// A build without Aravis: every GenICam camera fails to open, with the reason.
#include "genicam/camera_link.h"
#include "genicam/genicam_errors.h"

namespace genicam {

std::unique_ptr<CameraLink> ConnectCamera(const LinkOptions&, LinkError* error) {
  *error = {kGenicamNotBuilt,
            "this program was built without GenICam camera support (Aravis 0.8.20 or later)"};
  return nullptr;
}

bool GenicamAvailable() { return false; }

std::vector<FoundCamera> FindCameras(bool) { return {}; }

bool DescribeCamera(const std::string&, FoundCamera*, LinkError* error) {
  ConnectCamera({}, error);
  return false;
}

void EnableFakeCameras() {}

}  // namespace genicam
