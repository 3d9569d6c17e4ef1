// The camera's own features: the window that shows them, reached from the
// context menu, and the features changed there written into the settings
// file's [GenICamFeatures] section.
#include <optional>
#include <string>
#include <vector>

#include "base/creation.h"
#include "base/ini_edit.h"
#include "capture/capture_dlg.h"
#include "components/camera_features.h"
#include "components/class_ids.h"
#include "components/feature_text.h"

namespace {

// Whether the open camera has features of its own (the simulated ZC9 has none).
bool HasFeatures(platform::IComponent* device) {
  void* features = nullptr;
  if (!device || platform::Failed(device->QueryInterface(components::ICameraFeatures::kIid, &features)) ||
      !features) {
    return false;
  }
  static_cast<components::ICameraFeatures*>(features)->Release();
  return true;
}

}  // namespace

void CCaptureDlg::UpdateFeaturesItem() {
  if (platform::SystemMenu* menu = GetSystemMenu())
    menu->EnableItem(kIdmFeatures, m_bOpened && HasFeatures(m_device.get()));
}

void CCaptureDlg::ShowFeatures() {
  if (!m_bOpened || !HasFeatures(m_device.get())) return;
  if (!m_featureWindow) {
    m_featureWindow = platform::CreateComponent<components::IFeatureWindow>(components::kClsidFeatureWindow);
  }
  if (!m_featureWindow || platform::Failed(m_featureWindow->raw_Show(m_device.get(), this)))
    ShowErrorBox("カメラの機能を表示できません。");
}

void CCaptureDlg::CloseFeatures() {
  if (m_featureWindow) m_featureWindow->raw_Hide();
  if (platform::SystemMenu* menu = GetSystemMenu()) menu->EnableItem(kIdmFeatures, false);
}

void CCaptureDlg::RefreshFeatures() {
  if (m_featureWindow) m_featureWindow->raw_Refresh();
}

std::string CCaptureDlg::KeepFeatures(const std::vector<Value>& values) {
  std::vector<platform::ini::KeyValue> keys;
  keys.reserve(values.size());
  for (const Value& v : values) {
    const std::optional<std::string> line = components::FeatureValueForFile(v.value);
    if (!line) return v.name + " の値には改行などの制御文字があり、設定ファイルの 1 行に書けません。";
    keys.push_back({v.name, *line});
  }
  return WriteSettingsValues("GenICamFeatures", keys);
}
