#pragma once

#include <cstdint>

#include "base/component.h"
#include "components/frame_recorder.h"

namespace components {

// What a tap takes of the camera's frames.
struct TapLimits {
  std::int32_t every = 1;        // every n-th frame of the camera
  std::int64_t frames = 0;       // frames of the recording, taken or lost; 0: no limit
  std::int64_t untilHostNs = 0;  // no frame that arrives after this host time; 0: no limit
};

struct TapCounts {
  std::int64_t delivered = 0;  // frames the camera delivered since the tap began, whole or not
  std::int64_t taken = 0;      // frames given to the recorder
  std::int64_t lost = 0;       // frames of the recording that never arrived whole
  double cameraRate = 0;       // frames a second the camera delivers, over the last second or so
  std::int32_t ended = 0;      // 1: a limit was reached and the recorder was told to finish
};

// Optional interface of a video device whose camera streams: every frame it
// delivers goes to a recorder, on the device's side of the stream, whatever
// the view grabs meanwhile. A camera that makes a frame only when asked has
// no such tap (raw_CanTap gives 0).
class IStreamTap : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IStreamTap";
  virtual platform::Status raw_CanTap(std::int32_t* can) = 0;
  // From now on every frame of the camera (as the view's image is made of
  // it, in the current read-out) goes to `recorder` with its stamp, frames
  // the camera sent that never arrived whole are counted lost there, and the
  // recorder is finished when a limit is reached.
  virtual platform::Status raw_StartTap(IFrameRecorder* recorder, const TapLimits* limits) = 0;
  // No more frames go to the recorder; it is not finished.
  virtual platform::Status raw_StopTap() = 0;
  virtual platform::Status raw_GetTapCounts(TapCounts* counts) = 0;

 protected:
  ~IStreamTap() = default;
};

}  // namespace components
