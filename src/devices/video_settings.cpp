#include "devices/video_settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "base/file_read.h"
#include "base/ini_text.h"

namespace imaging {
namespace {

using platform::ini::EqualsNoCase;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Quotes a value for a message, cut short so that a huge value gives a short message.
std::string Shown(std::string_view v) {
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  out.append(v.substr(0, kMax));
  if (v.size() > kMax) out += "...";
  out += "\"";
  return out;
}

enum class Number { kWhole, kNotWhole, kBeyondRange };

// A decimal whole number with an optional sign. One too large for 64 bits is
// still a whole number, only beyond every key's limits: `out` is then the
// nearest 64-bit value of its sign.
Number ParseInt(std::string_view s, std::int64_t& out) {
  if (s.empty()) return Number::kNotWhole;
  std::size_t start = 0;
  if (s[0] == '+') start = 1;  // from_chars takes '-' but not '+'
  if (start == s.size() || (start == 1 && s[start] == '-')) return Number::kNotWhole;
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, out);
  if (ptr != last) return Number::kNotWhole;
  if (ec == std::errc::result_out_of_range) {
    out = *first == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return Number::kBeyondRange;
  }
  return ec == std::errc() ? Number::kWhole : Number::kNotWhole;
}

struct Failure {
  std::int32_t error = kSettingsOk;
  std::string message;
};

// A key that the camera knows: its section, its name and how its value is read
// into the settings.
struct KnownKey {
  std::string_view section;
  std::string name;  // as written in the documentation
  std::function<Failure(std::string_view value, VideoSettings& s)> apply;
};

Failure Bad(std::int32_t error, std::string message) { return {error, std::move(message)}; }

// Integer key with limits and an optional step (value must be a multiple of it).
KnownKey IntKey(std::string_view section, std::string name, std::int32_t VideoSettings::*field,
                std::int64_t min, std::int64_t max, std::int32_t step = 1) {
  return {section, std::move(name), [=](std::string_view v, VideoSettings& s) -> Failure {
            std::int64_t n = 0;
            const Number kind = ParseInt(v, n);
            if (kind == Number::kNotWhole) return Bad(kSettingsBadValue, Shown(v) + " は整数ではありません");
            if (kind == Number::kBeyondRange || n < min || n > max) {
              return Bad(kSettingsOutOfLimits, (kind == Number::kBeyondRange ? Shown(v) : std::to_string(n)) +
                                                   " は " + std::to_string(min) + " から " +
                                                   std::to_string(max) + " の範囲外です");
            }
            if (n % step != 0) {
              return Bad(kSettingsOutOfLimits,
                         std::to_string(n) + " は " + std::to_string(step) + " の倍数ではありません");
            }
            s.*field = static_cast<std::int32_t>(n);
            return {};
          }};
}

bool ParseBool(std::string_view v, bool& out) {
  const std::string u = Upper(v);
  if (u == "1" || u == "TRUE" || u == "ON" || u == "YES") {
    out = true;
    return true;
  }
  if (u == "0" || u == "FALSE" || u == "OFF" || u == "NO") {
    out = false;
    return true;
  }
  return false;
}

// "Xs,Ys,Xe,Ye": four whole numbers, blanks allowed around each; kBeyondRange
// when one lies too far out for any sensor (and for the window arithmetic).
Number ParseRect(std::string_view v, WoiWindow& w) {
  std::int64_t edges[4];
  bool far = false;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = v.find(',');
    if ((i < 3) != (comma != std::string_view::npos)) return Number::kNotWhole;
    std::string_view part = Trim(v.substr(0, comma));
    if (ParseInt(part, edges[i]) == Number::kNotWhole) return Number::kNotWhole;
    far = far || edges[i] < std::numeric_limits<std::int32_t>::min() / 2 ||
          edges[i] > std::numeric_limits<std::int32_t>::max() / 2;
    v = i < 3 ? v.substr(comma + 1) : std::string_view{};
  }
  if (far) return Number::kBeyondRange;
  w.xs = static_cast<std::int32_t>(edges[0]);
  w.ys = static_cast<std::int32_t>(edges[1]);
  w.xe = static_cast<std::int32_t>(edges[2]);
  w.ye = static_cast<std::int32_t>(edges[3]);
  return Number::kWhole;
}

