#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "genicam/camera_link.h"
#include "genicam/genicam_settings.h"
#include "genicam/pixel_formats.h"
#include "imaging/device_core.h"
#include "imaging/video_settings.h"

namespace genicam {

// A GenICam camera behind the video device's interface. The sixteen WOI
// windows live here, not in the camera: CHUNK mode reads the full frame (or,
// with ChunkReadout=Region, one camera region around the enabled windows)
// and stacks the windows' pixels one below the other.
class GenicamDevice final : public imaging::DeviceCore {
 public:
  // How a camera is reached; tests put a scripted link in place of Aravis.
  using Connector = std::unique_ptr<CameraLink> (*)(const LinkOptions&, LinkError*);
  explicit GenicamDevice(Connector connect = &ConnectCamera);
  ~GenicamDevice() override;

  platform::Status raw_Open() override;
  platform::Status raw_Close() override;
  platform::Status raw_GetTriggerSourceCount(std::int32_t* count) override;
  platform::Status raw_Grab(components::IImageBuffer* buffer) override;
  platform::Status raw_SetExposureTime(std::int32_t microseconds) override;
  platform::Status raw_GetExposureTime(std::int32_t* microseconds) override;
  platform::Status raw_SetTriggerMode(std::int32_t mode) override;
  platform::Status raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect,
                                    std::int32_t flags) override;
  platform::Status raw_GetWoiGrid(components::WoiGrid* grid) override;

  // For tests, tools and benchmarks.
  bool IsOpen() const { return link_ != nullptr; }
  bool CameraLost() const { return link_ && link_->Lost(); }
  // The region the camera reads out now, and the id of the latest frame grabbed.
  Region Readout() const { return readout_; }
  std::uint64_t LastFrame() const { return lastFrame_; }
  // Damaged frames that grabs have passed over since the camera was opened.
  std::uint64_t DamagedFrames() const { return damagedFrames_; }
  const GenicamSettings& Settings() const { return settings_; }
  // The format the camera was opened in (null while closed).
  const PixelFormatInfo* PixelFormat() const { return link_ ? format_ : nullptr; }

 private:
  using DeviceCore::Fail;
  platform::Status Fail(const LinkError& e);
  // S_OK when the camera is open and still connected.
  platform::Status NeedOpen() override;
  // What the camera should read out for the current mode and windows.
  Region WantedReadout() const;
  // Fills the buffer from a frame of readout_'s size in the format `sent`.
  void CopyFrame(const Frame& frame, const PixelFormatInfo& sent, const components::PixelSpan& to);
  std::string MismatchText(const Frame& frame, const PixelFormatInfo* sent) const;

  Connector connect_;

  GenicamSettings settings_;
  std::unique_ptr<CameraLink> link_;
  components::WoiGrid grid_{};
  double exposureMinUs_ = 0, exposureMaxUs_ = 0;
  bool hasLine_ = false;
  std::int32_t triggerMode_ = 0;
  Region readout_;
  const PixelFormatInfo* format_ = nullptr;
  std::vector<std::uint8_t> converted_;  // CHUNK mode's whole converted frame
  std::uint64_t lastFrame_ = 0;
  std::uint64_t damagedFrames_ = 0;
};

// Why a window cannot be one of a camera's with this grid and frame size
// (kNone: it can).
imaging::WindowFault CheckWindow(const imaging::WoiWindow& w, const components::WoiGrid& grid,
                                 std::int32_t frame_width, std::int32_t frame_height);

// The WOI grid of a camera: steps that both offset and size honour.
components::WoiGrid GridOf(const Geometry& g);

}  // namespace genicam
