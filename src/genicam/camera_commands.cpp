#include "genicam/camera_commands.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <numeric>
#include <string_view>

#include "components/feature_text.h"
#include "devices/video_settings.h"
#include "files/file_replace.h"
#include "genicam/format_choice.h"
#include "genicam/genicam_device.h"
#include "pixels/pixel_formats.h"

namespace genicam {
namespace {

constexpr std::string_view kProgram = "VideoZC9WOI";

// A camera's own words go into a line of text: no control characters.
std::string OneLine(std::string_view text) {
  std::string line;
  // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would compare as
  // negative and be turned into spaces.
  for (const char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  return line;
}

std::string Joined(const std::vector<std::string>& items, std::string_view with = ", ") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) text += with;
    text += items[i];
  }
  return text;
}

// The camera's own name for a format wins over the built-in table; a code found in neither gives
// "?".
std::string FormatName(const FoundCamera& c, std::uint32_t code) {
  for (const CameraFormat& f : c.formats) {
    if (f.code == code) return f.name;
  }
  const PixelFormatInfo* known = FindPixelFormat(code);
  return known ? std::string(known->name) : "?";
}

// The largest multiple of `step` not above `v`.
std::int32_t Down(std::int32_t v, std::int32_t step) { return v / step * step; }
// The smallest multiple of `step` not below `v`, for v >= 0 and step > 0: Up(10, 4) is 13 / 4 * 4
// = 12.
std::int32_t Up(std::int32_t v, std::int32_t step) { return (v + step - 1) / step * step; }

// The trigger input trigger mode 2 should use: Line0 where there is one,
// else the first line, else the first source that is not the software one.
std::string TriggerInput(const std::vector<std::string>& sources) {
  for (const std::string& s : sources) {
    if (s == "Line0") return s;
  }
  for (const std::string& s : sources) {
    if (s.starts_with("Line")) return s;
  }
  for (const std::string& s : sources) {
    if (s != "Software") return s;
  }
  // Empty when the camera has no sources or only the software one; SettingsFileText then writes no
  // TriggerLine.
  return {};
}

int ListCameras(std::ostream& out, std::ostream& err) {
  const std::vector<FoundCamera> cameras = FindCameras(true);
  if (cameras.empty()) {
    err << (GenicamAvailable() ? "カメラが見つかりません。電源とケーブル（GigE Vision のカメラでは"
                                 "ネットワークの設定）を確かめてください。\n"
                               : "このプログラムは GenICam カメラに対応せずに作られています"
                                 "（Aravis 0.8.20 以降が必要です）。\n");
    return 1;
  }
  out << CameraListText(cameras);
  // Flushed before the stream is tested, so that output which could not be written ends in exit
  // code 1.
  out.flush();
  return out ? 0 : 1;
}

// The tree as the camera has it, the dialog's own features marked.
void MarkDialogsFeatures(std::vector<components::CameraFeature>* features) {
  for (components::CameraFeature& f : *features) {
    if (f.kind == components::FeatureKind::kCategory || !DialogOwnsFeature(f.name)) continue;
    f.dialogOwned = true;
    f.writable = false;
  }
}

int ListFeatures(const std::string& name, std::ostream& out, std::ostream& err) {
  FoundCamera camera;
  LinkError e;
  if (!DescribeCamera(name, &camera, &e, true)) {
    err << kProgram << ": " << (name.empty() ? "" : "カメラ " + name + ": ") << e.text << "\n";
    return 1;
  }
  MarkDialogsFeatures(&camera.features);
  out << "カメラ: " << OneLine(camera.vendor + " " + camera.model) << "（" << OneLine(camera.openName)
      << "）\n"
      << FeatureListText(camera.features);
  out.flush();
  return out ? 0 : 1;
}

int WriteSettings(const std::string& name, const std::string& file, bool force, bool withFeatures,
                  std::ostream& out, std::ostream& err) {
  // Without a name the only camera is described; of several, the user names
  // one here, on the command line.
  if (name.empty()) {
    const std::vector<FoundCamera> found = FindCameras(false);
    if (found.size() > 1) {
      err << kProgram << ": カメラが " << found.size() << " 台見つかりました（";
      for (std::size_t i = 0; i < found.size(); ++i) err << (i ? "、" : "") << OneLine(found[i].openName);
      err << "）。--write-settings CAMERA FILE の CAMERA にどれかを指定してください（--list-cameras "
             "が一覧を出します）。\n";
      return 1;
    }
  }
  FoundCamera camera;
  LinkError e;
  if (!DescribeCamera(name, &camera, &e, withFeatures)) {
    err << kProgram << ": " << (name.empty() ? "" : "カメラ " + name + ": ") << e.text << "\n";
    return 1;
  }
  std::string why;
  std::string text = SettingsFileText(camera, name.empty() ? camera.openName : name, &why);
  if (text.empty()) {
    err << kProgram << ": " << why << "\n";
    return 1;
  }
  if (withFeatures) {
    MarkDialogsFeatures(&camera.features);
    std::vector<std::string> left;
    text += FeaturesSectionText(camera.features, &left);
    for (const std::string& n : left)
      err << kProgram << ": " << OneLine(n)
          << " の値は設定ファイルの 1 行に書けないので、書きませんでした。\n";
  }
  if (const int error = platform::WriteNewFile(file, text, force); error != 0) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
      err << kProgram << ": " << file << " はフォルダです。書くファイルの名前を指定してください。\n";
    } else if (error == EEXIST && !force) {
      err << kProgram << ": " << file << " はもうあります。置き換えるには --force を付けてください。\n";
    } else {
      err << kProgram << ": " << file << " を書けません: " << platform::SystemErrorText(error) << "\n";
    }
    return 1;
  }
  out << file << " に " << OneLine(camera.vendor + " " + camera.model) << " の設定を書きました。\n";
  out.flush();
  return out ? 0 : 1;
}

}  // namespace

