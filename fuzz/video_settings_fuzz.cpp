// Feeds arbitrary bytes to the video settings parser: it must neither crash
// nor accept settings outside the documented limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/video_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const imaging::SettingsResult r =
      imaging::ParseVideoSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.ok()) return 0;
  const imaging::VideoSettings& s = r.settings;
  const bool sane = s.width >= imaging::kMinSensorWidth && s.width <= imaging::kMaxSensorWidth &&
                    s.height >= imaging::kMinSensorHeight && s.height <= imaging::kMaxSensorHeight &&
                    std::int64_t{s.width} * s.height <= imaging::kMaxSensorPixels &&
                    s.exposureMinUs <= s.exposureDefaultUs && s.exposureDefaultUs <= s.exposureMaxUs &&
                    s.triggerSources >= 1 && (s.triggerDefaultMode != 2 || s.triggerSources >= 2);
  if (!sane) std::abort();
  for (const imaging::WoiWindow& w : s.windows) {
    if (imaging::CheckWoiWindow(w, s.width, s.height) != imaging::WindowFault::kNone) std::abort();
  }
  return 0;
}
