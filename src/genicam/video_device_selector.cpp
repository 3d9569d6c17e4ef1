#include "genicam/video_device_selector.h"

#include <filesystem>
#include <new>
#include <string>

#include "base/creation.h"
#include "components/class_ids.h"
#include "genicam/genicam_device.h"
#include "genicam/genicam_settings.h"
#include "simulated/video_device.h"

namespace genicam {

VideoDeviceSelector::VideoDeviceSelector(GenicamDevice::Connector connect)
    : inner_(platform::MakeComponent<imaging::VideoDevice, components::IVideoDevice>()), connect_(connect) {}

platform::Status VideoDeviceSelector::raw_SetVideoFile(const platform::CountedString& path) {
  path_ = path;
  return inner_->raw_SetVideoFile(path);
}

platform::Status VideoDeviceSelector::raw_Open() {
  bool wantsGenicam = false;
  try {
    const std::string text = path_.ToText();
    wantsGenicam =
        !text.empty() && HasGenicamSection(std::filesystem::path(std::u8string(text.begin(), text.end())));
  } catch (...) {
    wantsGenicam = false;  // the simulated camera reports the path
  }
  if (wantsGenicam != genicam_) {
    // The other kind's camera goes, closed if it was open.
    inner_->raw_Close();
    if (wantsGenicam) {
      inner_ = platform::MakeComponent<GenicamDevice, components::IVideoDevice>(connect_);
    } else {
      inner_ = platform::MakeComponent<imaging::VideoDevice, components::IVideoDevice>();
    }
    genicam_ = wantsGenicam;
    if (platform::Status s = inner_->raw_SetVideoFile(path_); platform::Failed(s)) return s;
  }
  return inner_->raw_Open();
}

platform::Status VideoDeviceSelector::raw_GetWoiGrid(components::WoiGrid* grid) {
  // Queried on each call because an open may have replaced inner_; a camera without this interface
  // yields E_NOTIMPL.
  platform::Ref<components::IDeviceGrid> own;
  if (platform::Failed(inner_.QueryInto(own)) || !own) return platform::E_NOTIMPL;
  return own->raw_GetWoiGrid(grid);
}

platform::Status VideoDeviceSelector::raw_GetTriggerModes(std::int32_t* modes) {
  platform::Ref<components::IDeviceTriggers> own;
  if (platform::Failed(inner_.QueryInto(own)) || !own) return platform::E_NOTIMPL;
  return own->raw_GetTriggerModes(modes);
}

platform::Status VideoDeviceSelector::raw_CanTap(std::int32_t* can) {
  if (!can) return platform::E_POINTER;
  platform::Ref<components::IStreamTap> own;
  *can = 0;
  if (platform::Failed(inner_.QueryInto(own)) || !own) return platform::S_OK;
  return own->raw_CanTap(can);
}

platform::Status VideoDeviceSelector::raw_StartTap(components::IFrameRecorder* recorder,
                                                   const components::TapLimits* limits) {
  platform::Ref<components::IStreamTap> own;
  if (platform::Failed(inner_.QueryInto(own)) || !own) return platform::E_NOTIMPL;
  return own->raw_StartTap(recorder, limits);
}

platform::Status VideoDeviceSelector::raw_StopTap() {
  platform::Ref<components::IStreamTap> own;
  if (platform::Failed(inner_.QueryInto(own)) || !own) return platform::S_OK;
  return own->raw_StopTap();
}

platform::Status VideoDeviceSelector::raw_GetTapCounts(components::TapCounts* counts) {
  if (!counts) return platform::E_POINTER;
  platform::Ref<components::IStreamTap> own;
  if (platform::Failed(inner_.QueryInto(own)) || !own) {
    *counts = {};
    return platform::S_OK;
  }
  return own->raw_GetTapCounts(counts);
}

void RegisterVideoDeviceSelector() {
  platform::RegisterClass(components::kClsidVideoDevice, platform::FactoryOf<VideoDeviceSelector>());
}

}  // namespace genicam