std::string FeatureListText(const std::vector<components::CameraFeature>& features) {
  std::string text = "機能 [種類・アクセス・表示レベル] = 値 単位（範囲）\n";
  for (const components::CameraFeature& f : features) {
    const std::string indent(static_cast<std::size_t>(std::max(f.depth, 0)) * 2, ' ');
    if (f.kind == components::FeatureKind::kCategory) {
      text += indent + "分類 " + OneLine(f.name) +
              (f.displayName != f.name ? "（" + OneLine(f.displayName) + "）" : "") + "\n";
      continue;
    }
    text += indent + "  " + OneLine(f.name) + " [" + components::FeatureKindText(f.kind) + "・" +
            components::FeatureAccessText(f) + "・" + components::FeatureVisibilityText(f.visibility) + "]";
    const std::string value = components::FeatureValueText(f);
    if (!value.empty()) text += " = " + OneLine(value);
    if (!f.unit.empty()) text += " " + OneLine(f.unit);
    if (const std::string range = components::FeatureRangeText(f); !range.empty())
      text += "（" + range + "）";
    if (f.kind == components::FeatureKind::kEnumeration && !f.entries.empty()) {
      std::vector<std::string> names;
      for (const components::FeatureEntry& entry : f.entries) {
        if (entry.available) names.push_back(entry.name);
      }
      text += "（選べる値: " + OneLine(Joined(names)) + "）";
    }
    text += "\n";
  }
  return text;
}

std::string FeaturesSectionText(const std::vector<components::CameraFeature>& features,
                                std::vector<std::string>* left) {
  std::string text = "\n[" + std::string(kFeaturesSection) + "]\n";
  for (const components::CameraFeature& f : features) {
    if (!components::FeatureKeepable(f)) continue;
    if (const std::optional<std::string> value = components::FeatureValueForFile(f.value)) {
      text += f.name + "=" + *value + "\n";
    } else if (left) {
      left->push_back(f.name);
    }
  }
  return text;
}

std::string CameraListText(const std::vector<FoundCamera>& cameras) {
  std::string text;
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const FoundCamera& c = cameras[i];
    text += "カメラ " + std::to_string(i + 1) + ": " + OneLine(c.id) + "\n";
    text += "  メーカーと型式: " + OneLine(c.vendor + " " + c.model) + "\n";
    text += "  シリアル番号: " + OneLine(c.serial) + "\n";
    text += "  アドレス: " + OneLine(c.address) +
            (c.protocol.empty() ? "" : " (" + OneLine(c.protocol) + ")") + "\n";
    text += "  設定ファイルの Camera=: " + OneLine(c.openName) + "\n";
    if (!c.described) {
      text += "  開けません: " + OneLine(c.whyNot) + "\n";
      continue;
    }
    text += "  センサー: " + std::to_string(c.geometry.sensorWidth) + " x " +
            std::to_string(c.geometry.sensorHeight) + "\n";
    const std::vector<std::string> usable = UsableFormats(c.formats);
    text +=
        "  使えるピクセルフォーマット: " + (usable.empty() ? std::string("なし") : OneLine(Joined(usable))) +
        "（いま " + OneLine(FormatName(c, c.currentFormat)) + "）\n";
  }
  return text;
}

