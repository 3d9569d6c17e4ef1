// Recording a sequence of frames from free run: the dialog, the frames given
// to the recorder, its counts while it writes and the message at its end.
#include <cerrno>
#include <string>

#include "base/counted_string.h"
#include "base/creation.h"
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture/record_dlg.h"
#include "components/class_ids.h"
#include "files/file_replace.h"
#include "platform/system.h"
#include "platform/ui.h"

void CCaptureDlg::EnableRecordItems() {
  platform::SystemMenu* menu = GetSystemMenu();
  if (!menu) return;
  menu->EnableItem(kIdmRecord, !m_recording && !m_bEditing);
  menu->EnableItem(kIdmRecordStop, m_bRecording);
}

void CCaptureDlg::OnRecord() {
  if (!m_bOpened) {
    ShowErrorBox("録画を開始できません。", "カメラが開かれていません。");
    return;
  }
  if (m_recording) return;  // one at a time; the item is greyed meanwhile
  if (m_recordChoice.folder.empty()) {
    m_recordChoice.folder = SaveStartFolder(platform::ModuleFileName(), platform::UserPicturesFolder());
  }
  CRecordDlg dlg(this);
  dlg.m_choice = m_recordChoice;
  dlg.m_source = RecordingSession::SourceText(m_device.get());
  // A refused start leaves the dialog's choice for another try.
  while (dlg.RunModal() == platform::kIdOk) {
    m_recordChoice = dlg.m_choice;
    if (StartRecording(m_recordChoice)) return;
  }
}

bool CCaptureDlg::StartRecording(const RecordChoice& choice) {
  auto session = std::make_unique<RecordingSession>();
  std::string why;
  if (!session->Start(m_device.get(), ModeBuffer(), choice, &why)) {
    ShowErrorBox("録画を開始できません。", why);
    return false;
  }
  m_recording = std::move(session);
  m_bRecording = true;
  SetTimer(kRecordTimer, kRecordPollMs);
  EnableRecordItems();
  ShowRecordProgress();
  m_bRecordFreeRun = m_bFreeRun == 0;
  if (m_bRecordFreeRun) OnFreerun();
  return true;
}

void CCaptureDlg::FinishRecording(std::string reason) {
  if (!m_bRecording) return;
  m_bRecording = false;
  m_recording->Finish(std::move(reason));
  EnableRecordItems();
  // Free run goes on when the user had it on; the recording's own stops.
  if (m_bRecordFreeRun && m_bFreeRun == 1) StopFreeRun();
  PollRecording();
}

void CCaptureDlg::PollRecording() {
  if (!m_recording) return;
  const bool ended = m_recording->Poll();
  if (m_bRecording && !m_recording->Taking()) {
    // A limit was reached, or the writer gave up: no more frames.
    m_bRecording = false;
    EnableRecordItems();
    if (m_bRecordFreeRun && m_bFreeRun == 1) StopFreeRun();
  }
  if (ended) {
    EndRecording();
    return;
  }
  ShowRecordProgress();
}

void CCaptureDlg::EndRecording() {
  KillTimer(kRecordTimer);
  bool failed = false;
  const std::string text = m_recording->EndText(&failed);
  m_recording.reset();
  EnableRecordItems();
  ShowRecordProgress();
  platform::CurrentUi().MessageBox(
      this, text, failed ? "エラー" : platform::ApplicationName(),
      platform::kMbOk | (failed ? platform::kMbIconWarning : platform::kMbIconInformation));
}

void CCaptureDlg::ShowRecordProgress() {
  const std::string text = m_recording ? m_recording->ProgressText() : std::string();
  // On the view's information line, kept there while the line is off; the
  // time field's tooltip says it while the line is not shown.
  const bool onLine = m_viewInfo && m_bInfoLine != 0;
  if (m_viewInfo)
    m_viewInfo->SetInfoText(components::kInfoTextRecording, platform::CountedString::FromText(text));
  SetControlToolTip(kIdc_Time, onLine ? std::string() : text);
}

void CCaptureDlg::ShowCameraRate(bool freeRun) {
  std::string text = freeRun ? RecordingSession::CameraRateText(m_device.get()) : std::string();
  if (text == m_cameraRateText) return;
  m_cameraRateText = std::move(text);
  if (m_viewInfo)
    m_viewInfo->SetInfoText(components::kInfoTextCameraRate,
                            platform::CountedString::FromText(m_cameraRateText));
}