std::vector<KnownKey> KnownKeys(SensorRules rules) {
  const bool zc9 = rules == SensorRules::kZc9;
  std::vector<KnownKey> keys;
  keys.push_back({"CameraInfo", "Model", [](std::string_view v, VideoSettings& s) -> Failure {
                    if (v.size() > 63) return Bad(kSettingsOutOfLimits, "63 文字を超えています");
                    s.model = std::string(v);
                    return {};
                  }});
  keys.push_back({"CameraInfo", "WoiUsable", [](std::string_view v, VideoSettings& s) -> Failure {
                    s.woiUsable = WoiUsableFromText(v);
                    return {};
                  }});
  keys.push_back(IntKey("CameraInfo", "TriggerSourceCount", &VideoSettings::triggerSources, 1, 4));
  keys.push_back(
      zc9 ? IntKey("Sensor", "Width", &VideoSettings::width, kMinSensorWidth, kMaxSensorWidth, kWoiColumnStep)
          : IntKey("Sensor", "Width", &VideoSettings::width, 1, kMaxCameraSide));
  keys.push_back(zc9 ? IntKey("Sensor", "Height", &VideoSettings::height, kMinSensorHeight, kMaxSensorHeight,
                              kWoiRowStep)
                     : IntKey("Sensor", "Height", &VideoSettings::height, 1, kMaxCameraSide));
  // The simulated camera's grab waits at most TimeoutMs for its pulse, then
  // exposes and reads out: with these limits 3 s + 2 s + 8192 rows of 100 us,
  // under 6 s in all. Another camera's file keeps the wider limits.
  const std::int32_t maxExposureUs = zc9 ? kMaxExposureUs : 10000000;
  keys.push_back(
      IntKey("Sensor", "LineTimeNs", &VideoSettings::lineTimeNs, 100, zc9 ? kMaxLineTimeNs : 1000000));
  keys.push_back(IntKey("Exposure", "MinUs", &VideoSettings::exposureMinUs, 1, maxExposureUs));
  keys.push_back(IntKey("Exposure", "MaxUs", &VideoSettings::exposureMaxUs, 1, maxExposureUs));
  keys.push_back(IntKey("Exposure", "DefaultUs", &VideoSettings::exposureDefaultUs, 1, maxExposureUs));
  keys.push_back(IntKey("Exposure", "ReferenceUs", &VideoSettings::exposureReferenceUs, 1, 10000000));
  keys.push_back(IntKey("Trigger", "DefaultMode", &VideoSettings::triggerDefaultMode, 0, 2));
  keys.push_back(IntKey("Trigger", "ExternalPeriodMs", &VideoSettings::externalPeriodMs, 0, 60000));
  keys.push_back(IntKey("Trigger", "TimeoutMs", &VideoSettings::triggerTimeoutMs, 1,
                        zc9 ? kMaxTriggerTimeoutMs : 60000));
  for (int n = 0; n < kWoiWindowCount; ++n) {
    keys.push_back(
        {"Woi", "Window" + std::to_string(n), [n](std::string_view v, VideoSettings& s) -> Failure {
           WoiWindow w = s.windows[n];
           const Number kind = ParseRect(v, w);
           if (kind == Number::kNotWhole)
             return Bad(kSettingsBadValue, Shown(v) + " は Xs,Ys,Xe,Ye の形ではありません");
           if (kind == Number::kBeyondRange)
             return Bad(kSettingsBadWindow, Shown(v) + " はセンサーの外にあります");
           s.windows[n].xs = w.xs;
           s.windows[n].ys = w.ys;
           s.windows[n].xe = w.xe;
           s.windows[n].ye = w.ye;
           return {};
         }});
    keys.push_back(
        {"Woi", "Enable" + std::to_string(n), [n](std::string_view v, VideoSettings& s) -> Failure {
           bool on = false;
           if (!ParseBool(v, on)) return Bad(kSettingsBadValue, Shown(v) + " は 1 でも 0 でもありません");
           s.windows[n].enabled = on;
           return {};
         }});
  }
  return keys;
}

