#include "capture/record_dlg.h"

#include <optional>

#include "capture/image_types.h"
#include "platform/data_exchange.h"
#include "platform/system.h"
#include "platform/ui.h"

CRecordDlg::CRecordDlg(platform::Dialog* parent) : platform::Dialog(kTemplateId, parent) {}

bool CRecordDlg::InitializeDialog() {
  ComboResetContent(kIdc_Format);
  for (const char* format : kFormats) ComboAddString(kIdc_Format, format);
  SetControlText(kIdc_Source, m_source);
  return platform::Dialog::InitializeDialog();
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
  };
  return kRoutes;
}

// The save dialog chooses the folder and the base name at once: the name of
// a first file, whose number and extension the recording adds.
void CRecordDlg::OnBrowse() {
  ReadControls();
  platform::FileDialogOptions options;
  options.filter = kImageFileFilter;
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
      name.resize(dot);
    }
    m_choice.baseName = name;
  }
  WriteControls();
}
