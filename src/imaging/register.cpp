#include "imaging/register.h"

#include <new>

#include "components/class_ids.h"
#include "imaging/image_buffer.h"
#include "imaging/image_file.h"
#include "imaging/image_view_registration.h"
#include "imaging/point_obj.h"
#include "imaging/rect_obj.h"
#include "imaging/stop_watch.h"
#include "imaging/video_device.h"
#include "platform/creation.h"

namespace imaging {
namespace {

// A factory that makes a fresh object and answers the asked interface; the
// object goes again at once when it does not have that interface.
template <class C>
platform::ClassFactory FactoryOf() {
  return [](platform::InterfaceId iid, void** out) -> platform::Status {
    if (!out) return platform::E_POINTER;
    *out = nullptr;
    C* object = new (std::nothrow) C();
    if (!object) return platform::E_OUTOFMEMORY;
    object->AddRef();
    const platform::Status s = object->QueryInterface(iid, out);
    object->Release();
    return s;
  };
}

}  // namespace

void RegisterImagingComponents() {
  // The camera takes the default clock when it is made: real time, unless a
  // test or benchmark has put a ScopedDefaultClock in place.
  platform::RegisterClass(components::kClsidVideoDevice, FactoryOf<VideoDevice>());
  platform::RegisterClass(components::kClsidImageFile, FactoryOf<ImageFile>());
  platform::RegisterClass(components::kClsidImageBuffer, FactoryOf<ImageBuffer>());
  platform::RegisterClass(components::kClsidStopWatch, FactoryOf<StopWatch>());
  platform::RegisterClass(components::kClsidRectObj, FactoryOf<RectObj>());
  platform::RegisterClass(components::kClsidPointObj, FactoryOf<PointObj>());
  RegisterImageViewControl();
}

}  // namespace imaging
