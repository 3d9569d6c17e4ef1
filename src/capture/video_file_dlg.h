#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/routing.h"
#include "resources/control_ids.h"

// Dialog 137: the choice of the video settings file.
class CVideoFileDlg : public platform::Dialog, public resources::VideoFileDialogIds {
 public:
  // Where the camera's settings files live on the systems the program comes from.
  static constexpr const char* kVideoFileFolder = "C:\\QUARN_ZEB\\Video_IniFiles";

  explicit CVideoFileDlg(platform::Dialog* parent = nullptr);

  std::string m_strVideoFile;

  void OnBrowse();

  // The settings files shipped with the program, found from the program's own
  // folder wherever it is: installed (<prefix>/share/VideoZC9WOI/Video_IniFiles
  // for <prefix>/bin), or Video_IniFiles next to the executable (a copied
  // folder; the build folder links the source tree's samples there). Empty
  // when neither exists.
  static std::string ShippedVideoFileFolder();
  // The same for a program at `program`, a full path.
  static std::string ShippedVideoFileFolder(const std::string& program);
  // The data folder of an installed program at `program` (a full path):
  // <prefix>/share/VideoZC9WOI for <prefix>/bin; empty when the program is
  // not installed that way (its build folder, a copied folder).
  static std::filesystem::path InstalledDataFolder(const std::string& program);

 protected:
  void ExchangeData(platform::DataExchange& dx) override;
  bool RouteMessage(const platform::Message& message, std::intptr_t& result) override;

 private:
  static const std::vector<platform::Route<CVideoFileDlg>>& Routes();
};
