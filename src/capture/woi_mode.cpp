// Normal and WOI CHUNK read-out, and switching single windows from the list's
// check boxes in edit mode.
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture/woi_busy.h"
#include "capture/woi_format.h"
#include "platform/messages.h"

void CCaptureDlg::OnWoiModeNormal() { ApplyWoiMode(components::kWoiModeNormal); }

void CCaptureDlg::OnWoiModeChunk() { ApplyWoiMode(components::kWoiModeChunk); }

// The camera switches at the click; m_nWoiMode follows the radio buttons at
// the next data exchange, and the next capture fills and shows that buffer.
void CCaptureDlg::ApplyWoiMode(int mode) {
  bool noWindow = false;
  {
    woi::BusyScope busy(*this);
    if (mode != components::kWoiModeNormal) {
      try {
        m_device->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
        m_nCameraWoiMode = components::kWoiModeChunk;
        m_device->SetupBuffer(m_bufChunk.get());
        return;
      } catch (const platform::ComponentError&) {
        // With every window off there is nothing to read out; that is the
        // user's to mend, and normal read-out goes on. Anything else is an
        // error of the camera's.
        if (AnyWoiWindowEnabled()) throw;
        noWindow = true;
      }
    }
    m_device->SetWoiMode(components::kWoiModeNormal, components::kWoiModeReserved);
    m_nCameraWoiMode = components::kWoiModeNormal;
    m_device->SetupBuffer(m_bufNormal.get());
  }
  if (noWindow) {
    PutWoiModeButtons(components::kWoiModeNormal);
    ShowErrorBox(
        "有効なWOIウィンドウがありません。WOIウィンドウ設定で、1つ以上のウィンドウを有効にしてください。");
  }
}

void CCaptureDlg::PutWoiModeButtons(int mode) {
  m_nWoiMode = mode;
  CheckButton(kIdc_WoiNormal, mode == components::kWoiModeNormal);
  CheckButton(kIdc_WoiChunk, mode != components::kWoiModeNormal);
}

bool CCaptureDlg::AnyWoiWindowEnabled() {
  for (int n = 0; n < kWoiWindowCount; ++n) {
    if (m_device->GetWoiWindowEnable(n) == 1) return true;
  }
  return false;
}

void CCaptureDlg::ApplyWoiEnable(int n, int on) {
  woi::BusyScope busy(*this);
  m_device->EnableWoiWindow(n, on, components::kWoiEnableAtOnce);
}

void CCaptureDlg::OnWoiListItemChanged(const platform::ListViewNotify* notification, std::intptr_t* result) {
  if (result) *result = 0;
  if (!notification || m_bLoadingWoi) return;

  const int row = notification->item;
  // Rows are window numbers; the list never holds more than the sixteen.
  const bool window = row >= 0 && row < kWoiWindowCount && row < static_cast<int>(m_graphicIds.size());

  const bool checkChanged =
      (notification->changed & platform::kLvifState) != 0 &&
      ((notification->oldState ^ notification->newState) & platform::kLvisStateImageMask) != 0;
  if (checkChanged) {
    ReadControls();
    if (m_bWoiEdit == 1 && window) {
      if (m_woiList.GetCheck(row)) {
        m_woiList.SetItemText(row, woi::kColumnEnable, woi::EnableText(true));
        ApplyWoiEnable(row, 1);
      } else {
        m_woiList.SetItemText(row, woi::kColumnEnable, woi::EnableText(false));
        ApplyWoiEnable(row, 0);
      }
    }
  }
  if (m_bWoiEdit == 1 && window) m_view->SelectGraphic(m_graphicIds[row], 1);
  WriteControls();
}
