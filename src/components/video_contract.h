#pragma once

#include <cstdint>

// The numbers that the video device's interface (video_device.h) and the
// image view's (image_view.h) fix between the application and every
// implementation. Kept free of other includes so that the settings parser can
// use them on its own.
namespace components {

// WOI windows: numbered 0 to kWoiWindowCount - 1.
inline constexpr std::int32_t kWoiWindowCount = 16;

// SetWoiWindow's flags: write the window's position and size.
inline constexpr std::int32_t kWoiWindowWriteAll = 17;
// EnableWoiWindow's flags: switch the window at once.
inline constexpr std::int32_t kWoiEnableAtOnce = 1;

// SetWoiMode's modes, and the value its second argument must have.
inline constexpr std::int32_t kWoiModeNormal = 0;  // the whole sensor
inline constexpr std::int32_t kWoiModeChunk = 1;   // the enabled windows, one after another
inline constexpr std::int32_t kWoiModeReserved = 0;

// The sensor's WOI grid: left edge and width in steps of 32 (width at least
// 64), top edge and height in steps of 2. This is the ZC9's grid; a device
// that reports its own replaces these.
inline constexpr std::int32_t kWoiColumnStep = 32;
inline constexpr std::int32_t kWoiMinWidth = 64;
inline constexpr std::int32_t kWoiRowStep = 2;

// The image view's display option that chooses how a zoomed image is
// sampled, and its two values.
inline constexpr std::int32_t kDisplayOptionSampling = 2;
inline constexpr std::int32_t kSamplingNearest = 0;
inline constexpr std::int32_t kSamplingSmooth = 1;

}  // namespace components
