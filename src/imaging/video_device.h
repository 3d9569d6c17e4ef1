#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "components/device_grid.h"
#include "components/video_device.h"
#include "imaging/clock.h"
#include "imaging/scene.h"
#include "imaging/video_settings.h"
#include "platform/component.h"

namespace imaging {

// The camera's error numbers besides those of the settings file
// (SettingsError, 100 and up). GetErrorCode gives the latest one.
enum DeviceError : std::int32_t {
  kDeviceOk = 0,
  kDeviceNotOpen = 1,             // the operation needs an opened camera
  kDeviceCloseNotOpen = 2,        // Close while not open
  kDeviceNullArgument = 3,        // a buffer, rectangle or result pointer is missing
  kDeviceRectAccess = 4,          // the rectangle object refused a get or put
  kDeviceExposureRange = 10,      // exposure outside the file's MinUs to MaxUs
  kDeviceBadTriggerMode = 20,     // trigger mode other than 0, 1 or 2
  kDeviceNoExternalTrigger = 21,  // mode 2 with fewer than two trigger sources
  kDeviceBadWoiMode = 30,         // WOI mode other than 0 or 1
  kDeviceBadWoiModeArg = 31,      // second argument of SetWoiMode not 0
  kDeviceWoiNotUsable = 32,       // CHUNK mode on a camera whose file says WoiUsable=FALSE
  kDeviceBadWindowNumber = 40,    // window number outside 0 to 15
  kDeviceWindowOffGrid = 41,      // edges not whole numbers or not on the sensor's grid
  kDeviceWindowEmpty = 42,        // zero or negative width or height
  kDeviceWindowOutside = 43,      // edges outside the sensor
  kDeviceBadWindowFlags = 45,     // third argument of SetWoiWindow not 17
  kDeviceBadEnableValue = 46,     // EnableWoiWindow with on other than 0 or 1
  kDeviceBadEnableFlags = 47,     // third argument of EnableWoiWindow not 1
  kDeviceSetupNoWindow = 50,      // SetupBuffer in CHUNK mode with no window enabled
  kDeviceSetupFailed = 51,        // the buffer could not take the format
  kDeviceBufferMismatch = 60,     // Grab into a buffer not set up for the current mode
  kDeviceGrabNoWindow = 61,       // Grab in CHUNK mode with no window enabled
  kDeviceTriggerTimeout = 62,     // external trigger mode: no trigger within TimeoutMs
};

// The simulated ZC9 camera. Time comes from the clock it is made with: the
// default clock (real time) for the registered component, an InstantClock in
// tests and benchmarks.
class VideoDevice final : public platform::ComponentBase<components::IVideoDevice, components::IDeviceGrid> {
 public:
  explicit VideoDevice(std::shared_ptr<Clock> clock = DefaultClock());

  platform::Status raw_SetVideoFile(const platform::CountedString& path) override;
  platform::Status raw_Open() override;
  platform::Status raw_Close() override;
  platform::Status raw_GetErrorCode(std::int32_t* code) override;
  platform::Status raw_GetErrorText(platform::CountedString* text) override;
  platform::Status raw_GetTriggerSourceCount(std::int32_t* count) override;
  platform::Status raw_Grab(components::IImageBuffer* buffer) override;
  platform::Status raw_SetExposureTime(std::int32_t microseconds) override;
  platform::Status raw_GetExposureTime(std::int32_t* microseconds) override;
  platform::Status raw_SetupBuffer(components::IImageBuffer* buffer) override;
  platform::Status raw_SetTriggerMode(std::int32_t mode) override;
  platform::Status raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) override;
  platform::Status raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect,
                                    std::int32_t flags) override;
  platform::Status raw_GetWoiWindow(std::int32_t window, components::IRectObj* rect) override;
  platform::Status raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) override;
  platform::Status raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) override;
  platform::Status raw_GetWoiGrid(components::WoiGrid* grid) override;

  // For tests, tools and the documentation's examples.
  bool is_open() const { return open_; }
  const std::string& last_error_text() const { return errorText_; }
  std::int32_t trigger_mode() const { return triggerMode_; }
  std::int32_t woi_mode() const { return woiMode_; }
  const VideoSettings& settings() const { return settings_; }
  // Size of the image of the current mode (CHUNK: widest enabled window by the
  // sum of their heights; 0 x 0 when none is enabled).
  void ImageSize(std::int32_t* width, std::int32_t* height) const;
  // Read-out time of one image of the current mode.
  Clock::Duration ReadoutTime() const;
  // Number of the frame that the latest successful Grab delivered.
  std::uint64_t last_frame() const { return lastFrame_; }

 private:
  platform::Status Fail(platform::Status status, std::int32_t code, std::string text = {});
  platform::Status NeedOpen();
  // The free-running frame sequence starts again from now (after any change
  // of its period).
  void Restart();
  Clock::Duration Exposure() const;

  std::shared_ptr<Clock> clock_;
  std::filesystem::path path_;
  bool pathSet_ = false;
  bool open_ = false;
  std::int32_t error_ = kDeviceOk;
  std::string errorText_;

  VideoSettings settings_;
  Scene scene_;
  std::int32_t exposureUs_ = 0;
  std::int32_t triggerMode_ = 0;
  std::int32_t woiMode_ = 0;
  std::array<WoiWindow, kWoiWindowCount> windows_{};

  Clock::Duration runStart_{};       // start of the current frame sequence
  std::uint64_t runFirstFrame_ = 0;  // number of its first frame
  std::uint64_t lastFrame_ = 0;
};

}  // namespace imaging
