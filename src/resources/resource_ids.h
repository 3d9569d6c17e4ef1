#pragma once

namespace resources {

// Resource numbers the program's dialogs and windows refer to.
inline constexpr int kIdAboutDialog = 100;
inline constexpr int kIdsAboutBox = 101;  // the system-menu item that opens the version dialog
inline constexpr int kIdCaptureDialog = 102;
inline constexpr int kIdApplicationIcon = 128;
inline constexpr int kIdTermsDialog = 136;
inline constexpr int kIdVideoFileDialog = 137;
inline constexpr int kIdRecordDialog = 140;  // recording a sequence of frames (context menu)

}  // namespace resources
