#pragma once

#include <cstdint>

#include "base/component.h"
#include "base/counted_string.h"

namespace components {

// The view raises this when the user turns the wheel with Ctrl held over it;
// it does not change its zoom itself, the dialog does, in its own steps
// (ZoomAt), so that its zoom buttons follow. Arguments: the steps (+1 one
// notch in, -1 one notch out), the cursor's x and y in the view's pixels, 0, 0.
inline constexpr std::int32_t kEventZoomWheel = 3;

// Keys of the information line's extra texts (SetInfoText): each feature of
// the dialog that has something to say on the line owns one key. The texts
// are shown after the view's own parts, in the order of their keys.
inline constexpr std::int32_t kInfoTextRecording = 1;
inline constexpr std::int32_t kInfoTextCameraRate = 2;

// What the view tells about its image beyond showing it: the information line
// over the image's bottom edge, the histogram in its corner, the zoom at a
// point. An optional interface of the view's object: a view without it simply
// has none of these.
class IViewInfo : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IViewInfo";
  // The information line on (1) or off (0); off at first.
  virtual platform::Status raw_SetInfoLine(std::int32_t on) = 0;
  // The histogram on (1) or off (0); off at first.
  virtual platform::Status raw_SetHistogram(std::int32_t on) = 0;
  // Free run started with ticks this many milliseconds apart (> 0), or
  // stopped (0). Images shown while it runs are counted for the frame rate
  // and the ticks that could not capture.
  virtual platform::Status raw_SetFreeRun(std::int32_t periodMs) = 0;
  // The settings file that is open (its path; empty when none is).
  virtual platform::Status raw_SetSettingsFile(const platform::CountedString& path) = 0;
  // An extra text on the information line under `key` (> 0); an empty text
  // takes it off.
  virtual platform::Status raw_SetInfoText(std::int32_t key, const platform::CountedString& text) = 0;
  // Sets the zoom as SetZoom does, keeping the image point under the view's
  // pixel (x, y) in place wherever the scrolling allows.
  virtual platform::Status raw_ZoomAt(double zoom, std::int32_t x, std::int32_t y) = 0;

  void SetInfoLine(std::int32_t on) { platform::Check(raw_SetInfoLine(on)); }
  void SetHistogram(std::int32_t on) { platform::Check(raw_SetHistogram(on)); }
  void SetFreeRun(std::int32_t periodMs) { platform::Check(raw_SetFreeRun(periodMs)); }
  void SetSettingsFile(const platform::CountedString& path) { platform::Check(raw_SetSettingsFile(path)); }
  void SetInfoText(std::int32_t key, const platform::CountedString& text) {
    platform::Check(raw_SetInfoText(key, text));
  }
  void ZoomAt(double zoom, std::int32_t x, std::int32_t y) { platform::Check(raw_ZoomAt(zoom, x, y)); }

 protected:
  ~IViewInfo() = default;
};

}  // namespace components
