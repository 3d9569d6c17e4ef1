#include "capture/video_file_dlg.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/data_exchange.h"
#include "platform/system.h"
#include "platform/ui.h"

// The data folder seen from the program's folder, as the build set it up.
#ifndef ZC9_DATA_FROM_BIN
#define ZC9_DATA_FROM_BIN "../share/VideoZC9WOI"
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
  static const std::vector<platform::Route<CVideoFileDlg>> kRoutes = {
      platform::OnClicked<&CVideoFileDlg::OnBrowse>(kIdc_Browse),
  };
  return kRoutes;
}

std::string CVideoFileDlg::ShippedVideoFileFolder() {
  return ShippedVideoFileFolder(platform::ModuleFileName());
}

std::filesystem::path CVideoFileDlg::InstalledDataFolder(const std::string& program) {
  namespace fs = std::filesystem;
  if (program.empty()) return {};
  const fs::path data = fs::path(platform::FolderOf(program)) / ZC9_DATA_FROM_BIN;
  std::error_code ec;
  return fs::is_directory(data, ec) ? data : fs::path();
}

std::string CVideoFileDlg::ShippedVideoFileFolder(const std::string& program) {
  namespace fs = std::filesystem;
  if (program.empty()) return {};
  const fs::path bin = fs::path(platform::FolderOf(program));
  const fs::path candidates[] = {
      bin / ZC9_DATA_FROM_BIN / "Video_IniFiles",
      bin / "Video_IniFiles",
  };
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
