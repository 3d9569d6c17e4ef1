// Single grabs, free run on the window timer, and the capture time.
#include <cstdio>
#include <string>

#include "base/frame_counts.h"
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture/woi_format.h"
#include "platform/busy_wait.h"
#include "platform/ui.h"

namespace {

std::string FormatCode(const char* format, int code) {
  char text[128];
  std::snprintf(text, sizeof text, format, code);
  return text;
}

std::string FormatTime(double milliseconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2fms", milliseconds);
  return text;
}

}  // namespace

void CCaptureDlg::GrabInto(components::IImageBuffer* buffer, bool newest) {
  platform::RunBusy(*this, [&] {
    if (newest)
      m_device->GrabNewest(buffer);
    else
      m_device->Grab(buffer);
  });
  platform::CountFrame(platform::FrameCount::kGrab);
}

components::IImageBuffer* CCaptureDlg::ModeBuffer() const {
  return m_nWoiMode == components::kWoiModeNormal || m_bEditing ? m_bufNormal.get() : m_bufChunk.get();
}

void CCaptureDlg::ShowBuffer(components::IImageBuffer* buffer) {
  const bool woiShown = buffer != m_bufChunk.get();
  if (woiShown != m_bWoiShown) {
    m_view->SetLayerVisible(woi::kWoiLayer, woiShown ? 1 : 0);
    m_bWoiShown = woiShown;
  }
  m_view->ShowImage(buffer);
}

void CCaptureDlg::ShowErrorBox(std::string_view text, std::string_view reason) {
  std::string message(text);
  if (!reason.empty()) message.append("\n").append(reason);
  platform::CurrentUi().MessageBox(this, message, "エラー", platform::kMbOk | platform::kMbIconWarning);
}

void CCaptureDlg::ShowDeviceError(std::string_view text) { ShowErrorBox(text, ReasonOf(m_device)); }

void CCaptureDlg::ShowCaptureError(const char* format) {
  // 0 first, then the device's number: the two steps the dialog has always
  // taken; the second alone would do.
  std::int32_t code = 0;
  code = m_device->GetErrorCode();
  ShowDeviceError(FormatCode(format, code));
}

void CCaptureDlg::ShowGrabError() {
  // Code 0 means the device has nothing to tell: the refreshed view and the
  // time say enough.
  std::int32_t code = 0;  // then the device's number, as in ShowCaptureError
  code = m_device->GetErrorCode();
  if (code != 0) ShowDeviceError(FormatCode("取込エラー発生 ( %d,)", code));
}

void CCaptureDlg::StopFreeRun() {
  // In edit mode "Grab" stays disabled; leaving it gives the button back.
  if (!m_bEditing) EnableControl(kIdc_Grab, true);
  SetControlText(kIdc_Freerun, "Freerun");
  KillTimer(kFreeRunTimer);
  m_bFreeRun = 0;
  // "Stop" ends a recording too: it records free run's frames.
  FinishRecording("停止しました。");
  TellViewFreeRun(false);
  ShowCameraRate(false);
}

void CCaptureDlg::OnGrab() {
  ReadControls();  // brings in the WOI mode; a validation message does not stop the grab

  m_stopWatch->Start();
  bool failed = false;
  try {
    GrabInto(ModeBuffer());
  } catch (const platform::ComponentError&) {
    failed = true;
  }
  // The time is the capture's, read before a message can wait for the user.
  const double elapsed = m_stopWatch->GetElapsed();
  if (failed) ShowGrabError();
  ShowBuffer(ModeBuffer());
  SetControlText(kIdc_Time, FormatTime(elapsed));
}

void CCaptureDlg::OnFreerun() {
  if (m_bFreeRun == 1) {
    StopFreeRun();
    return;
  }
  SetTimer(kFreeRunTimer, kFreeRunPeriodMs);
  EnableControl(kIdc_Grab, false);
  SetControlText(kIdc_Freerun, "Stop");
  m_bFreeRun = 1;
  TellViewFreeRun(true);
}

void CCaptureDlg::OnTimerTick(std::uintptr_t id) {
  if (id == kRecordTimer) {
    PollRecording();
    Default();
    return;
  }
  // The exposure field can hold a value the data exchange rejects (the device
  // reported one outside 1 to 250 ms). The platform holds back the ticks that
  // come while its message waits for the user.
  const bool valid = ReadControls();

  // Once the user has closed the message, free run stops rather than asking
  // again every 50 ms; moving the slider makes the field valid, and Freerun
  // starts it again.
  if (!valid && id == kFreeRunTimer && m_bFreeRun == 1) {
    StopFreeRun();
    Default();
    return;
  }

  if (id == kFreeRunTimer && m_bOpened) {
    try {
      m_stopWatch->Start();
      GrabInto(ModeBuffer(), true);
      const double elapsed = m_stopWatch->GetElapsed();
      platform::CountFrame(platform::FrameCount::kTick);
      ShowBuffer(ModeBuffer());
      SetControlText(kIdc_Time, FormatTime(elapsed));
      ShowCameraRate(true);
      if (m_bRecording) {
        m_recording->Take(ModeBuffer());
        if (!m_recording->Taking()) FinishRecording({});  // at its limit
      }
    } catch (const platform::ComponentError&) {
      // Stopped first, so that no tick starts while the message is open.
      StopFreeRun();
      ShowCaptureError("取込エラー発生( %d )");
      return;
    }
  }
  Default();
}
