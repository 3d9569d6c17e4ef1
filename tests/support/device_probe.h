#pragma once

#include <cstdint>

#include "genicam/genicam_device.h"
#include "simulated/video_device.h"

// What the tests read of a camera's state that its interfaces do not give:
// the classes befriend these, so the program carries no getters for them.
// Use as Probe(*camera).LastFrame().

namespace genicam {

struct GenicamDeviceProbe {
  const GenicamDevice& d;

  bool IsOpen() const { return d.link_ != nullptr; }
  bool CameraLost() const { return d.link_ && d.link_->Lost(); }
  // The region the camera reads out now, and the id of the latest frame grabbed.
  Region Readout() const { return d.readout_; }
  std::uint64_t LastFrame() const { return d.lastFrame_; }
  // Damaged frames that grabs have passed over since the camera was opened.
  std::uint64_t DamagedFrames() const { return d.damagedFrames_; }
  const GenicamSettings& Settings() const { return d.settings_; }
  // The format the camera was opened in (null while closed).
  const PixelFormatInfo* PixelFormat() const { return d.link_ ? d.format_ : nullptr; }
  std::int32_t WoiMode() const { return d.woiMode_; }
};

inline GenicamDeviceProbe Probe(const GenicamDevice& d) { return {d}; }

}  // namespace genicam

namespace imaging {

struct VideoDeviceProbe {
  const VideoDevice& d;

  bool IsOpen() const { return d.open_; }
  std::int32_t TriggerMode() const { return d.triggerMode_; }
  const VideoSettings& Settings() const { return d.settings_; }
  // Number of the frame that the latest successful Grab delivered.
  std::uint64_t LastFrame() const { return d.lastFrame_; }
  std::int32_t WoiMode() const { return d.woiMode_; }
};

inline VideoDeviceProbe Probe(const VideoDevice& d) { return {d}; }

}  // namespace imaging