bool IsBinaryByte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F; }

Failure CheckTogether(const VideoSettings& s, SensorRules rules) {
  const bool zc9 = rules == SensorRules::kZc9;
  if (zc9 && static_cast<std::int64_t>(s.width) * s.height > kMaxSensorPixels) {
    return Bad(kSettingsOutOfLimits,
               "[Sensor] Width x Height が " + std::to_string(kMaxSensorPixels) + " 画素を超えています");
  }
  if (s.exposureMinUs > s.exposureMaxUs)
    return Bad(kSettingsInconsistent, "[Exposure] MinUs が MaxUs を超えています");
  if (s.exposureDefaultUs < s.exposureMinUs || s.exposureDefaultUs > s.exposureMaxUs) {
    return Bad(kSettingsInconsistent, "[Exposure] DefaultUs が MinUs から MaxUs の範囲外です");
  }
  if (s.triggerDefaultMode == 2 && s.triggerSources < 2) {
    return Bad(kSettingsInconsistent, "[Trigger] DefaultMode 2 には TriggerSourceCount 2 以上が必要です");
  }
  for (int n = 0; zc9 && n < kWoiWindowCount; ++n) {
    const WoiWindow& w = s.windows[n];
    const WindowFault fault = CheckWoiWindow(w, s.width, s.height);
    if (fault != WindowFault::kNone) {
      const char* why = fault == WindowFault::kOffGrid ? "はセンサーの格子に合っていません"
                        : fault == WindowFault::kEmpty ? "は空です"
                                                       : "はセンサーの外にあります";
      return Bad(kSettingsBadWindow, "[Woi] Window" + std::to_string(n) + " " + std::to_string(w.xs) + "," +
                                         std::to_string(w.ys) + "," + std::to_string(w.xe) + "," +
                                         std::to_string(w.ye) + " " + why);
    }
  }
  // CHUNK read-out puts the enabled windows one below the other in one image.
  std::int64_t chunkRows = 0;
  for (const WoiWindow& w : s.windows) chunkRows += w.enabled ? w.Height() : 0;
  if (s.woiUsable && chunkRows > kMaxChunkRows) {
    return Bad(kSettingsInconsistent, "[Woi] 有効なウィンドウが合わせて " + std::to_string(chunkRows) +
                                          " 行あります。CHUNK 画像は " + std::to_string(kMaxChunkRows) +
                                          " 行までです");
  }
  return {};
}

// Whether the bytes can be a settings file at all: not too large, and text.
Failure CheckBytes(std::string_view bytes) {
  if (bytes.size() > kMaxSettingsBytes) {
    return Bad(kSettingsTooLarge,
               "ファイルが " + std::to_string(kMaxSettingsBytes) + " バイトを超えています");
  }
  if (platform::ini::StartsUtf16(bytes))
    return Bad(kSettingsBinary, "UTF-16 のテキストです。UTF-8 か Shift-JIS で保存してください");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (IsBinaryByte(static_cast<unsigned char>(bytes[i]))) {
      return Bad(kSettingsBinary,
                 std::to_string(i) + " バイト目が制御文字です。テキストファイルではありません");
    }
  }
  return {};
}

// One key=value line of the file.
struct Entry {
  std::size_t line = 0;
  std::string_view section;
  std::string_view key;
  std::string_view value;     // quotes taken off
  std::size_t firstLine = 0;  // of the first section of this name, when this one repeats a camera's section
};

// The sections that hold the camera's keys (every section of KnownKeys): only a
// repeat of one of these can hide a key the camera takes.
constexpr std::string_view kCameraSections[] = {"CameraInfo", "Sensor", "Exposure", "Trigger", "Woi"};

