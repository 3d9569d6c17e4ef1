#include "capture/record_dlg.h"

#include <optional>

#include "capture/image_types.h"
#include "components/frame_recorder.h"
#include "platform/data_exchange.h"
#include "platform/system.h"
#include "platform/ui.h"

CRecordDlg::CRecordDlg(platform::Dialog* parent) : platform::Dialog(kTemplateId, parent) {}

bool CRecordDlg::InitializeDialog() {
  ComboResetContent(kIdc_Format);
  for (const char* format : kFormats) ComboAddString(kIdc_Format, format);
  SetControlText(kIdc_Source, m_source);
  const bool focus = platform::Dialog::InitializeDialog();
  ShowNameEnding(m_choice.format);
  return focus;
}

void CRecordDlg::ShowNameEnding(int format) {
  const bool video = components::IsVideoFormat(static_cast<components::RecordFormat>(format));
  SetControlText(kIdc_NameEnding, video ? "+ 拡張子 (1つの動画)" : "+ 6桁の番号 + 拡張子");
}

void CRecordDlg::OnFormatChanged() {
  int format = -1;
  platform::DataExchange dx(*this, true);
  dx.ComboIndex(kIdc_Format, format);
  ShowNameEnding(format);
}

void CRecordDlg::ExchangeData(platform::DataExchange& dx) {
  platform::Dialog::ExchangeData(dx);
  dx.Text(kIdc_Folder, m_choice.folder);
  dx.Text(kIdc_BaseName, m_choice.baseName);
  dx.ComboIndex(kIdc_Format, m_choice.format);
  dx.Radio(kIdc_ByCount, m_choice.limit);
  dx.Int(kIdc_Count, m_choice.frameCount);
  dx.Range(m_choice.frameCount, 1, kMaxFrames);
  dx.Int(kIdc_Seconds, m_choice.seconds);
  dx.Range(m_choice.seconds, 1, kMaxSeconds);
  dx.Int(kIdc_Every, m_choice.every);
  dx.Range(m_choice.every, 1, kMaxEvery);
}

bool CRecordDlg::RouteMessage(const platform::Message& message, std::intptr_t& result) {
  return platform::DispatchRoute(*this, Routes(), message, result);
}

const std::vector<platform::Route<CRecordDlg>>& CRecordDlg::Routes() {
  static const std::vector<platform::Route<CRecordDlg>> kRoutes = {
      platform::OnClicked<&CRecordDlg::OnBrowse>(kIdc_FolderBrowse),
      platform::OnSelChange<&CRecordDlg::OnFormatChanged>(kIdc_Format),
  };
  return kRoutes;
}

// The save dialog chooses the folder and the base name at once: the name of
// a first file, whose number and extension the recording adds.
void CRecordDlg::OnBrowse() {
  ReadControls();
  platform::FileDialogOptions options;
  // The image types, then the videos.
  options.filter = kImageFileFilter;
  options.filter.pop_back();
  options.filter += "MKV 動画(*.mkv)|*.mkv|MP4 動画(*.mp4)|*.mp4||";
  options.initialFolder = m_choice.folder;
  options.initialName = m_choice.baseName;
  if (std::optional<std::string> path = platform::CurrentUi().SaveFileName(this, options)) {
    m_choice.folder = platform::FolderOf(*path);
    std::string name = path->substr(path->find_last_of('/') + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
      std::string ext = name.substr(dot + 1);
      for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (ext == "bmp") m_choice.format = 0;
      if (ext == "png") m_choice.format = 1;
      if (ext == "tif" || ext == "tiff") m_choice.format = 2;
      if (ext == "mkv") m_choice.format = 3;
      if (ext == "mp4") m_choice.format = 4;
      name.resize(dot);
    }
    m_choice.baseName = name;
  }
  WriteControls();
  ShowNameEnding(m_choice.format);
}
