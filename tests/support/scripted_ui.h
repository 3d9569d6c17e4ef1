#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/ui.h"

namespace testsupport {

class CallLog;

struct ShownMessage {
  std::string text;
  std::string title;
  unsigned style = 0;     // platform::kMb* flags
  int ownerTemplate = 0;  // template id of the owning dialog, 0 when none
};

struct FileDialogCall {
  bool save = false;
  platform::FileDialogOptions options;
  int ownerTemplate = 0;
};

// A Ui that answers from queues and records everything; installs itself while
// it lives. Modal dialogs run their scripts synchronously: a script does what
// the user would while the dialog is open; if the dialog has not ended when the
// script returns, it is closed with its close box.
class ScriptedUi : public platform::Ui {
 public:
  using Script = std::function<void(platform::Dialog&)>;

  ScriptedUi();
  ~ScriptedUi() override;

  // Answers (a message box answers OK when its queue is empty; a file dialog is cancelled).
  void QueueMessageAnswer(int answer);
  void QueueOpenFile(std::optional<std::string> path);
  void QueueSaveFile(std::optional<std::string> path);

  // The next run of dialog templateId runs script (one-shot, in order queued).
  void OnModal(int templateId, Script script);
  // Every run of templateId without a queued one-shot script runs this script.
  void OnEveryModal(int templateId, Script script);

  // Also writes what waits for the user or for time into log, as component
  // "ui": "RunModal(137)" as a dialog's loop begins, "MessageBox(text)",
  // "OpenFileName()", "SaveFileName()", "Sleep(350)", "BeginBusy()" and
  // "EndBusy()" around a call that may wait long (RunBusy); so that a test sees them
  // in order with the components' calls. Null stops it.
  void LogTo(CallLog* log) { log_ = log; }

  // Called as each message box is shown, inside its (nested) loop.
  std::function<void(const ShownMessage&)> onMessage;
  // Called as each busy wait begins, before its call runs (the owner's input
  // is held then).
  std::function<void(platform::Dialog* owner)> onBusy;
  int BusyRuns() const { return busyRuns_; }

  const std::vector<ShownMessage>& Messages() const { return messages_; }
  std::vector<std::string> MessageTexts() const;
  void ClearMessages() { messages_.clear(); }
  const std::vector<FileDialogCall>& FileDialogs() const { return fileDialogs_; }
  const std::vector<int>& ModalRuns() const { return modalRuns_; }
  const std::vector<int>& Sleeps() const { return sleeps_; }

  // platform::Ui
  int MessageBox(platform::Dialog* owner, std::string_view text, std::string_view title,
                 unsigned style) override;
  std::optional<std::string> OpenFileName(platform::Dialog* owner,
                                          const platform::FileDialogOptions& options) override;
  std::optional<std::string> SaveFileName(platform::Dialog* owner,
                                          const platform::FileDialogOptions& options) override;
  void RunModalLoop(platform::Dialog& dialog) override;
  void Sleep(int milliseconds) override;
  // No desktop program is started from a test: answers `desktopOpens`, and
  // logs "OpenWithDesktop(path)".
  bool OpenWithDesktop(const std::string& path) override;
  bool desktopOpens = false;
  void RunBusy(platform::Dialog* owner, const std::function<void()>& work) override;

 private:
  void Log(std::string entry);

  platform::Ui* previous_ = nullptr;
  CallLog* log_ = nullptr;
  std::deque<int> messageAnswers_;
  std::deque<std::optional<std::string>> openAnswers_;
  std::deque<std::optional<std::string>> saveAnswers_;
  std::map<int, std::deque<Script>> oneShot_;
  std::map<int, Script> every_;
  std::vector<ShownMessage> messages_;
  std::vector<FileDialogCall> fileDialogs_;
  std::vector<int> modalRuns_;
  std::vector<int> sleeps_;
  int busyRuns_ = 0;
};

}  // namespace testsupport
