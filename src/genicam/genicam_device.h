#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "components/device_grid.h"
#include "components/video_device.h"
#include "genicam/camera_link.h"
#include "genicam/genicam_settings.h"
#include "imaging/video_settings.h"
#include "platform/component.h"

namespace genicam {

// A GenICam camera behind the video device's interface. The sixteen WOI
// windows live here, not in the camera: CHUNK mode reads the full frame (or,
// with ChunkReadout=Region, one camera region around the enabled windows)
// and stacks the windows' pixels one below the other.
class GenicamDevice final
    : public platform::ComponentBase<components::IVideoDevice, components::IDeviceGrid> {
 public:
  // How a camera is reached; tests put a scripted link in place of Aravis.
  using Connector = std::unique_ptr<CameraLink> (*)(const LinkOptions&, LinkError*);
  explicit GenicamDevice(Connector connect = &ConnectCamera);
  ~GenicamDevice() override;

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

  // For tests, tools and benchmarks.
  bool is_open() const { return link_ != nullptr; }
  bool camera_lost() const { return link_ && link_->Lost(); }
  std::int32_t last_error() const { return error_; }
  const std::string& last_error_text() const { return error_text_; }
  // The region the camera reads out now, and the id of the latest frame grabbed.
  Region readout() const { return readout_; }
  std::uint64_t last_frame() const { return last_frame_; }
  // Damaged frames that grabs have passed over since the camera was opened.
  std::uint64_t damaged_frames() const { return damaged_frames_; }
  const GenicamSettings& settings() const { return settings_; }
  void ImageSize(std::int32_t* width, std::int32_t* height) const;

 private:
  platform::Status Fail(platform::Status status, std::int32_t code, std::string text);
  platform::Status Fail(const LinkError& e);
  // S_OK when the camera is open and still connected.
  platform::Status NeedCamera();
  platform::Status CheckWindowNumber(std::int32_t window);
  // What the camera should read out for the current mode and windows.
  Region WantedReadout() const;
  // Fills the buffer from a frame of readout_'s size.
  void CopyFrame(const Frame& frame, const components::PixelSpan& to) const;

  Connector connect_;
  std::filesystem::path path_;
  bool path_set_ = false;
  std::int32_t error_ = 0;
  std::string error_text_;

  GenicamSettings settings_;
  std::unique_ptr<CameraLink> link_;
  components::WoiGrid grid_{};
  std::int32_t frame_width_ = 0, frame_height_ = 0;
  double exposure_min_us_ = 0, exposure_max_us_ = 0;
  bool has_line_ = false;
  std::int32_t trigger_mode_ = 0;
  std::int32_t woi_mode_ = 0;
  std::array<imaging::WoiWindow, imaging::kWoiWindowCount> windows_{};
  Region readout_;
  std::uint64_t last_frame_ = 0;
  std::uint64_t damaged_frames_ = 0;
};

// Why a window cannot be one of a camera's with this grid and frame size
// (kNone: it can).
imaging::WindowFault CheckWindow(const imaging::WoiWindow& w, const components::WoiGrid& grid,
                                 std::int32_t frame_width, std::int32_t frame_height);

// The WOI grid of a camera: steps that both offset and size honour.
components::WoiGrid GridOf(const Geometry& g);

}  // namespace genicam
