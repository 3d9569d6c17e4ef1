#pragma once

#include <cstdint>
#include <string>

#include "base/component.h"
#include "base/counted_string.h"
#include "components/geometry.h"
#include "components/image_buffer.h"
#include "components/video_contract.h"

namespace components {

// The camera and its capture board.
class IVideoDevice : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IVideoDevice";
  virtual platform::Status raw_SetVideoFile(const platform::CountedString& path) = 0;
  virtual platform::Status raw_Open() = 0;
  virtual platform::Status raw_Close() = 0;
  virtual platform::Status raw_GetErrorCode(std::int32_t* code) = 0;
  // The reason of the failure that GetErrorCode reports, in words (for a bad
  // settings file with its line, key and limit); empty while nothing failed.
  virtual platform::Status raw_GetErrorText(platform::CountedString* text) = 0;
  virtual platform::Status raw_GetTriggerSourceCount(std::int32_t* count) = 0;
  virtual platform::Status raw_Grab(IImageBuffer* buffer) = 0;
  // The same for a free-run tick: a streaming camera's newest frame that
  // arrived since the last grab, without waiting for another when there is
  // one; Grab itself waits for a frame begun after the call. A device that
  // keeps no frames grabs as Grab does.
  virtual platform::Status raw_GrabNewest(IImageBuffer* buffer) { return raw_Grab(buffer); }
  virtual platform::Status raw_SetExposureTime(std::int32_t microseconds) = 0;
  virtual platform::Status raw_GetExposureTime(std::int32_t* microseconds) = 0;
  virtual platform::Status raw_SetupBuffer(IImageBuffer* buffer) = 0;
  virtual platform::Status raw_SetTriggerMode(std::int32_t mode) = 0;
  virtual platform::Status raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) = 0;
  virtual platform::Status raw_SetWoiWindow(std::int32_t window, IRectObj* rect, std::int32_t flags) = 0;
  virtual platform::Status raw_GetWoiWindow(std::int32_t window, IRectObj* rect) = 0;
  virtual platform::Status raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) = 0;
  virtual platform::Status raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) = 0;

  void SetVideoFile(const platform::CountedString& path) { platform::Check(raw_SetVideoFile(path)); }
  void Open() { platform::Check(raw_Open()); }
  void Close() { platform::Check(raw_Close()); }
  std::int32_t GetErrorCode() {
    std::int32_t v = 0;
    platform::Check(raw_GetErrorCode(&v));
    return v;
  }
  std::string GetErrorText() {
    platform::CountedString v;
    platform::Check(raw_GetErrorText(&v));
    return v.ToText();
  }
  std::int32_t GetTriggerSourceCount() {
    std::int32_t v = 0;
    platform::Check(raw_GetTriggerSourceCount(&v));
    return v;
  }
  void Grab(IImageBuffer* buffer) { platform::Check(raw_Grab(buffer)); }
  void GrabNewest(IImageBuffer* buffer) { platform::Check(raw_GrabNewest(buffer)); }
  void SetExposureTime(std::int32_t us) { platform::Check(raw_SetExposureTime(us)); }
  std::int32_t GetExposureTime() {
    std::int32_t v = 0;
    platform::Check(raw_GetExposureTime(&v));
    return v;
  }
  void SetupBuffer(IImageBuffer* buffer) { platform::Check(raw_SetupBuffer(buffer)); }
  void SetTriggerMode(std::int32_t mode) { platform::Check(raw_SetTriggerMode(mode)); }
  void SetWoiMode(std::int32_t mode, std::int32_t reserved) {
    platform::Check(raw_SetWoiMode(mode, reserved));
  }
  void SetWoiWindow(std::int32_t n, IRectObj* rect, std::int32_t flags) {
    platform::Check(raw_SetWoiWindow(n, rect, flags));
  }
  void GetWoiWindow(std::int32_t n, IRectObj* rect) { platform::Check(raw_GetWoiWindow(n, rect)); }
  void EnableWoiWindow(std::int32_t n, std::int32_t on, std::int32_t flags) {
    platform::Check(raw_EnableWoiWindow(n, on, flags));
  }
  std::int16_t GetWoiWindowEnable(std::int32_t n) {
    std::int16_t v = 0;
    platform::Check(raw_GetWoiWindowEnable(n, &v));
    return v;
  }

 protected:
  // Protected and not virtual: code holding an IVideoDevice pointer cannot delete the device
  // through it.
  ~IVideoDevice() = default;
};

}  // namespace components
