// Saving the current mode's image as a bitmap file.
#include <cstdio>
#include <optional>
#include <string>

#include "capture/capture_dlg.h"
#include "capture/video_file_dlg.h"
#include "platform/counted_string.h"
#include "platform/settings_store.h"
#include "platform/status.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace {

constexpr const char* kKeySaveFolder = "save/folder";

}  // namespace

std::string CCaptureDlg::SaveStartFolder(const std::string& program, const std::string& userFolder) {
  const bool installed = !CVideoFileDlg::InstalledDataFolder(program).empty();
  if (installed && !userFolder.empty()) return userFolder;
  return platform::FolderOf(program);
}

std::string CCaptureDlg::SaveFolder(const std::optional<std::string>& remembered, const std::string& start) {
  // A folder that has gone since (a removed stick) is no place to start.
  if (remembered && !remembered->empty() && platform::FolderExists(*remembered)) return *remembered;
  return start;
}

void CCaptureDlg::OnSaveImage() {
  platform::FileDialogOptions options;
  options.filter = "bitmap file(*.bmp)|*.bmp||";
  options.defaultExtension = "bmp";
  // The program's own folder, as on the systems it was first written for,
  // unless it is installed: images do not belong in the system's bin folder.
  // The folder of the user's last save comes first.
  options.initialFolder =
      SaveFolder(platform::CurrentSettings().Read(kKeySaveFolder),
                 SaveStartFolder(platform::ModuleFileName(), platform::UserPicturesFolder()));
  options.hideReadOnly = true;
  options.promptOverwrite = false;
  const std::optional<std::string> path = platform::CurrentUi().SaveFileName(this, options);
  if (!path) return;

  m_imageFile->SetFileName(platform::CountedString::FromText(*path));
  // The mode as last exchanged: saving runs no data exchange of its own.
  components::IImageBuffer* buffer = ModeBuffer();
  try {
    m_imageFile->Save(buffer);
    platform::CurrentSettings().Write(kKeySaveFolder, platform::FolderOf(*path));
  } catch (const platform::ComponentError&) {
    // 0 first, then the writer's number: the dialog's two steps, kept.
    std::int32_t code = 0;
    code = m_imageFile->GetErrorCode();
    char text[128];
    std::snprintf(text, sizeof text, "保存に失敗しました。err_no = %d", code);
    ShowErrorBox(text, ReasonOf(m_imageFile));
  }
}