// The file's lines as the platform's reader sees them, refusing every line
// that is neither a section, a key=value nor a comment.
Failure ReadEntries(std::string_view text, std::vector<Entry>& entries) {
  // The line of the first section of each of the camera's names. Other
  // sections are not remembered at all: a file of many of them is read in
  // time in proportion to its size, as a file of comments is.
  std::size_t firstLines[std::size(kCameraSections)] = {};
  std::optional<std::string_view> current;  // none before the first section
  std::size_t repeatOf = 0;
  platform::ini::LineReader reader(text);
  platform::ini::Line line;
  while (reader.Next(line)) {
    const auto where = [&line] { return std::to_string(line.number) + " 行目: "; };
    if (line.kind == platform::ini::Line::Kind::kSection) {
      if (line.text.size() < 3 || !line.after.empty())
        return Bad(kSettingsSyntax, where() + "セクション名は [Name] の形で書いてください");
      repeatOf = 0;
      for (std::size_t n = 0; n < std::size(kCameraSections); ++n) {
        if (!EqualsNoCase(line.name, kCameraSections[n])) continue;
        repeatOf = firstLines[n];
        if (firstLines[n] == 0) firstLines[n] = line.number;
      }
      current = line.name;
      continue;
    }
    if (line.text.front() == ';' || line.text.front() == '#') continue;
    if (line.text.front() == '[')
      return Bad(kSettingsSyntax, where() + "セクション名は [Name] の形で書いてください");
    if (!line.hasValue) return Bad(kSettingsSyntax, where() + "key=value の形ではありません");
    if (line.name.empty()) return Bad(kSettingsSyntax, where() + "'=' の前にキー名がありません");
    if (!current)
      return Bad(kSettingsSyntax,
                 where() + "キー " + Shown(line.name) + " が最初の [section] より前にあります");
    entries.push_back({line.number, *current, line.name, platform::ini::Unquoted(line.value), repeatOf});
  }
  return {};
}

// Applies the keys that the camera knows, the sensor's first: the default
// windows depend on its geometry.
Failure ApplyKeys(const std::vector<Entry>& entries, VideoSettings& s, SensorRules rules) {
  const std::vector<KnownKey> keys = KnownKeys(rules);
  std::vector<bool> seen(keys.size(), false);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Entry& e : entries) {
      if ((pass == 0) != EqualsNoCase(e.section, "Sensor")) continue;
      const auto spec = std::find_if(keys.begin(), keys.end(), [&](const KnownKey& k) {
        return EqualsNoCase(k.section, e.section) && EqualsNoCase(k.name, e.key);
      });
      if (spec == keys.end()) continue;
      const std::string where =
          std::to_string(e.line) + " 行目: [" + std::string(spec->section) + "] " + spec->name + ": ";
      if (e.firstLine != 0) {
        // Readers of the file take only the first section of a name.
        return Bad(kSettingsDuplicate, where + "2 つ目の [" + std::string(spec->section) +
                                           "] セクションにあります。有効なのは " +
                                           std::to_string(e.firstLine) + " 行目の最初のセクションです");
      }
      const std::size_t index = static_cast<std::size_t>(spec - keys.begin());
      if (seen[index]) return Bad(kSettingsDuplicate, where + "2 回以上書かれています");
      seen[index] = true;
      if (Failure f = spec->apply(e.value, s); f.error != kSettingsOk) return Bad(f.error, where + f.message);
    }
    if (pass == 0) {
      if (static_cast<std::int64_t>(s.width) * s.height > kMaxSensorPixels)
        break;  // reported by CheckTogether
      s.windows = VideoSettings::DefaultWindows(s.width, s.height);
    }
  }
  return {};
}

}  // namespace

bool WoiUsableFromText(std::string_view value) { return Upper(value) != "FALSE"; }

