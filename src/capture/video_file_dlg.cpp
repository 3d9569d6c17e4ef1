#include "capture/video_file_dlg.h"

#include "platform/data_exchange.h"
#include "platform/ui.h"

namespace {

// Where the camera's settings files are installed on the original systems.
// Missing here, the file dialog opens the folder of the shipped samples instead.
constexpr const char* kVideoFileFolder = "C:\\QUARN_ZEB\\Video_IniFiles";

}  // namespace

CVideoFileDlg::CVideoFileDlg(platform::Dialog* parent) : platform::Dialog(kTemplateId, parent) {}

void CVideoFileDlg::ExchangeData(platform::DataExchange& dx) {
  platform::Dialog::ExchangeData(dx);
  dx.Text(kIdc_Path, m_strVideoFile);
}

bool CVideoFileDlg::RouteMessage(const platform::Message& message, std::intptr_t& result) {
  return platform::DispatchRoute(*this, Routes(), message, result);
}

const std::vector<platform::Route<CVideoFileDlg>>& CVideoFileDlg::Routes() {
  static const std::vector<platform::Route<CVideoFileDlg>> routes = {
      platform::OnClicked(kIdc_Browse, &CVideoFileDlg::OnBrowse),
  };
  return routes;
}

void CVideoFileDlg::OnBrowse() {
  platform::FileDialogOptions options;
  options.filter = "ini file(*.ini)|*.ini||";
  options.defaultExtension = "ini";
  options.initialFolder = kVideoFileFolder;
  options.fileMustExist = true;
  options.hideReadOnly = true;
  // A browsed file counts at once, even if the dialog is then closed without OK.
  if (std::optional<std::string> path = platform::CurrentUi().OpenFileName(this, options)) {
    m_strVideoFile = *path;
  }
  // Whatever was typed gives way to the stored path, so the edit never shows
  // a path that is not the one that will be used.
  WriteControls();
}
