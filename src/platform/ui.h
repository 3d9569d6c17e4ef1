#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Dialog;

// Message box styles (combine one button set with one icon).
inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbOkCancel = 0x01;
inline constexpr unsigned kMbYesNo = 0x04;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;  // also the exclamation icon
inline constexpr unsigned kMbIconExclamation = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbIconMask = 0xF0;
inline constexpr unsigned kMbButtonMask = 0x0F;

// Message box answers.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

struct FileDialogOptions {
  std::string filter;            // "description|pattern||", e.g. "ini file(*.ini)|*.ini||"
  std::string defaultExtension;  // added to a name typed without one ("ini")
  std::string initialFolder;     // may not exist; see SetFallbackFolder
  std::string initialName;
  bool fileMustExist = false;
  bool hideReadOnly = true;
  bool promptOverwrite = false;
};

// Everything that waits for the user, or for time, goes through this one
// interface: production asks Qt, tests install a scripted one.
class Ui {
 public:
  virtual ~Ui() = default;
  // Shows a message box owned by `owner` (may be null); returns the answer.
  virtual int MessageBox(Dialog* owner, std::string_view text, std::string_view title, unsigned style) = 0;
  // The file-open and file-save dialogs; the full path chosen, or nothing when cancelled.
  virtual std::optional<std::string> OpenFileName(Dialog* owner, const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> SaveFileName(Dialog* owner, const FileDialogOptions& options) = 0;
  // Runs the modal loop of a dialog that has been created, initialised and
  // shown; returns once the dialog has ended (Dialog::EndDialog).
  virtual void RunModalLoop(Dialog& dialog) = 0;
  // Blocks the user-interface thread.
  virtual void Sleep(int milliseconds) = 0;
  // Opens a document with the desktop's program for it; false when no such
  // program (no launcher) takes it.
  virtual bool OpenWithDesktop(const std::string& path) = 0;
  // Runs work, a call that may wait long, and returns when it has returned
  // (its exception is raised here). Meanwhile the windows keep repainting and
  // show the busy cursor, and no user input reaches them; owner (may be null)
  // is the dialog waiting. The Qt one runs work on another thread, so work
  // must not touch the user interface. This one runs it in place.
  virtual void RunBusy(Dialog* owner, const std::function<void()>& work);
};

// The Ui in force; the Qt one unless a test installed another.
Ui& CurrentUi();
// Installs ui (not owned) and returns the one before; null restores the Qt one.
Ui* SetUi(Ui* ui);

// The Qt implementation (also usable as a base for partial scripting).
Ui& QtUi();

// The folder a file dialog opens when its initial folder does not exist.
void SetFallbackFolder(std::string folder);
const std::string& FallbackFolder();

// Converts "desc|pattern||" into Qt's name filters ("desc (pattern)").
std::string QtNameFilters(std::string_view filter);

}  // namespace platform
