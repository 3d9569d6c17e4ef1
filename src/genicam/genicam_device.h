#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/camera_features.h"
#include "components/device_triggers.h"
#include "components/stream_tap.h"
#include "devices/device_core.h"
#include "devices/video_settings.h"
#include "genicam/camera_link.h"
#include "genicam/genicam_settings.h"
#include "genicam/rate_count.h"
#include "pixels/pixel_formats.h"
#include "values/clock.h"

namespace genicam {

// How the device's image is made of a camera frame.
struct ImageLayout {
  std::int32_t woiMode = 0;
  std::array<imaging::WoiWindow, imaging::kWoiWindowCount> windows{};
  Region readout;  // what the camera reads out: every frame's size
  components::PixelType pixelType = components::PixelType::kGray8;
  std::int32_t pixelBits = 8;
  bool demosaic = false;
  const PixelFormatInfo* format = nullptr;  // what the camera was opened in
  std::int32_t width = 0, height = 0;       // the image's size
};

// Fills `to` (the image's size) from a frame of layout.readout's size in the
// format `sent`; in CHUNK mode only the windows' pixels are converted.
void MakeImage(const ImageLayout& layout, const Frame& frame, const PixelFormatInfo& sent,
               const components::PixelSpan& to);

class RecordTap;

// A GenICam camera behind the video device's interface. The sixteen WOI
// windows live here, not in the camera: CHUNK mode reads the full frame (or,
// with ChunkReadout=Region, one camera region around the enabled windows)
// and stacks the windows' pixels one below the other.
class GenicamDevice final : public imaging::DeviceCore,
                            public components::IDeviceTriggers,
                            public components::ICameraFeatures,
                            public components::IStreamTap {
 public:
  // How a camera is reached; tests put a scripted link in place of Aravis.
  using Connector = std::unique_ptr<CameraLink> (*)(const LinkOptions&, LinkError*);
  explicit GenicamDevice(Connector connect = &ConnectCamera);
  ~GenicamDevice() override;

  platform::Status raw_Open() override;
  platform::Status raw_Close() override;
  platform::Status raw_GetTriggerSourceCount(std::int32_t* count) override;
  platform::Status raw_Grab(components::IImageBuffer* buffer) override;
  platform::Status raw_GrabNewest(components::IImageBuffer* buffer) override;
  platform::Status raw_SetExposureTime(std::int32_t microseconds) override;
  platform::Status raw_GetExposureTime(std::int32_t* microseconds) override;
  platform::Status raw_SetTriggerMode(std::int32_t mode) override;
  platform::Status raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect,
                                    std::int32_t flags) override;
  platform::Status raw_GetWoiGrid(components::WoiGrid* grid) override;
  platform::Status raw_GetTriggerModes(std::int32_t* modes) override;
  platform::Status raw_CanTap(std::int32_t* can) override;
  platform::Status raw_StartTap(components::IFrameRecorder* recorder,
                                const components::TapLimits* limits) override;
  platform::Status raw_StopTap() override;
  platform::Status raw_GetTapCounts(components::TapCounts* counts) override;
  platform::Status raw_GetFeatures(std::vector<components::CameraFeature>* features) override;
  platform::Status raw_GetFeaturesAfterChange(const std::string& name,
                                              std::vector<components::CameraFeature>* features,
                                              bool* whole) override;
  platform::Status raw_SetFeature(const std::string& name, const std::string& value,
                                  std::string* why) override;

  // One identity for both bases.
  platform::Status QueryInterface(platform::InterfaceId iid, void** out) override {
    return DeviceCore::QueryInterface(iid, out);
  }
  std::uint32_t AddRef() override { return DeviceCore::AddRef(); }
  std::uint32_t Release() override { return DeviceCore::Release(); }

  // The tests read the state behind the interface through this.
  friend struct GenicamDeviceProbe;

 private:
  void* QueryExtra(platform::InterfaceId iid) override {
    if (iid == components::IDeviceTriggers::kIid) return static_cast<components::IDeviceTriggers*>(this);
    if (iid == components::IStreamTap::kIid) return static_cast<components::IStreamTap*>(this);
    // Only a camera that has a feature tree offers it.
    if (iid == components::ICameraFeatures::kIid && link_ && link_->Features())
      return static_cast<components::ICameraFeatures*>(this);
    return nullptr;
  }
  using DeviceCore::Fail;
  platform::Status Fail(const LinkError& e);
  // Grab and GrabNewest: `newest` takes a running stream's newest frame.
  platform::Status GrabFrame(components::IImageBuffer* buffer, bool newest);
  // At opening: an exposure the dialog cannot show (outside 1 to 250 ms) is
  // set to the nearest one it can, if the camera takes one.
  platform::Status BringExposureIntoView(CameraLink& link, double minUs, double maxUs);
  // At opening: FrameRate= set, and TimeoutMs from the frame rate when the
  // file gives none.
  platform::Status SetUpFrameRate(CameraLink& link, GenicamSettings* s);
  // At opening: the [GenICamFeatures] lines, in order; the first the camera
  // refuses refuses the opening.
  platform::Status ApplyFeatures(CameraLink& link, const std::vector<FeatureSetting>& features);
  // S_OK when the camera is open and still connected.
  platform::Status NeedOpen() override;
  // What the camera should read out for the current mode and windows.
  Region WantedReadout() const;
  ImageLayout Layout() const;
  std::string MismatchText(const Frame& frame, const PixelFormatInfo* sent) const;

  Connector connect_;
  std::shared_ptr<imaging::Clock> clock_ = imaging::DefaultClock();

  GenicamSettings settings_;
  // Outlives the link, whose stream's thread calls it.
  std::unique_ptr<RecordTap> recordTap_;
  bool tapping_ = false;
  std::unique_ptr<CameraLink> link_;
  components::WoiGrid grid_{};
  bool hasOffsets_ = true;  // else windows are always crops of the full frame
  double exposureMinUs_ = 0, exposureMaxUs_ = 0;
  bool hasLine_ = false;
  bool hasSoftware_ = false;
  std::int32_t triggerMode_ = 0;
  Region readout_;
  const PixelFormatInfo* format_ = nullptr;
  std::uint64_t lastFrame_ = 0;
  std::uint64_t damagedFrames_ = 0;
  // The camera's rate as the grabs see it: its frame numbers over a second
  // or so of the grabs' time.
  void CountCameraRate(std::uint64_t id);
  RateCount grabRate_;
  std::uint64_t rateLastId_ = 0;
};

// Why a window cannot be one of a camera's with this grid and frame size
// (kNone: it can).
imaging::WindowFault CheckWindow(const imaging::WoiWindow& w, const components::WoiGrid& grid,
                                 std::int32_t frameWidth, std::int32_t frameHeight);

// Whether the capture dialog (or the file's own keys) sets this feature:
// such features are shown read-only and are refused in [GenICamFeatures].
bool DialogOwnsFeature(std::string_view name);

// The WOI grid of a camera: steps that both offset and size honour.
components::WoiGrid GridOf(const Geometry& g);

// The windows of a file that gives none: a 4 x 4 layout of cells over the
// frame on the camera's grid, window 0 on; all off where no cell fits.
std::array<imaging::WoiWindow, imaging::kWoiWindowCount> DefaultWindows(const components::WoiGrid& grid,
                                                                        std::int32_t width,
                                                                        std::int32_t height);

// A grab's time-out when the file gives none: a second, and two frame
// periods more at `fps` (0: the rate is not known).
inline constexpr std::int32_t kPlainTimeoutMs = 1000;
std::int32_t DefaultTimeoutMs(double fps);

}  // namespace genicam
