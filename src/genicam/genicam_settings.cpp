#include "genicam/genicam_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "base/ini_text.h"
#include "base/profile_read.h"
#include "genicam/genicam_errors.h"

namespace genicam {
namespace {

// A value no INI line can hold, to tell a missing key from an empty one.
constexpr std::string_view kMissing = "\x01";

// A value of the file's text as the program's INI reader reads it (the text
// read once), kMissing when it is not there.
std::string Read(std::string_view section, std::string_view key, const platform::ini::ProfileIndex& text) {
  return text.ProfileString(section, key, kMissing);
}

bool Given(const std::string& v) { return v != kMissing; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string KnownKeyList();

// What is wrong with the keys of the file's [GenICam] sections: the first
// key that is none of kGenicamKeys, or a key in a second [GenICam] section,
// which readers of the file never see. Nothing when all is well. Lines that
// start with ';' or '#' are comments.
std::optional<std::string> GenicamKeyProblem(const std::string& text) {
  platform::ini::LineReader lines(text);
  platform::ini::Line line;
  bool inside = false;
  std::size_t firstSection = 0;  // the line of the first [GenICam]
  bool laterSection = false;
  while (lines.Next(line)) {
    if (line.kind == platform::ini::Line::Kind::kSection) {
      inside = EqualsNoCase(line.name, "GenICam");
      laterSection = inside && firstSection != 0;
      if (inside && firstSection == 0) firstSection = line.number;
      continue;
    }
    if (!inside || line.text.starts_with(';') || line.text.starts_with('#')) continue;
    if (std::none_of(kGenicamKeys.begin(), kGenicamKeys.end(),
                     [&](std::string_view known) { return EqualsNoCase(known, line.name); })) {
      return "[GenICam] " + std::string(line.name) + ": 知らないキーです（使えるキー: " + KnownKeyList() +
             "）";
    }
    if (laterSection) {
      return std::to_string(line.number) + " 行目: [GenICam] " + std::string(line.name) +
             ": 2 つ目の [GenICam] セクションにあります。有効なのは " + std::to_string(firstSection) +
             " 行目の最初のセクションです";
    }
  }
  return std::nullopt;
}

// The Name=Value lines of the file's [GenICamFeatures] sections, in the
// order written (a line without '=' the file's check has refused already).
void FeatureLines(const std::string& text, std::vector<FeatureSetting>* out) {
  platform::ini::LineReader lines(text);
  platform::ini::Line line;
  bool inside = false;
  while (lines.Next(line)) {
    if (line.kind == platform::ini::Line::Kind::kSection) {
      inside = EqualsNoCase(line.name, kFeaturesSection);
      continue;
    }
    if (!inside || line.text.starts_with(';') || line.text.starts_with('#')) continue;
    if (!line.hasValue || line.name.empty()) continue;
    out->push_back({line.number, std::string(line.name), std::string(platform::ini::Unquoted(line.value))});
  }
}

std::string KnownKeyList() {
  std::string list;
  for (std::string_view key : kGenicamKeys) {
    if (!list.empty()) list += ", ";
    list += key;
  }
  return list;
}

bool ParseDouble(std::string_view text, double min, double max, double* out) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !(v >= min && v <= max)) return false;
  *out = v;
  return true;
}

bool ParseInt(std::string_view text, std::int64_t min, std::int64_t max, std::int32_t* out) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

// One table of the keys: a key read below and missing here is refused as
// unknown, so the two cannot drift apart unnoticed.
const std::vector<std::string_view> kGenicamKeys = {
    "Camera",      "TriggerLine", "TimeoutMs",    "FrameRate",    "BufferCount",
    "PixelFormat", "Demosaic",    "ChunkReadout", "PacketSocket", "PacketSize",
};

bool HasGenicamSection(const std::filesystem::path& path) {
  const std::string text = platform::ReadProfileText(path.string());
  platform::ini::LineReader lines(text);
  platform::ini::Line line;
  while (lines.Next(line)) {
    if (line.kind == platform::ini::Line::Kind::kSection && EqualsNoCase(line.name, "GenICam")) return true;
  }
  return false;
}

GenicamSettingsResult LoadGenicamSettings(const std::filesystem::path& path) {
  GenicamSettingsResult result;
  // One reading of the file for both: the camera's keys and the GenICam ones
  // come from the same bytes.
  std::string bytes;
  // [Sensor] and [Woi] are checked against the camera once it is open, not
  // against the simulated ZC9's sizes and grid.
  imaging::SettingsResult common = imaging::LoadVideoSettings(path, &bytes, imaging::SensorRules::kCamera);
  if (!common.ok()) {
    result.error = common.error;
    result.message = std::move(common.message);
    return result;
  }
  GenicamSettings& s = result.settings;
  s.common = std::move(common.settings);
  const std::string decoded = platform::ini::DecodeText(bytes);
  const platform::ini::ProfileIndex text(decoded);
  auto bad = [&](const std::string& key, const std::string& why) {
    result.error = kGenicamBadKey;
    result.message = "[GenICam] " + key + ": " + why;
    return result;
  };

  if (std::optional<std::string> problem = GenicamKeyProblem(decoded)) {
    result.error = kGenicamBadKey;
    result.message = std::move(*problem);
    return result;
  }

  s.camera = Read("GenICam", "Camera", text);
  if (!Given(s.camera)) return bad("Camera", "カメラが指定されていません");
  if (std::string v = Read("GenICam", "TriggerLine", text); Given(v)) s.triggerLine = v;
  if (std::string v = Read("GenICam", "TimeoutMs", text);
      Given(v) && !ParseInt(v, 1, kMaxTimeoutMs, &s.timeoutMs)) {
    return bad("TimeoutMs",
               "\"" + v + "\" は 1 から " + std::to_string(kMaxTimeoutMs) + " の整数ではありません");
  }
  if (std::string v = Read("GenICam", "FrameRate", text);
      Given(v) && !ParseDouble(v, 1e-3, kMaxFrameRate, &s.frameRate)) {
    return bad("FrameRate", "\"" + v + "\" は 1 秒あたりのフレーム数（0 より大きい数）ではありません");
  }
  if (std::string v = Read("GenICam", "BufferCount", text);
      Given(v) && !ParseInt(v, kMinBufferCount, kMaxBufferCount, &s.bufferCount)) {
    return bad("BufferCount", "\"" + v + "\" は " + std::to_string(kMinBufferCount) + " から " +
                                  std::to_string(kMaxBufferCount) + " の整数ではありません");
  }
  if (std::string v = Read("GenICam", "PixelFormat", text); Given(v)) s.pixelFormat = v;
  if (std::string v = Read("GenICam", "Demosaic", text); Given(v)) {
    if (EqualsNoCase(v, "Off")) {
      s.demosaic = false;
    } else if (!EqualsNoCase(v, "On")) {
      return bad("Demosaic", "\"" + v + "\" は On でも Off でもありません");
    }
  }
  if (std::string v = Read("GenICam", "ChunkReadout", text); Given(v)) {
    if (EqualsNoCase(v, "Region")) {
      s.regionReadout = true;
    } else if (!EqualsNoCase(v, "Crop")) {
      return bad("ChunkReadout", "\"" + v + "\" は Crop でも Region でもありません");
    }
  }
  if (std::string v = Read("GenICam", "PacketSocket", text); Given(v)) {
    if (EqualsNoCase(v, "On")) {
      s.packetSocket = 1;
    } else if (EqualsNoCase(v, "Off")) {
      s.packetSocket = 0;
    } else if (!EqualsNoCase(v, "Auto")) {
      return bad("PacketSocket", "\"" + v + "\" は Auto、On、Off のどれでもありません");
    }
  }
  if (std::string v = Read("GenICam", "PacketSize", text);
      Given(v) && !EqualsNoCase(v, "Auto") && !ParseInt(v, 1, kMaxPacketSize, &s.packetSize)) {
    return bad("PacketSize", "\"" + v + "\" は Auto でも 1 から " + std::to_string(kMaxPacketSize) +
                                 " の整数でもありません");
  }

  FeatureLines(decoded, &s.features);

  // The frame's size only where the file gives it; the parser's defaults
  // belong to the simulated camera.
  if (Given(Read("Sensor", "Width", text))) s.width = s.common.width;
  if (Given(Read("Sensor", "Height", text))) s.height = s.common.height;
  for (int n = 0; n < imaging::kWoiWindowCount; ++n) {
    s.rectGiven[n] = Given(Read("Woi", "Window" + std::to_string(n), text));
    s.enableGiven[n] = Given(Read("Woi", "Enable" + std::to_string(n), text));
  }
  return result;
}

}  // namespace genicam
