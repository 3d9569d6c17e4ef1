#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "components/video_contract.h"

namespace imaging {

// The camera's own error numbers for a video settings file that cannot be
// used (returned by GetErrorCode after a failed Open). docs/video-settings.md
// lists every key with its limits.
enum SettingsError : std::int32_t {
  kSettingsOk = 0,
  kSettingsNoFile = 100,        // no path was given (SetVideoFile never called or empty)
  kSettingsMissing = 101,       // the file does not exist
  kSettingsIsFolder = 102,      // the path names a folder
  kSettingsUnreadable = 103,    // the file exists but cannot be read
  kSettingsTooLarge = 104,      // larger than kMaxSettingsBytes
  kSettingsBinary = 105,        // NUL or other control bytes, or UTF-16: not a text file
  kSettingsSyntax = 106,        // a line that is not a section, key=value or comment
  kSettingsDuplicate = 107,     // a known key given twice, or in a second section of its name
  kSettingsBadValue = 108,      // a value that is not of the key's type
  kSettingsOutOfLimits = 109,   // a value outside the key's limits
  kSettingsInconsistent = 110,  // values that do not fit together (minimum above maximum...)
  kSettingsBadWindow = 111,     // a WOI window off the sensor's grid or outside the sensor
  kSettingsNoMemory = 112,      // the sensor's image memory could not be allocated
};

inline constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;  // 1 MiB
using components::kWoiWindowCount;

// Limits of the sensor geometry (also what keeps a hostile file from making
// the camera allocate without bound).
inline constexpr std::int32_t kMinSensorWidth = 64;
inline constexpr std::int32_t kMaxSensorWidth = 8192;
inline constexpr std::int32_t kMinSensorHeight = 2;
inline constexpr std::int32_t kMaxSensorHeight = 8192;
inline constexpr std::int64_t kMaxSensorPixels = std::int64_t{32} * 1024 * 1024;
// The most rows of a CHUNK image, the enabled windows one below the other:
// the image buffer's largest side.
inline constexpr std::int32_t kMaxChunkRows = 16384;

// Limits of the camera's timing, so that no single grab waits more than a few
// seconds: a pulse for at most kMaxTriggerTimeoutMs, then the exposure and
// the read-out of at most kMaxSensorHeight rows.
inline constexpr std::int32_t kMaxLineTimeNs = 100000;
inline constexpr std::int32_t kMaxExposureUs = 2000000;
inline constexpr std::int32_t kMaxTriggerTimeoutMs = 3000;

// WOI grid of the sensor (components/video_contract.h).
using components::kWoiColumnStep;
using components::kWoiMinWidth;
using components::kWoiRowStep;

// One WOI window in whole pixels; right and bottom edges inclusive.
struct WoiWindow {
  std::int32_t xs = 0, ys = 0, xe = 0, ye = 0;
  bool enabled = false;

  std::int32_t Width() const { return xe - xs + 1; }
  std::int32_t Height() const { return ye - ys + 1; }
  friend bool operator==(const WoiWindow&, const WoiWindow&) = default;
};

// Why a window is not a valid window of a sensor (0: it is).
enum class WindowFault { kNone, kOffGrid, kEmpty, kOutside };
WindowFault CheckWoiWindow(const WoiWindow& w, std::int32_t sensorWidth, std::int32_t sensorHeight);

// Everything the camera takes from a video settings file.
struct VideoSettings {
  std::string model = "ZC9";
  bool woiUsable = false;
  std::int32_t triggerSources = 1;

  std::int32_t width = 2048;
  std::int32_t height = 1088;
  std::int32_t lineTimeNs = 9000;  // read-out time of one sensor row

  std::int32_t exposureMinUs = 100;
  std::int32_t exposureMaxUs = 1000000;
  std::int32_t exposureDefaultUs = 10000;
  std::int32_t exposureReferenceUs = 10000;  // the chart shows its nominal levels here

  std::int32_t triggerDefaultMode = 0;
  std::int32_t externalPeriodMs = 0;  // 0: no external trigger ever comes
  std::int32_t triggerTimeoutMs = 1000;

  std::array<WoiWindow, kWoiWindowCount> windows{};

  // The window layout used when the file gives none: a 4 x 4 grid of cells
  // over the sensor, window 0 on and the others off.
  static std::array<WoiWindow, kWoiWindowCount> DefaultWindows(std::int32_t width, std::int32_t height);
};

struct SettingsResult {
  std::int32_t error = kSettingsOk;
  std::string message;  // "line 12: [Sensor] Width: 2050 is not a multiple of 32"
  VideoSettings settings;

  bool ok() const { return error == kSettingsOk; }
};

// Whose limits [Sensor] Width and Height and the [Woi] windows are checked
// against: the simulated ZC9's (its sizes and its grid), or only their form,
// for a real camera that checks them against its own sensor and increments.
enum class SensorRules { kZc9, kCamera };

// The largest frame side a real camera's file may name (its own bounds decide).
inline constexpr std::int32_t kMaxCameraSide = 1 << 20;

// Parses the text of a settings file. Never throws and never allocates more
// than a small multiple of the input, whatever the bytes.
SettingsResult ParseVideoSettings(std::string_view text, SensorRules rules = SensorRules::kZc9);

// Reads and parses a file (at most kMaxSettingsBytes), read once, without
// waiting on anything that is not a regular file. `bytes`, when given,
// receives the file's bytes whenever they could be read whole, for other
// readers of the same file.
SettingsResult LoadVideoSettings(const std::filesystem::path& path, std::string* bytes = nullptr,
                                 SensorRules rules = SensorRules::kZc9);

// How the capture program reads "WoiUsable": ASCII letters upper-cased, and
// anything but "FALSE" allows WOI.
bool WoiUsableFromText(std::string_view value);

}  // namespace imaging
