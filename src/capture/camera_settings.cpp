// Trigger mode and exposure time.
#include <cstdio>
#include <string>

#include "base/status.h"
#include "capture/capture_dlg.h"
#include "platform/messages.h"

void CCaptureDlg::OnTriggerModeChanged() {
  // The list is exchanged before the exposure field, so m_nTriggerMode holds the
  // new choice even when the field then fails; the device is only told after a
  // clean exchange.
  if (!ReadControls()) return;
  if (!m_bOpened) return;
  // Entries are the camera's modes in order; without the software trigger the
  // external one comes second.
  const bool listed = m_nTriggerMode >= 0 && m_nTriggerMode < static_cast<int>(m_triggerModes.size());
  const int mode = listed ? m_triggerModes[m_nTriggerMode] : m_nTriggerMode;
  try {
    m_device->SetTriggerMode(mode);
    m_nCameraTriggerMode = mode;
    RefreshFeatures();
  } catch (const platform::ComponentError&) {
    const std::int32_t code = m_device->GetErrorCode();
    char text[128];
    std::snprintf(text, sizeof text, "トリガーモードの変更はできませんでした %d", code);
    ShowDeviceError(text);
    // The camera stays in its mode; so does the list.
    for (int position = 0; position < static_cast<int>(m_triggerModes.size()); ++position) {
      if (m_triggerModes[position] != m_nCameraTriggerMode) continue;
      m_nTriggerMode = position;
      ComboSetCurSel(kIdc_TriggerMode, position);
    }
  }
}

void CCaptureDlg::OnSliderScroll(int code, int /*position*/, platform::WindowHandle control) {
  // Every notification (each position of a drag, the release, keys) sends the
  // slider's own position: the position a message carries is not always current.
  if (m_exposureSlider.IsAttached() && control == m_exposureSlider.Handle()) {
    const int ms = m_exposureSlider.GetPos();
    SetControlText(kIdc_Exposure, std::to_string(ms));
    if (m_bOpened) {
      try {
        m_device->SetExposureTime(ms * 1000);
        m_bExposureRefused = false;
      } catch (const platform::ComponentError&) {
        // The camera keeps its exposure; the slider and the field show that
        // one again, so they never claim a time the camera does not use.
        // One message per drag: every position beyond the limit is refused.
        const std::int32_t error = m_device->GetErrorCode();
        if (!m_bExposureRefused) {
          m_bExposureRefused = true;
          ShowDeviceError("露光時間の変更はできませんでした " + std::to_string(error));
        }
        const int current = m_device->GetExposureTime() / 1000;
        m_exposureSlider.SetPos(current);
        SetControlText(kIdc_Exposure, std::to_string(current));
      }
    }
    if (code == platform::kTbEndTrack) {
      m_bExposureRefused = false;
      RefreshFeatures();  // once a drag ends, not at each of its positions
    }
  }
  Default();
}
