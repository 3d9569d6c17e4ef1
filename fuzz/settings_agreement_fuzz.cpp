// Any bytes as a settings file: whenever the camera accepts the file, the
// program's INI reader must find in it the values that the camera used.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ini_text.h"
#include "devices/video_settings.h"

namespace {

constexpr std::string_view kMissing = "\x01missing";

[[noreturn]] void Disagree(std::string_view section, std::string_view key, std::string_view program) {
  std::fprintf(stderr, "[%.*s] %.*s: the program reads \"%.*s\", the camera used something else\n",
               static_cast<int>(section.size()), section.data(), static_cast<int>(key.size()), key.data(),
               static_cast<int>(program.size()), program.data());
  std::abort();
}

std::int64_t AsNumber(std::string_view v) {
  if (v.starts_with('+')) v.remove_prefix(1);
  std::int64_t n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return n;
}

struct NumberKey {
  const char* section;
  const char* key;
  std::int32_t imaging::VideoSettings::*field;
};

constexpr NumberKey kNumberKeys[] = {
    {"CameraInfo", "TriggerSourceCount", &imaging::VideoSettings::triggerSources},
    {"Sensor", "Width", &imaging::VideoSettings::width},
    {"Sensor", "Height", &imaging::VideoSettings::height},
    {"Sensor", "LineTimeNs", &imaging::VideoSettings::lineTimeNs},
    {"Exposure", "MinUs", &imaging::VideoSettings::exposureMinUs},
    {"Exposure", "MaxUs", &imaging::VideoSettings::exposureMaxUs},
    {"Exposure", "DefaultUs", &imaging::VideoSettings::exposureDefaultUs},
    {"Exposure", "ReferenceUs", &imaging::VideoSettings::exposureReferenceUs},
    {"Trigger", "DefaultMode", &imaging::VideoSettings::triggerDefaultMode},
    {"Trigger", "ExternalPeriodMs", &imaging::VideoSettings::externalPeriodMs},
    {"Trigger", "TimeoutMs", &imaging::VideoSettings::triggerTimeoutMs},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const imaging::SettingsResult camera = imaging::ParseVideoSettings(bytes);
  if (!camera.ok()) return 0;
  const imaging::VideoSettings& s = camera.settings;
  const imaging::VideoSettings defaults;
  // The program's reading of the file, through the index that the GenICam
  // settings look many keys up with (ini_fuzz shows that it answers as the
  // program's profile call does).
  const std::string text = platform::ini::DecodeText(bytes);
  const platform::ini::ProfileIndex index(text);
  const auto read = [&](std::string_view section, std::string_view key) {
    return index.ProfileString(section, key, kMissing);
  };

  // What the program itself decides on.
  const std::string woi = read("CameraInfo", "WoiUsable");
  if (imaging::WoiUsableFromText(woi == kMissing ? "FALSE" : woi) != s.woiUsable) {
    Disagree("CameraInfo", "WoiUsable", woi);
  }
  // And every other value the camera took, read the same way.
  const std::string model = read("CameraInfo", "Model");
  if (model == kMissing ? s.model != defaults.model : s.model != model)
    Disagree("CameraInfo", "Model", model);
  for (const NumberKey& k : kNumberKeys) {
    const std::string v = read(k.section, k.key);
    const std::int64_t expected = v == kMissing ? defaults.*k.field : AsNumber(v);
    if (s.*k.field != expected) Disagree(k.section, k.key, v);
  }
  for (int n = 0; n < imaging::kWoiWindowCount; ++n) {
    const std::string key = "Enable" + std::to_string(n);
    const std::string v = read("Woi", key);
    if (v == kMissing) continue;  // the default layout's
    const std::string upper = [&] {
      std::string u = v;
      for (char& c : u) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      return u;
    }();
    const bool on = upper == "1" || upper == "TRUE" || upper == "ON" || upper == "YES";
    if (s.windows[n].enabled != on) Disagree("Woi", key, v);
  }
  return 0;
}
