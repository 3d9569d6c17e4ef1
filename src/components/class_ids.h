#pragma once

#include "base/component.h"

namespace components {

// Class identities under which the imaging components are registered for
// creation (and under which tests register their fakes).
inline constexpr platform::ClassId kClsidVideoDevice = "ZC9.VideoDevice";
inline constexpr platform::ClassId kClsidImageBuffer = "ZC9.ImageBuffer";
inline constexpr platform::ClassId kClsidImageFile = "ZC9.ImageFile";
inline constexpr platform::ClassId kClsidStopWatch = "ZC9.StopWatch";
inline constexpr platform::ClassId kClsidRectObj = "ZC9.RectObj";
inline constexpr platform::ClassId kClsidPointObj = "ZC9.PointObj";
inline constexpr platform::ClassId kClsidFrameRecorder = "ZC9.FrameRecorder";
inline constexpr platform::ClassId kClsidFeatureWindow = "ZC9.FeatureWindow";

// The hosted-control kind of the image view (control 1000 of the capture dialog).
inline constexpr const char* kImageViewControlKind = "ZC9.ImageView";

}  // namespace components
