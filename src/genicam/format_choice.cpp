#include "genicam/format_choice.h"

#include "base/ini_text.h"

namespace genicam {

std::vector<std::string> UsableFormats(const std::vector<CameraFormat>& offered) {
  std::vector<std::string> names;
  for (const PixelFormatInfo& f : HandledPixelFormats()) {
    for (const CameraFormat& c : offered) {
      if (c.code == f.code) {
        names.push_back(c.name);
        break;
      }
    }
  }
  return names;
}

FormatChoice ChooseFormat(std::string_view asked, const std::vector<CameraFormat>& offered,
                          std::uint32_t current) {
  FormatChoice choice;
  const auto usable = [&] {
    const std::vector<std::string> names = UsableFormats(offered);
    if (names.empty()) return std::string("使えるものはありません");
    std::string list = "使えるのは ";
    for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
    return list + " です";
  };
  const auto take = [&](const CameraFormat& c) {
    choice.format = FindPixelFormat(c.code);
    choice.cameraName = c.name;
  };
  if (!asked.empty()) {
    const PixelFormatInfo* known = FindPixelFormat(asked);
    const CameraFormat* found = nullptr;
    for (const CameraFormat& c : offered) {
      if (platform::ini::EqualsNoCase(c.name, asked) || (known && c.code == known->code)) {
        found = &c;
        break;
      }
    }
    const std::string name(asked);
    if (!found) {
      choice.reason = "ピクセルフォーマット " + name + " はこのカメラにありません（" + usable() + "）。";
    } else if (!FindPixelFormat(found->code)) {
      choice.reason =
          "ピクセルフォーマット " + name + " はこのプログラムでは表示できません（" + usable() + "）。";
    } else {
      take(*found);
    }
    return choice;
  }
  for (const CameraFormat& c : offered) {
    if (c.code == current && FindPixelFormat(c.code)) {
      take(c);
      return choice;
    }
  }
  for (const PixelFormatInfo& f : HandledPixelFormats()) {
    for (const CameraFormat& c : offered) {
      if (c.code == f.code) {
        take(c);
        return choice;
      }
    }
  }
  std::string own;
  for (std::size_t i = 0; i < offered.size(); ++i) own += (i ? ", " : "") + offered[i].name;
  choice.reason = "このカメラのピクセルフォーマット（" + (own.empty() ? std::string("なし") : own) +
                  "）はどれもこのプログラムでは表示できません。";
  return choice;
}

}  // namespace genicam
