#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/component.h"
#include "devices/device_core.h"
#include "devices/video_settings.h"
#include "simulated/scene.h"
#include "values/clock.h"

namespace imaging {

// The simulated ZC9 camera. Time comes from the clock it is made with: the
// default clock (real time) for the registered component, an InstantClock in
// tests and benchmarks.
class VideoDevice final : public DeviceCore {
 public:
  explicit VideoDevice(std::shared_ptr<Clock> clock = DefaultClock());

  platform::Status raw_Open() override;
  platform::Status raw_Close() override;
  platform::Status raw_GetTriggerSourceCount(std::int32_t* count) override;
  platform::Status raw_Grab(components::IImageBuffer* buffer) override;
  platform::Status raw_SetExposureTime(std::int32_t microseconds) override;
  platform::Status raw_GetExposureTime(std::int32_t* microseconds) override;
  platform::Status raw_SetTriggerMode(std::int32_t mode) override;
  platform::Status raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) override;
  platform::Status raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect,
                                    std::int32_t flags) override;
  platform::Status raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) override;
  platform::Status raw_GetWoiGrid(components::WoiGrid* grid) override;

  // The tests read the state behind the interface through this.
  friend struct VideoDeviceProbe;
  // Read-out time of one image of the current mode.
  Clock::Duration ReadoutTime() const;

 private:
  platform::Status NeedOpen() override;
  // The free-running frame sequence starts again from now (after any change
  // of its period).
  void Restart();
  Clock::Duration Exposure() const;
  // Makes frame n in the normal mode's whole-frame buffer: only what
  // changed since the frame the store already holds, where that is known.
  void RenderWholeFrame(components::IImageBuffer* buffer, const components::PixelSpan& px, std::uint64_t n);

  std::shared_ptr<Clock> clock_;
  bool open_ = false;

  VideoSettings settings_;
  Scene scene_;
  std::int32_t exposureUs_ = 0;
  std::int32_t triggerMode_ = 0;

  Clock::Duration runStart_{};       // start of the current frame sequence
  std::uint64_t runFirstFrame_ = 0;  // number of its first frame
  std::uint64_t lastFrame_ = 0;

  // The frames the last grabs left in the stores of the buffer they filled
  // (a buffer that shares its stores keeps two, see ImageBuffer). A record
  // is good while every change of that buffer since was one of our grabs
  // (its sequence is still the one our last grab left) and the store is
  // still the same memory (a record only watches it, an expired one was
  // given back).
  struct Filled {
    std::weak_ptr<const void> store;
    const std::uint8_t* data = nullptr;
    std::uint64_t frame = 0;
    std::uint64_t revision = 0;  // the scene's
  };
  std::array<Filled, 2> filled_{};
  const components::IImageBuffer* filledBuffer_ = nullptr;
  std::uint64_t filledSequence_ = 0;
};

}  // namespace imaging
