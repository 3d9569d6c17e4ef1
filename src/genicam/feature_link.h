#pragma once

// A camera's own feature tree, as the GenICam link reaches it: apart from
// what the video device itself drives (camera_link.h), so that reading and
// writing features never touches the stream.

#include <string>
#include <vector>

#include "components/camera_features.h"
#include "genicam/camera_link.h"

namespace genicam {

class FeatureLink {
 public:
  virtual ~FeatureLink() = default;
  // Every feature under the camera's root category, depth first.
  virtual LinkError List(std::vector<components::CameraFeature>* features) = 0;
  // One feature as it stands now (depth 0); kGenicamFeatureFailed when the
  // camera has no feature of this name.
  virtual LinkError Get(const std::string& name, components::CameraFeature* feature) = 0;
  // After `name` was written or refused: every feature whose value, range or
  // state that can have altered, as the camera's description links them, read
  // as it stands now (depth 0; the feature itself included). *whole is true
  // when the change may alter the tree's shape or anything at all (a command
  // runs what the camera likes): *features is then the whole tree, as List.
  virtual LinkError ListAfterChange(const std::string& name, std::vector<components::CameraFeature>* features,
                                    bool* whole) = 0;
  // Writes the value given as text (enumerations by entry name, booleans as
  // true/false, 1/0 or On/Off) or runs a command. Numbers outside the range
  // or off the step are refused before the camera is asked.
  virtual LinkError Set(const std::string& name, const std::string& value) = 0;
  // Whether writing `changed` can alter the value, range or state of any of
  // `names` (features the camera lacks are left out), as the description
  // links them; true when that cannot be told (a command, a change of the
  // tree's shape, a camera gone).
  virtual bool MayAlter(const std::string& changed, const std::vector<std::string>& names) = 0;
};

}  // namespace genicam
