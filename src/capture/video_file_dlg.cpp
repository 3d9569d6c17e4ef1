#include "capture/video_file_dlg.h"

#include "platform/data_exchange.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <filesystem>
#include <optional>
#include <system_error>

#ifndef ZC9_SOURCE_SAMPLES
#define ZC9_SOURCE_SAMPLES ""
#endif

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
      platform::OnClicked<&CVideoFileDlg::OnBrowse>(kIdc_Browse),
  };
  return routes;
}

std::string CVideoFileDlg::ShippedVideoFileFolder() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  const std::string program = platform::ModuleFileName();
  if (!program.empty()) {
    const fs::path bin = fs::path(platform::FolderOf(program));
    candidates.push_back(bin.parent_path() / "share" / "VideoZC9WOI" / "Video_IniFiles");
    candidates.push_back(bin / "Video_IniFiles");
  }
  if (*ZC9_SOURCE_SAMPLES) candidates.emplace_back(ZC9_SOURCE_SAMPLES);
  for (const fs::path& folder : candidates) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return fs::weakly_canonical(folder, ec).string();
  }
  return {};
}

void CVideoFileDlg::OnBrowse() {
  // The settings folder of the original systems rarely exists here; the file
  // dialog then opens the shipped samples, so a new user finds them at once.
  // A fallback chosen elsewhere (the application, a test) is left alone.
  if (platform::FallbackFolder().empty()) platform::SetFallbackFolder(ShippedVideoFileFolder());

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
