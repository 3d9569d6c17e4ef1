#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/component.h"
#include "components/device_grid.h"
#include "components/video_device.h"
#include "devices/video_settings.h"

namespace imaging {

// The error numbers every video device shares (GetErrorCode), besides those
// of the settings file (SettingsError, 100 and up) and a device's own.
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
  kDeviceChunkTooLarge = 48,      // the enabled windows would add up to more than a CHUNK image holds
  kDeviceSetupNoWindow = 50,      // SetupBuffer in CHUNK mode with no window enabled
  kDeviceSetupFailed = 51,        // the buffer could not take the format
  kDeviceBufferMismatch = 60,     // Grab into a buffer not set up for the current mode
  kDeviceGrabNoWindow = 61,       // Grab in CHUNK mode with no window enabled
  kDeviceTriggerTimeout = 62,     // external trigger mode: no trigger within TimeoutMs
};

// What the simulated and the GenICam camera do alike behind the video
// device's interface: the latest error and its text, the settings file's
// path, the WOI mode and the sixteen windows with their argument checks, the
// size of the image of the current mode, and the buffer set up for it. A
// device gives its frame size at opening and says whether it is open.
class DeviceCore : public platform::ComponentBase<components::IVideoDevice, components::IDeviceGrid> {
 public:
  platform::Status raw_SetVideoFile(const platform::CountedString& path) override;
  platform::Status raw_GetErrorCode(std::int32_t* code) override;
  platform::Status raw_GetErrorText(platform::CountedString* text) override;
  platform::Status raw_SetupBuffer(components::IImageBuffer* buffer) override;
  platform::Status raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) override;
  platform::Status raw_GetWoiWindow(std::int32_t window, components::IRectObj* rect) override;
  platform::Status raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) override;
  platform::Status raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) override;

  // Size of the image of the current mode (CHUNK: widest enabled window by the
  // sum of their heights; 0 x 0 when none is enabled).
  void ImageSize(std::int32_t* width, std::int32_t* height) const;

 protected:
  platform::Status Fail(platform::Status status, std::int32_t code, std::string text = {});
  // S_OK when the camera is open (and still there); else the failure.
  virtual platform::Status NeedOpen() = 0;
  platform::Status NeedResult(const void* result);
  platform::Status CheckWindowNumber(std::int32_t window);
  // The checks of a Grab before any waiting: a buffer, an open camera, a mode
  // with an image, and a buffer set up for that image; the pixels the grab
  // fills in *px (they become the image at MarkChanged).
  platform::Status CheckGrabBuffer(components::IImageBuffer* buffer, components::PixelSpan* px);
  // SetWoiWindow's checks of its arguments and the rectangle's edges (whole
  // pixels); window n as it would be, still enabled or not, in *w. Whether it
  // fits the camera is the device's question.
  platform::Status ReadWindow(std::int32_t window, components::IRectObj* rect, std::int32_t flags,
                              WoiWindow* w);
  // Whether the windows' CHUNK image fits the image buffer (kMaxChunkRows
  // rows, and the buffer's bytes for the device's pixels): checked where a
  // window set is made, so that CHUNK read-out never fails later for it.
  platform::Status CheckChunkFits(const std::array<WoiWindow, kWoiWindowCount>& windows,
                                  components::PixelType type);
  // The same for the current windows with window n as `w`.
  platform::Status CheckChunkFitsWith(std::int32_t window, const WoiWindow& w);

  std::filesystem::path path_;
  bool pathSet_ = false;
  // The frame of normal read-out, and whether CHUNK mode is allowed: set at opening.
  std::int32_t frameWidth_ = 0;
  std::int32_t frameHeight_ = 0;
  bool woiUsable_ = false;
  // The pixels of the device's images (the simulated camera's are always 8-bit grey).
  components::PixelType pixelType_ = components::PixelType::kGray8;
  std::int32_t pixelBits_ = 8;
  std::int32_t woiMode_ = 0;
  std::array<WoiWindow, kWoiWindowCount> windows_{};

 private:
  std::int32_t error_ = kDeviceOk;
  std::string errorText_;
};

}  // namespace imaging
