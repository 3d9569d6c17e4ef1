// Saving the current mode's image as a bitmap file.
#include <cstdio>
#include <optional>
#include <string>

#include "base/counted_string.h"
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture/image_types.h"
#include "capture/video_file_dlg.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace {

constexpr const char* kKeySaveFolder = "save/folder";

// The image file writer writes the type the name's extension says.
constexpr const char* kWrittenExtensions[] = {"bmp", "png", "tif", "tiff"};

// The extension of the path's file name (after its last dot), in small
// letters; empty when the name has none.
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

bool WrittenExtension(const std::string& ext) {
  for (const char* written : kWrittenExtensions) {
    if (ext == written) return true;
  }
  return false;
}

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
  options.filter = kImageFileFilter;
  options.defaultExtension = "bmp";
  // The program's own folder, as on the systems it was first written for,
  // unless it is installed: images do not belong in the system's bin folder.
  // The folder of the user's last save comes first.
  options.initialFolder =
      SaveFolder(platform::CurrentSettings().Read(kKeySaveFolder),
                 SaveStartFolder(platform::ModuleFileName(), platform::UserPicturesFolder()));
  options.hideReadOnly = true;
  options.promptOverwrite = false;
  std::optional<std::string> path;
  for (;;) {
    path = platform::CurrentUi().SaveFileName(this, options);
    if (!path) return;
    // Another extension would get bytes of another type under its name.
    const std::string ext = ExtensionOf(*path);
    if (WrittenExtension(ext)) break;
    ShowErrorBox("この名前では保存できません。", "拡張子が「" + ext +
                                                     "」の画像は書けません。.bmp、.png、.tif、.tiff "
                                                     "のどれかにしてください。(" +
                                                     *path + ")");
    // The dialog comes back with the name as typed, to be mended.
    options.initialFolder = platform::FolderOf(*path);
    options.initialName = path->substr(path->find_last_of('/') + 1);
  }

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
