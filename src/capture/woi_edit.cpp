// WOI edit mode: the rectangles are dragged in the view, their labels and list
// rows follow, each finished drag is snapped to the grid, and leaving edit mode
// writes the edited windows to the camera.
#include <cstdio>
#include <string>

#include "base/creation.h"
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture/woi_busy.h"
#include "capture/woi_format.h"
#include "components/class_ids.h"

void CCaptureDlg::EnableCaptureControls(bool on) {
  for (int id : {kIdc_Grab, kIdc_Freerun, kIdc_TriggerMode, kIdc_ExposureSlider, kIdc_Exposure,
                 kIdc_WoiNormal, kIdc_WoiChunk, kIdc_Reselect, kIdc_SaveImage}) {
    EnableControl(id, on);
  }
  EnableControl(kIdc_WoiList, !on);
  // The windows being edited are not the camera's yet.
  if (platform::SystemMenu* menu = GetSystemMenu()) {
    menu->EnableItem(kIdmWriteWoi, on);
    menu->EnableItem(kIdmRecord, on && !m_recording);
  }
}

void CCaptureDlg::WriteWoiWindow(int n, const platform::Ref<components::IRectObj>& rect) {
  std::int32_t code = 0;
  {
    woi::BusyScope busy(*this);
    try {
      m_device->SetWoiWindow(n, rect.get(), components::kWoiWindowWriteAll);
      return;
    } catch (const platform::ComponentError&) {
      code = m_device->GetErrorCode();
    }
    char text[96];
    std::snprintf(text, sizeof text, "SetWoiWindow Error : %d  WndNo = %d", static_cast<int>(code), n);
    ShowDeviceError(text);
    // The camera keeps the window it had; the view, the label and the row
    // show that one again, so that the next exit has nothing to refuse. A
    // camera that cannot even tell it (a lost one) leaves the user's
    // rectangle in place: the message has said the window was not written,
    // and the other windows and the chunk buffer still get their turn.
    try {
      ShowCameraWoiWindow(n, rect);
    } catch (const platform::ComponentError&) {
    }
  }
}

void CCaptureDlg::ShowCameraWoiWindow(int n, const platform::Ref<components::IRectObj>& rect) {
  auto point = platform::CreateValueObject<components::IPointObj>(components::kClsidPointObj);
  m_device->GetWoiWindow(n, rect.get());
  m_view->SetGraphicRect(m_graphicIds[n], rect.get());
  ShowWoiWindow(n, rect, point);
}

void CCaptureDlg::OnWoiEdit() {
  // A failed read keeps the previous state, and the steps of that state run
  // again; the closing write puts the check box back.
  ReadControls();

  if (m_bWoiEdit != 0) {
    EnableCaptureControls(false);
    m_bEditing = true;
    // The windows are placed on the whole sensor's image, so the camera reads
    // that out while they are edited (free run goes on showing it); leaving
    // edit mode switches CHUNK read-out on again.
    if (m_nCameraWoiMode != components::kWoiModeNormal) {
      woi::BusyScope busy(*this);
      m_device->SetWoiMode(components::kWoiModeNormal, components::kWoiModeReserved);
      m_nCameraWoiMode = components::kWoiModeNormal;
    }
    // They are placed on the last whole-sensor image, which the normal buffer
    // keeps through CHUNK read-out (setting it up again would blank it). When
    // it holds none (set up again since), one is taken.
    std::int32_t holds = 0;
    platform::Check(m_bufNormal->raw_HoldsImage(&holds));
    if (holds == 0) {
      m_device->SetupBuffer(m_bufNormal.get());
      try {
        GrabInto(m_bufNormal.get());
      } catch (const platform::ComponentError&) {
        ShowGrabError();
      }
    }
    ShowBuffer(m_bufNormal.get());
    m_view->SetEditMode(1);
    m_view->SetLayerEditable(woi::kWoiLayer, 1);
  } else {
    try {
      m_view->SetEditMode(0);
      m_view->SetLayerEditable(woi::kWoiLayer, 0);
      auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
      // Marks stay: an edited window is written again at every exit.
      for (int n = 0; n < kWoiWindowCount; ++n) {
        if (m_edited[n] != 1) continue;
        m_view->GetGraphicRect(m_graphicIds[n], rect.get());
        WriteWoiWindow(n, rect);
      }
      // The windows may have changed the chunk image's size.
      if (m_nWoiMode != components::kWoiModeNormal) {
        ApplyWoiMode(components::kWoiModeChunk);
      } else {
        m_device->SetupBuffer(m_bufChunk.get());
      }
    } catch (...) {
      // The error is reported where the click was dispatched. Without the
      // capture controls (the re-select button among them) the dialog could
      // only be closed, for instance when the device was not open.
      m_bEditing = false;
      EnableCaptureControls(true);
      throw;
    }
    m_bEditing = false;
    EnableCaptureControls(true);
  }
  WriteControls();
}

void CCaptureDlg::OnGraphicChanging(std::int32_t, std::int32_t, std::int32_t, std::int32_t id, std::int32_t) {
  auto point = platform::CreateValueObject<components::IPointObj>(components::kClsidPointObj);
  auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
  ReadControls();
  const int n = FindWoiNumber(id);
  // Only the sixteen rectangles have a label and a row to follow them.
  if (n < kWoiWindowCount) {
    m_view->GetGraphicRect(id, rect.get());
    ShowWoiWindow(n, rect, point);
  }
  WriteControls();
}

void CCaptureDlg::OnGraphicChanged(std::int32_t, std::int32_t what, std::int32_t, std::int32_t id,
                                   std::int32_t) {
  auto point = platform::CreateValueObject<components::IPointObj>(components::kClsidPointObj);
  auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
  ReadControls();
  const int n = FindWoiNumber(id);
  if (n < kWoiWindowCount) {
    m_view->GetGraphicRect(id, rect.get());
    SnapWoiRect(rect, what == components::kDragMovesWhole);
    m_view->SetGraphicRect(id, rect.get());
    ShowWoiWindow(n, rect, point);
    m_edited[n] = 1;
  }
  WriteControls();
}
