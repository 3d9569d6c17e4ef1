// Keeping the WOI windows: the camera's sixteen windows written into the
// settings file it was opened with, so that the next opening has them.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/creation.h"
#include "base/ini_edit.h"
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "components/class_ids.h"
#include "files/file_replace.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace {

// Joins the four edges in the order left, top, right, bottom, so a window from (0, 0) to (639,
// 479) becomes "0,0,639,479".
std::string Edges(const platform::Ref<components::IRectObj>& rect) {
  // llround takes halves away from zero, so 99.5 is written as 100 and the text has no decimal
  // point.
  const auto edge = [](double v) { return std::to_string(std::llround(v)); };
  return edge(rect->GetXs()) + "," + edge(rect->GetYs()) + "," + edge(rect->GetXe()) + "," +
         edge(rect->GetYe());
}

// The returned literals live as long as the program, so the caller may keep the pointer. kNone
// gives an empty text; the caller below asks only when there is a refusal.
const char* RefusalText(platform::ReplaceRefusal refusal) {
  switch (refusal) {
    case platform::ReplaceRefusal::kMissing:
      return "設定ファイルが見つかりません。";
    case platform::ReplaceRefusal::kNotRegular:
      return "設定ファイルが通常のファイルではありません。";
    case platform::ReplaceRefusal::kFileReadOnly:
      return "設定ファイルは読み取り専用です。";
    case platform::ReplaceRefusal::kFolderReadOnly:
      return "設定ファイルのフォルダに書き込めません。";
    case platform::ReplaceRefusal::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string CCaptureDlg::WriteSettingsValues(const std::string& section,
                                             const std::vector<platform::ini::KeyValue>& values) {
  const std::string& path = m_strVideoFile;
  if (!m_bOpened || path.empty()) return "カメラが開かれていません。";
  const std::optional<std::string> now = platform::ReadFileBytes(path, kMaxSettingsFileBytes);
  if (!now) return "設定ファイルを読み込めません。\n" + path;
  if (!m_videoFileBytes || *now != *m_videoFileBytes)
    return "設定ファイルは開いた後に変更されています。開き直してください。\n" + path;
  if (const platform::ReplaceRefusal refusal = platform::CheckReplaceable(path);
      refusal != platform::ReplaceRefusal::kNone) {
    return RefusalText(refusal) + std::string("\n") + path;
  }
  std::string bytes = platform::ini::WithValues(*now, section, values);
  if (const int error = platform::ReplaceFileContents(path, bytes); error != 0)
    return platform::SystemErrorText(error) + "\n" + path;
  // What the camera would read now: a second write compares with this.
  m_videoFileBytes = std::move(bytes);
  return {};
}

void CCaptureDlg::WriteWoiToSettingsFile() {
  constexpr const char* kNotWritten = "WOIウィンドウを設定ファイルに書き込めませんでした。";
  if (!m_bOpened) {
    ShowErrorBox(kNotWritten, "カメラが開かれていません。");
    return;
  }
  if (m_bEditing) {
    ShowErrorBox(kNotWritten, "WOI編集中です。編集を終えてから書き込んでください。");
    return;
  }
  if (!m_bWoiUsable) {
    ShowErrorBox(kNotWritten, "この設定ファイルではWOIを使用しません。");
    return;
  }
  std::vector<platform::ini::KeyValue> values;
  try {
    auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
    for (int n = 0; n < kWoiWindowCount; ++n) {
      m_device->GetWoiWindow(n, rect.get());
      const bool on = m_device->GetWoiWindowEnable(n) == 1;
      values.push_back({"Window" + std::to_string(n), Edges(rect)});
      values.push_back({"Enable" + std::to_string(n), on ? "1" : "0"});
    }
  } catch (const platform::ComponentError&) {
    ShowDeviceError(kNotWritten);
    return;
  }

  if (const std::string why = WriteSettingsValues("Woi", values); !why.empty()) {
    ShowErrorBox(kNotWritten, why);
    return;
  }
  platform::CurrentUi().MessageBox(this, "WOIウィンドウを設定ファイルに書き込みました。\n" + m_strVideoFile,
                                   platform::ApplicationName(),
                                   platform::kMbOk | platform::kMbIconInformation);
}
