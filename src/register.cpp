#include "register.h"

#include "base/creation.h"
#include "components/class_ids.h"
#include "files/frame_recorder.h"
#include "files/image_file.h"
#include "simulated/video_device.h"
#include "values/image_buffer.h"
#include "values/point_obj.h"
#include "values/rect_obj.h"
#include "values/stop_watch.h"
#include "view/feature_window.h"
#include "view/image_view_registration.h"

namespace imaging {

void RegisterImagingComponents() {
  // The camera takes the default clock when it is made: real time, unless a
  // test or benchmark has put a ScopedDefaultClock in place.
  platform::RegisterClass(components::kClsidVideoDevice, platform::FactoryOf<VideoDevice>());
  platform::RegisterClass(components::kClsidImageFile, platform::FactoryOf<ImageFile>());
  platform::RegisterClass(components::kClsidImageBuffer, platform::FactoryOf<ImageBuffer>());
  platform::RegisterClass(components::kClsidStopWatch, platform::FactoryOf<StopWatch>());
  platform::RegisterClass(components::kClsidRectObj, platform::FactoryOf<RectObj>());
  platform::RegisterClass(components::kClsidPointObj, platform::FactoryOf<PointObj>());
  platform::RegisterClass(components::kClsidFrameRecorder, platform::FactoryOf<FrameRecorder>());
  RegisterImageViewControl();
  RegisterFeatureWindow();
}

}  // namespace imaging
