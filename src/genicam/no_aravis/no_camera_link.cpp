// A build without Aravis: every GenICam camera fails to open, with the reason.
#include "genicam/camera_link.h"
#include "genicam/genicam_errors.h"

namespace genicam {

std::unique_ptr<CameraLink> ConnectCamera(const LinkOptions&, LinkError* error) {
  *error = {kGenicamNotBuilt,
            "このプログラムは GenICam カメラに対応せずにビルドされています（Aravis 0.8.20 以降が必要です）"};
  return nullptr;
}

bool GenicamAvailable() { return false; }

std::vector<FoundCamera> FindCameras(bool) { return {}; }

bool DescribeCamera(const std::string&, FoundCamera*, LinkError* error, bool) {
  ConnectCamera({}, error);
  return false;
}

void ShowFakeCameras(bool) {}

}  // namespace genicam
