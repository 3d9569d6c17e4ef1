// Saving the current mode's image as a bitmap file.
#include "capture/capture_dlg.h"

#include "platform/counted_string.h"
#include "platform/status.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <cstdio>
#include <optional>
#include <string>

void CCaptureDlg::OnSaveImage() {
  platform::FileDialogOptions options;
  options.filter = "bitmap file(*.bmp)|*.bmp||";
  options.defaultExtension = "bmp";
  options.initialFolder = platform::FolderOf(platform::ModuleFileName());
  options.hideReadOnly = true;
  options.promptOverwrite = false;
  const std::optional<std::string> path = platform::CurrentUi().SaveFileName(this, options);
  if (!path) return;

  m_imageFile->SetFileName(platform::CountedString::FromText(*path));
  // The mode as last exchanged: saving runs no data exchange of its own.
  components::IImageBuffer* buffer = ModeBuffer();
  try {
    m_imageFile->Save(buffer);
  } catch (const platform::ComponentError&) {
    std::int32_t code = 0;
    code = m_imageFile->GetErrorCode();
    char text[128];
    std::snprintf(text, sizeof text, "保存に失敗しました。err_no = %d", code);
    // The number alone tells the user little; the file writer says why.
    std::string reason;
    try {
      reason = m_imageFile->GetErrorText();
    } catch (const platform::ComponentError&) {
    }
    ShowErrorBox(reason.empty() ? std::string(text) : std::string(text) + "\n" + reason);
  }
}
