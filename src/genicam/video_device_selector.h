#pragma once

#include "base/component.h"
#include "base/counted_string.h"
#include "components/camera_features.h"
#include "components/device_grid.h"
#include "components/device_triggers.h"
#include "components/stream_tap.h"
#include "components/video_device.h"
#include "genicam/genicam_device.h"

namespace genicam {

// The component registered for the video device's class: it hands every
// call to the simulated camera or, when the settings file has a [GenICam]
// section, to a GenicamDevice (which then fails on a file that names no
// camera rather than showing the simulated one). The choice is made at each
// Open from the file given last; until the first Open it is the simulated
// camera, so a program that never names a GenICam camera sees no change.
class VideoDeviceSelector final
    : public platform::ComponentBase<components::IVideoDevice, components::IDeviceGrid,
                                     components::IDeviceTriggers, components::IStreamTap> {
 public:
  // `connect` finds the GenICam camera (tests give a link of their own).
  explicit VideoDeviceSelector(GenicamDevice::Connector connect = &ConnectCamera);

  platform::Status raw_SetVideoFile(const platform::CountedString& path) override;
  platform::Status raw_Open() override;
  platform::Status raw_Close() override { return inner_->raw_Close(); }
  platform::Status raw_GetErrorCode(std::int32_t* code) override { return inner_->raw_GetErrorCode(code); }
  platform::Status raw_GetErrorText(platform::CountedString* text) override {
    return inner_->raw_GetErrorText(text);
  }
  platform::Status raw_GetTriggerSourceCount(std::int32_t* count) override {
    return inner_->raw_GetTriggerSourceCount(count);
  }
  platform::Status raw_Grab(components::IImageBuffer* buffer) override { return inner_->raw_Grab(buffer); }
  platform::Status raw_GrabNewest(components::IImageBuffer* buffer) override {
    return inner_->raw_GrabNewest(buffer);
  }
  platform::Status raw_SetExposureTime(std::int32_t us) override { return inner_->raw_SetExposureTime(us); }
  platform::Status raw_GetExposureTime(std::int32_t* us) override { return inner_->raw_GetExposureTime(us); }
  platform::Status raw_SetupBuffer(components::IImageBuffer* buffer) override {
    return inner_->raw_SetupBuffer(buffer);
  }
  platform::Status raw_SetTriggerMode(std::int32_t mode) override { return inner_->raw_SetTriggerMode(mode); }
  platform::Status raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) override {
    return inner_->raw_SetWoiMode(mode, reserved);
  }
  platform::Status raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect,
                                    std::int32_t flags) override {
    return inner_->raw_SetWoiWindow(window, rect, flags);
  }
  platform::Status raw_GetWoiWindow(std::int32_t window, components::IRectObj* rect) override {
    return inner_->raw_GetWoiWindow(window, rect);
  }
  platform::Status raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) override {
    return inner_->raw_EnableWoiWindow(window, on, flags);
  }
  platform::Status raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) override {
    return inner_->raw_GetWoiWindowEnable(window, on);
  }
  platform::Status raw_GetWoiGrid(components::WoiGrid* grid) override;
  platform::Status raw_GetTriggerModes(std::int32_t* modes) override;
  // The camera's tap where it has one; the simulated camera has none.
  platform::Status raw_CanTap(std::int32_t* can) override;
  platform::Status raw_StartTap(components::IFrameRecorder* recorder,
                                const components::TapLimits* limits) override;
  platform::Status raw_StopTap() override;
  platform::Status raw_GetTapCounts(components::TapCounts* counts) override;

  // A camera's own features are those of the implementation in use, asked
  // of it (and counted by it) directly: the simulated camera has none.
  platform::Status QueryInterface(platform::InterfaceId iid, void** out) override {
    if (iid == components::ICameraFeatures::kIid && out && inner_) return inner_->QueryInterface(iid, out);
    return ComponentBase::QueryInterface(iid, out);
  }

  // The implementation that takes the calls now.
  components::IVideoDevice* current() const { return inner_.get(); }
  bool genicam() const { return genicam_; }

 private:
  platform::Ref<components::IVideoDevice> inner_;
  platform::CountedString path_;
  GenicamDevice::Connector connect_;
  bool genicam_ = false;
};

// Registers VideoDeviceSelector for components::kClsidVideoDevice, in place
// of the simulated camera that imaging::RegisterImagingComponents registers.
void RegisterVideoDeviceSelector();

}  // namespace genicam
