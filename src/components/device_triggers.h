#pragma once

#include <cstdint>
#include <vector>

#include "base/component.h"

namespace components {

// Optional interface of a video device that knows which trigger modes its
// camera has (bit n set: mode n, 0 free run, 1 software trigger, 2 external
// trigger). A real camera may lack the software trigger.
class IDeviceTriggers : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IDeviceTriggers";
  virtual platform::Status raw_GetTriggerModes(std::int32_t* modes) = 0;

 protected:
  ~IDeviceTriggers() = default;
};

// The trigger modes of `device` in list order. A device that does not say
// has free run and the software trigger, and the external trigger where it
// counts two trigger sources or more.
inline std::vector<std::int32_t> TriggerModesOf(platform::IComponent* device, std::int32_t sourceCount) {
  std::int32_t modes = 0b011 | (sourceCount >= 2 ? 0b100 : 0);
  IDeviceTriggers* triggers = nullptr;
  if (device &&
      !platform::Failed(device->QueryInterface(IDeviceTriggers::kIid, reinterpret_cast<void**>(&triggers))) &&
      triggers) {
    std::int32_t own = 0;
    if (!platform::Failed(triggers->raw_GetTriggerModes(&own)) && (own & 1)) modes = own;
    triggers->Release();
  }
  std::vector<std::int32_t> list;
  for (std::int32_t mode = 0; mode < 3; ++mode) {
    if (modes & (1 << mode)) list.push_back(mode);
  }
  return list;
}

}  // namespace components