std::string SettingsFileText(const FoundCamera& c, const std::string& name, std::string* why) {
  const FormatChoice format = ChooseFormat("", c.formats, c.currentFormat);
  if (!format.format) {
    *why = format.reason;
    return {};
  }
  const Geometry& g = c.geometry;
  const components::WoiGrid grid = GridOf(g);
  // The frame: as much of the sensor as the file's limits allow, in sizes
  // both the file and the camera take.
  const std::int32_t widthStep = std::lcm(imaging::kWoiColumnStep, std::max(1, g.widthStep));
  const std::int32_t heightStep = std::lcm(imaging::kWoiRowStep, std::max(1, g.heightStep));
  const std::int32_t width = Down(std::min(g.sensorWidth, imaging::kMaxSensorWidth), widthStep);
  std::int32_t height = Down(std::min(g.sensorHeight, imaging::kMaxSensorHeight), heightStep);
  height = std::min<std::int32_t>(
      height, Down(static_cast<std::int32_t>(imaging::kMaxSensorPixels / std::max(width, 1)), heightStep));
  if (width < std::max(imaging::kMinSensorWidth, g.minWidth) ||
      height < std::max(imaging::kMinSensorHeight, g.minHeight)) {
    *why = "このカメラのセンサー（" + std::to_string(g.sensorWidth) + " x " + std::to_string(g.sensorHeight) +
           "）からは設定ファイルに書ける大きさの画像が取れません。";
    return {};
  }
  // The windows: a 4 x 4 layout on both grids, the file's and the camera's.
  const std::int32_t columnStep = std::lcm(imaging::kWoiColumnStep, grid.columnStep);
  const std::int32_t rowStep = std::lcm(imaging::kWoiRowStep, grid.rowStep);
  const std::int32_t cellW =
      std::max(Down(width / 4, columnStep), Up(std::max(imaging::kWoiMinWidth, grid.minWidth), columnStep));
  const std::int32_t cellH = std::max(Down(height / 4, rowStep), Up(std::max(2, grid.minHeight), rowStep));
  const bool woi = cellW <= width && cellH <= height;

  const std::string model = OneLine(c.vendor + " " + c.model).substr(0, 63);
  std::string t;
  t += "; Video settings file for the GenICam camera " + model + " (serial " + OneLine(c.serial) + "),\n";
  t += "; written by " + std::string(kProgram) +
       " --write-settings. docs/video-settings.md lists every key.\n\n";
  t += "[CameraInfo]\nModel=" + model + "\n";
  t += woi ? "WoiUsable=TRUE\n\n"
           : "; The camera's grid leaves no room for WOI windows in this frame.\nWoiUsable=FALSE\n\n";
  t += "[GenICam]\nCamera=" + OneLine(name) + "\n";
  if (const std::string line = TriggerInput(c.triggerSources); !line.empty()) {
    t += "; The camera's trigger sources: " + OneLine(Joined(c.triggerSources)) + ".\n";
    t += "TriggerLine=" + OneLine(line) + "\n";
  } else {
    t += "; The camera has no trigger input: trigger mode 2 is not offered.\n";
  }
  t += "; The camera's formats the program can use: " + OneLine(Joined(UsableFormats(c.formats))) + ".\n";
  t += "PixelFormat=" + OneLine(format.cameraName) + "\n\n";
  t += "[Sensor]\n; The camera's sensor is " + std::to_string(g.sensorWidth) + " x " +
       std::to_string(g.sensorHeight) + "; its WOI grid: offsets and sizes in steps of " +
       std::to_string(grid.columnStep) + " x " + std::to_string(grid.rowStep) + ", at least " +
       std::to_string(grid.minWidth) + " x " + std::to_string(grid.minHeight) + ".\n";
  t += "Width=" + std::to_string(width) + "\nHeight=" + std::to_string(height) + "\n";
  if (woi) {
    t += "\n[Woi]\n; Sixteen windows of " + std::to_string(cellW) + " x " + std::to_string(cellH) +
         " in four rows of four, window 0 on.\n";
    const std::int32_t lastX = Down(width - cellW, columnStep), lastY = Down(height - cellH, rowStep);
    for (std::int32_t n = 0; n < imaging::kWoiWindowCount; ++n) {
      const std::int32_t xs = std::min(n % 4 * cellW, lastX), ys = std::min(n / 4 * cellH, lastY);
      t += "Window" + std::to_string(n) + "=" + std::to_string(xs) + "," + std::to_string(ys) + "," +
           std::to_string(xs + cellW - 1) + "," + std::to_string(ys + cellH - 1) + "\n";
      t += "Enable" + std::to_string(n) + "=" + (n == 0 ? "1" : "0") + "\n";
    }
  }
  return t;
}

std::optional<int> AnswerCameraCommands(std::span<char* const> args, std::ostream& out, std::ostream& err) {
  std::vector<std::string_view> a;
  for (std::size_t i = 1; i < args.size() && args[i]; ++i) a.emplace_back(args[i]);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--list-cameras") return ListCameras(out, err);
    if (a[i] == "--list-features") {
      if (i + 2 != a.size()) {
        err << "Usage: " << kProgram << " --list-features CAMERA\n"
            << "  CAMERA: as Camera= of a settings file; \"\" for the only camera found.\n";
        return 2;
      }
      return ListFeatures(std::string(a[i + 1]), out, err);
    }
    if (a[i] != "--write-settings") continue;
    std::vector<std::string> operands;
    bool force = false;
    bool withFeatures = false;
    for (std::size_t j = i + 1; j < a.size(); ++j) {
      if (a[j] == "--force") {
        force = true;
      } else if (a[j] == "--with-features") {
        withFeatures = true;
      } else {
        operands.emplace_back(a[j]);
      }
    }
    if (operands.size() != 2 || operands[1].empty()) {
      err << "Usage: " << kProgram << " --write-settings CAMERA FILE [--force] [--with-features]\n"
          << "  CAMERA: as Camera= of a settings file (an id, address or MAC that --list-cameras shows);\n"
          << "  \"\" for the only camera found.\n";
      return 2;
    }
    return WriteSettings(operands[0], operands[1], force, withFeatures, out, err);
  }
  return std::nullopt;
}

}  // namespace genicam