WindowFault CheckWoiWindow(const WoiWindow& w, std::int32_t sensorWidth, std::int32_t sensorHeight) {
  const std::int64_t width = std::int64_t{w.xe} - w.xs + 1;
  const std::int64_t height = std::int64_t{w.ye} - w.ys + 1;
  if (width <= 0 || height <= 0) return WindowFault::kEmpty;
  if (w.xs < 0 || w.ys < 0 || w.xe >= sensorWidth || w.ye >= sensorHeight) return WindowFault::kOutside;
  if (w.xs % kWoiColumnStep != 0 || width % kWoiColumnStep != 0 || width < kWoiMinWidth)
    return WindowFault::kOffGrid;
  if (w.ys % kWoiRowStep != 0 || height % kWoiRowStep != 0) return WindowFault::kOffGrid;
  return WindowFault::kNone;
}

std::array<WoiWindow, kWoiWindowCount> VideoSettings::DefaultWindows(std::int32_t width,
                                                                     std::int32_t height) {
  std::array<WoiWindow, kWoiWindowCount> out{};
  const std::int32_t cellW = std::max(kWoiMinWidth, width / 4 / kWoiColumnStep * kWoiColumnStep);
  const std::int32_t cellH = std::max(kWoiRowStep, height / 4 / kWoiRowStep * kWoiRowStep);
  for (int n = 0; n < kWoiWindowCount; ++n) {
    std::int32_t xs = (n % 4) * cellW;
    std::int32_t ys = (n / 4) * cellH;
    if (xs + cellW > width) xs = width - cellW;  // both on the grid, so xs stays on it
    if (ys + cellH > height) ys = height - cellH;
    out[n] = {xs, ys, xs + cellW - 1, ys + cellH - 1, n == 0};
  }
  return out;
}

SettingsResult ParseVideoSettings(std::string_view bytes, SensorRules rules) {
  SettingsResult result;
  const auto failed = [&result](Failure f) {
    result.error = f.error;
    result.message = std::move(f.message);
    return result;
  };
  if (Failure f = CheckBytes(bytes); f.error != kSettingsOk) return failed(std::move(f));
  const std::string text = platform::ini::DecodeText(bytes);
  std::vector<Entry> entries;
  if (Failure f = ReadEntries(text, entries); f.error != kSettingsOk) return failed(std::move(f));
  if (Failure f = ApplyKeys(entries, result.settings, rules); f.error != kSettingsOk)
    return failed(std::move(f));
  if (Failure f = CheckTogether(result.settings, rules); f.error != kSettingsOk) return failed(std::move(f));
  return result;
}

namespace {

// Why a settings file that is there could not be read.
std::string UnreadableReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "ファイルを読む権限がありません";
    case ELOOP:
      return "シンボリックリンクが循環していて、ファイルにたどり着けません";
    case ENAMETOOLONG:
      return "パスかその中の名前が長すぎます";
    case EIO:
      return "ファイルを読み込めません（入出力エラーです）";
    default:
      return "ファイルを読み込めません";
  }
}

}  // namespace

SettingsResult LoadVideoSettings(const std::filesystem::path& path, std::string* bytes, SensorRules rules) {
  SettingsResult result;
  auto fail = [&](std::int32_t error, std::string message) {
    result.error = error;
    result.message = std::move(message);
    return result;
  };
  if (path.empty()) return fail(kSettingsNoFile, "ビデオ設定ファイルが指定されていません");
  platform::FileBytes file = platform::ReadRegularFile(path.string(), kMaxSettingsBytes);
  switch (file.fault) {
    case platform::FileFault::kNone:
      break;
    case platform::FileFault::kMissing:
      return fail(kSettingsMissing, "ファイルがありません");
    case platform::FileFault::kFolder:
      return fail(kSettingsIsFolder, "パスがフォルダを指しています");
    case platform::FileFault::kNotRegular:
      return fail(kSettingsUnreadable, "パスが通常のファイルではありません");
    case platform::FileFault::kUnreadable:
      return fail(kSettingsUnreadable, UnreadableReason(file.error));
  }
  if (file.cut) {
    return fail(kSettingsTooLarge,
                "ファイルが " + std::to_string(kMaxSettingsBytes) + " バイトを超えています");
  }
  result = ParseVideoSettings(file.bytes, rules);
  if (bytes != nullptr) *bytes = std::move(file.bytes);
  return result;
}

}  // namespace imaging
