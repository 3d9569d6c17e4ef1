#include "imaging/register.h"

#include "components/class_ids.h"
#include "imaging/frame_recorder.h"
#include "imaging/image_buffer.h"
#include "imaging/image_file.h"
#include "imaging/image_view_registration.h"
#include "imaging/point_obj.h"
#include "imaging/rect_obj.h"
#include "imaging/stop_watch.h"
#include "imaging/video_device.h"
#include "platform/creation.h"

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
}

}  // namespace imaging
