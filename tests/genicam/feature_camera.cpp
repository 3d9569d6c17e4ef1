// Includes Aravis's header: no Qt here.
#include "genicam/feature_camera.h"

#include <fstream>
#include <sstream>

#include "genicam_gige/camera_description.h"

#if ZC9_HAVE_ARAVIS
#include <arv.h>
#endif

namespace genicamtest {

ExtraFeaturesCamera::ExtraFeaturesCamera(const std::string& folder) {
  std::optional<std::string> xml = FakeCameraDescription(&why_);
  if (!xml) return;
  std::ifstream in(ZC9_GENICAM_CAMERAS_DIR "/extra_features.xml", std::ios::binary);
  std::stringstream extra;
  extra << in.rdbuf();
  const std::string root = "<pFeature>Debug</pFeature>";
  const std::string end = "</RegisterDescription>";
  const std::size_t at = xml->find(root);
  if (!in || at == std::string::npos || xml->find(end) == std::string::npos) {
    why_ = "the fake camera's description is not as expected";
    return;
  }
  xml->insert(at, "<pFeature>ZcExtras</pFeature>\n");
  // Binning narrows the widest frame, as on a real camera.
  const std::size_t width = xml->find("<Integer Name=\"Width\"");
  const std::string max = "<pMax>SensorWidth</pMax>";
  const std::size_t widthMax = width == std::string::npos ? width : xml->find(max, width);
  if (widthMax == std::string::npos || widthMax > xml->find("</Integer>", width)) {
    why_ = "the fake camera's Width is not as expected";
    return;
  }
  xml->replace(widthMax, max.size(), "<pMax>WidthMaxBinned</pMax>");
  xml->insert(xml->rfind(end), extra.str());
  file_ = folder + "/extra_features_camera.xml";
  std::ofstream(file_, std::ios::binary) << *xml;
#if ZC9_HAVE_ARAVIS
  arv_set_fake_camera_genicam_filename(file_.c_str());
#endif
}

ExtraFeaturesCamera::~ExtraFeaturesCamera() {
#if ZC9_HAVE_ARAVIS
  if (!file_.empty()) arv_set_fake_camera_genicam_filename(nullptr);
#endif
}

bool ExtraFeaturesCamera::Ready(std::string* why) const {
  if (file_.empty()) *why = why_;
  return !file_.empty();
}

}  // namespace genicamtest
