// Choosing the video settings file and opening the camera with it.
#include <string>

#include "base/counted_string.h"
#include "base/profile_read.h"
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture/video_file_dlg.h"
#include "components/device_triggers.h"
#include "files/file_replace.h"
#include "platform/busy_wait.h"
#include "platform/system.h"

namespace {

constexpr int kSettleMs = 350;  // the camera needs a moment after Open before it delivers

// WOI windows may be used unless the settings file says FALSE, in any letter
// case. A missing file, section or key counts as FALSE.
bool WoiUsable(const std::string& videoFile) {
  std::string value = platform::ReadProfileString("CameraInfo", "WoiUsable", "FALSE", videoFile);
  for (char& c : value) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return value != "FALSE";
}

}  // namespace

void CCaptureDlg::OpenVideoDevice() {
  CVideoFileDlg fileDlg;

  if (m_bOpened) {
    CloseFeatures();
    m_device->Close();
    m_bOpened = false;
    TellViewSettingsFile({});
  }
  m_strVideoFile.clear();
  m_videoFileBytes.reset();
  m_bWoiUsable = false;

  // The read-out the user has chosen, before the opening changes anything.
  const bool chunkChosen = IsButtonChecked(kIdc_WoiChunk);
  components::IImageBuffer* shown = m_bufNormal.get();

  fileDlg.RunModal();  // what counts is the path it leaves, not how it ended
  const std::string path = platform::ExpandHomeFolder(fileDlg.m_strVideoFile);

  // The time shown was a capture of the camera that is gone.
  SetControlText(kIdc_Time, "");

  if (path.empty()) {
    DisableCameraControls();
  } else {
    // A failed opening ends here, after its message, with nothing to capture.
    if (!OpenWithFile(path)) {
      DisableCameraControls();
      return;
    }
    EnableControl(kIdc_Grab, true);
    EnableControl(kIdc_Freerun, true);
    m_bOpened = true;
    m_strVideoFile = path;
    TellViewSettingsFile(path);
    // A freshly opened camera reads out the whole sensor: the first image
    // went into the normal buffer.
    m_nCameraWoiMode = components::kWoiModeNormal;
    FillTriggerList();
    ShowDeviceExposure();
    m_bWoiUsable = WoiUsable(path);
    shown = SetUpWoiAfterOpening(m_bWoiUsable, chunkChosen);
  }

  UpdateFeaturesItem();
  EnableControl(kIdc_WoiList, false);
  m_nTriggerMode = 0;
  ShowBuffer(shown);
  WriteControls();
}

bool CCaptureDlg::OpenWithFile(const std::string& path) {
  // Taken before the camera reads the file: writing the windows back is
  // refused when the file is no longer what the camera read.
  m_videoFileBytes = platform::ReadFileBytes(path, kMaxSettingsFileBytes);
  m_device->SetVideoFile(platform::CountedString::FromText(path));
  try {
    platform::RunBusy(*this, [&] { m_device->Open(); });
  } catch (const platform::ComponentError&) {
    // The number is asked for and not shown (the message gives the reason):
    // the device is asked in the order it has always been asked.
    m_device->GetErrorCode();
    // The reason often is a line of the file: the message names the file.
    std::string reason = ReasonOf(m_device);
    if (!reason.empty()) reason += "\n";
    ShowErrorBox("ビデオデバイスのオープンに失敗しました｡", reason + "ファイル: " + path);
    return false;
  }

  platform::Sleep(kSettleMs);
  // The trigger list will show "ノーマル", and the first image must not wait
  // for a pulse the file's own mode would wait for: the camera is told first.
  PutNormalTrigger();
  m_device->SetupBuffer(m_bufNormal.get());

  // The first image proves the device; until then it does not count as opened.
  try {
    GrabInto(m_bufNormal.get());
  } catch (const platform::ComponentError&) {
    m_device->GetErrorCode();  // asked and not shown, as after the opening
    ShowDeviceError("ビデオの取込に失敗しました｡");
    return false;
  }
  return true;
}

void CCaptureDlg::FillTriggerList() {
  static const char* const kEntries[] = {"ノーマル", "内部トリガ(SW)", "外部トリガ(Ext)"};
  const std::int32_t sources = m_device->GetTriggerSourceCount();
  m_triggerModes.clear();
  for (std::int32_t mode : components::TriggerModesOf(m_device.get(), sources))
    m_triggerModes.push_back(mode);
  ComboResetContent(kIdc_TriggerMode);
  for (int mode : m_triggerModes) ComboAddString(kIdc_TriggerMode, kEntries[mode]);
  EnableControl(kIdc_TriggerMode, true);
}

// The list shows "ノーマル" after an opening; the camera may have opened in
// another mode from its file, so it is told.
void CCaptureDlg::PutNormalTrigger() {
  m_nCameraTriggerMode = 0;
  try {
    m_device->SetTriggerMode(0);
  } catch (const platform::ComponentError&) {
    const std::int32_t code = m_device->GetErrorCode();
    ShowDeviceError("トリガーモードの変更はできませんでした " + std::to_string(code));
  }
}

// The slider keeps to its range; the field shows the device's own value, so
// an exposure the dialog cannot set is visible as such.
void CCaptureDlg::ShowDeviceExposure() {
  const int exposureMs = m_device->GetExposureTime() / 1000;
  m_exposureSlider.SetPos(exposureMs);
  m_nExposureMs = exposureMs;
  EnableControl(kIdc_ExposureSlider, true);
  EnableControl(kIdc_Exposure, true);
}

components::IImageBuffer* CCaptureDlg::SetUpWoiAfterOpening(bool woi, bool chunkChosen) {
  if (woi) {
    LoadWoiList();
  } else {
    ClearWoiList();
  }
  EnableControl(kIdc_WoiNormal, woi);
  EnableControl(kIdc_WoiChunk, woi);
  EnableControl(kIdc_WoiEdit, woi);

  // The user's choice of CHUNK read-out stays when the new file allows it:
  // the camera is switched again and gets a CHUNK image, so that what is
  // shown and saved is the image of the mode the radio buttons show.
  if (woi && chunkChosen) {
    ApplyWoiMode(components::kWoiModeChunk);
  }
  m_nWoiMode = m_nCameraWoiMode;
  if (m_nWoiMode == components::kWoiModeNormal) return m_bufNormal.get();
  try {
    GrabInto(m_bufChunk.get());
  } catch (const platform::ComponentError&) {
    ShowGrabError();
  }
  return m_bufChunk.get();
}

void CCaptureDlg::OnReselectVideoFile() {
  // No tick may capture while the device is closed and opened again.
  if (m_bFreeRun == 1) StopFreeRun();
  OpenVideoDevice();
}
