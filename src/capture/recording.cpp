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

namespace {

std::string Counts(const components::RecordProgress& p) {
  return "書き込み " + std::to_string(p.written) + " 枚 / 取りこぼし " + std::to_string(p.dropped) + " 枚";
}

bool WriterEnded(const components::RecordProgress& p) {
  return p.state == components::RecordState::kDone || p.state == components::RecordState::kDiskFull ||
         p.state == components::RecordState::kWriteFailed;
}

}  // namespace

void CCaptureDlg::EnableRecordItems() {
  platform::SystemMenu* menu = GetSystemMenu();
  if (!menu) return;
  menu->EnableItem(kIdmRecord, !m_recorder && !m_bEditing);
  menu->EnableItem(kIdmRecordStop, m_bRecording);
}

void CCaptureDlg::OnRecord() {
  if (!m_bOpened) {
    ShowErrorBox("録画を開始できません。", "カメラが開かれていません。");
    return;
  }
  if (m_recorder) return;  // one at a time; the item is greyed meanwhile
  if (m_recordChoice.folder.empty()) {
    m_recordChoice.folder = SaveStartFolder(platform::ModuleFileName(), platform::UserPicturesFolder());
  }
  CRecordDlg dlg(this);
  dlg.m_choice = m_recordChoice;
  // A refused start leaves the dialog's choice for another try.
  while (dlg.RunModal() == platform::kIdOk) {
    m_recordChoice = dlg.m_choice;
    if (StartRecording(m_recordChoice)) return;
  }
}

bool CCaptureDlg::StartRecording(const RecordChoice& choice) {
  m_recorder = platform::CreateComponent<components::IFrameRecorder>(components::kClsidFrameRecorder);
  m_recordWatch = platform::CreateComponent<components::IStopWatch>(components::kClsidStopWatch);
  if (!m_recorder || !m_recordWatch) {
    m_recorder = {};
    m_recordWatch = {};
    ShowErrorBox("録画を開始できません。", "録画の部品を作れません。");
    return false;
  }
  try {
    m_recorder->Start(platform::CountedString::FromText(choice.folder),
                      platform::CountedString::FromText(choice.baseName),
                      static_cast<components::RecordFormat>(choice.format));
  } catch (const platform::ComponentError&) {
    const std::string reason = ReasonOf(m_recorder);
    m_recorder = {};
    m_recordWatch = {};
    ShowErrorBox("録画を開始できません。", reason);
    return false;
  }
  m_bRecording = true;
  m_nRecordSeen = 0;
  m_nRecordTaken = 0;
  m_strRecordReason.clear();
  m_recordWatch->Start();
  SetTimer(kRecordTimer, kRecordPollMs);
  EnableRecordItems();
  ShowRecordProgress(m_recorder->GetProgress());
  m_bRecordFreeRun = m_bFreeRun == 0;
  if (m_bRecordFreeRun) OnFreerun();
  return true;
}

void CCaptureDlg::RecordFrame() {
  const RecordChoice& c = m_recordChoice;
  // By time: the frame that comes after the time is not taken.
  if (c.limit == 1 && m_recordWatch->GetElapsed() >= c.seconds * 1000.0) {
    FinishRecording("指定の時間が経過しました。");
    return;
  }
  if (m_nRecordSeen++ % c.every != 0) return;
  m_recorder->Add(ModeBuffer());
  ++m_nRecordTaken;
  if (c.limit == 0 && m_nRecordTaken >= c.frameCount) FinishRecording("指定の枚数を記録しました。");
}

void CCaptureDlg::FinishRecording(std::string reason) {
  if (!m_bRecording) return;
  m_bRecording = false;
  m_strRecordReason = std::move(reason);
  m_recorder->Finish();
  EnableRecordItems();
  // Free run goes on when the user had it on; the recording's own stops.
  if (m_bRecordFreeRun && m_bFreeRun == 1) StopFreeRun();
  PollRecording();
}

void CCaptureDlg::PollRecording() {
  if (!m_recorder) return;
  const components::RecordProgress p = m_recorder->GetProgress();
  if (m_bRecording && WriterEnded(p)) {
    // The writer gave up (a full disk, a write error): no more frames.
    m_bRecording = false;
    EnableRecordItems();
    if (m_bRecordFreeRun && m_bFreeRun == 1) StopFreeRun();
  }
  if (!m_bRecording && WriterEnded(p)) {
    EndRecording(p);
    return;
  }
  ShowRecordProgress(p);
}

void CCaptureDlg::EndRecording(const components::RecordProgress& p) {
  KillTimer(kRecordTimer);
  const std::string folder = m_recordChoice.folder;
  std::string text = "録画を終了しました。\n" + Counts(p) + "\nフォルダ: " + folder + "\n";
  bool failed = true;
  switch (p.state) {
    case components::RecordState::kDiskFull:
      text += "理由: ディスクの空き容量が足りません。";
      break;
    case components::RecordState::kWriteFailed:
      text +=
          "理由: 書き込みに失敗しました (" +
          (p.error == EINVAL
               ? std::string("画像をこの形式で保存できません。16ビットの画像はPNGかTIFFで保存してください")
               : platform::SystemErrorText(p.error)) +
          ")。";
      break;
    default:
      text += "理由: " + m_strRecordReason;
      failed = false;
      break;
  }
  m_recorder = {};
  m_recordWatch = {};
  EnableRecordItems();
  ShowRecordProgress({});
  platform::CurrentUi().MessageBox(
      this, text, failed ? "エラー" : platform::ApplicationName(),
      platform::kMbOk | (failed ? platform::kMbIconWarning : platform::kMbIconInformation));
}

void CCaptureDlg::ShowRecordProgress(const components::RecordProgress& p) {
  const std::string text = m_recorder ? "録画中  " + Counts(p) : std::string();
  // On the view's information line, kept there while the line is off; the
  // time field's tooltip says it while the line is not shown.
  const bool onLine = m_viewInfo && m_bInfoLine != 0;
  if (m_viewInfo)
    m_viewInfo->SetInfoText(components::kInfoTextRecording, platform::CountedString::FromText(text));
  SetControlToolTip(kIdc_Time, onLine ? std::string() : text);
}
