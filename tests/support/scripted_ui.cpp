#include "support/scripted_ui.h"

#include <string>

#include "driver/dialog_driver.h"
#include "platform/application.h"
#include "support/fake_components.h"

namespace testsupport {
namespace {

// Unowned message boxes and dialogs belong to the application's main dialog.
int OwnerTemplate(platform::Dialog* owner) {
  if (owner == nullptr) {
    if (platform::Application* app = platform::Application::Current()) owner = app->MainDialog();
  }
  return owner != nullptr ? TemplateId(*owner) : 0;
}

template <typename T>
std::optional<T> PopFront(std::deque<T>& queue) {
  if (queue.empty()) return std::nullopt;
  // Moved out before the pop, which destroys the element.
  T value = std::move(queue.front());
  queue.pop_front();
  return value;
}

}  // namespace

ScriptedUi::ScriptedUi() : previous_(platform::SetUi(this)) {}

// Puts back what SetUi returned at construction, so nested instances must be destroyed in reverse
// order.
ScriptedUi::~ScriptedUi() { platform::SetUi(previous_); }

void ScriptedUi::Log(std::string entry) {
  if (log_ != nullptr) log_->Add("ui", std::move(entry));
}

void ScriptedUi::QueueMessageAnswer(int answer) { messageAnswers_.push_back(answer); }
void ScriptedUi::QueueOpenFile(std::optional<std::string> path) { openAnswers_.push_back(std::move(path)); }
void ScriptedUi::QueueSaveFile(std::optional<std::string> path) { saveAnswers_.push_back(std::move(path)); }

void ScriptedUi::OnModal(int templateId, Script script) { oneShot_[templateId].push_back(std::move(script)); }
void ScriptedUi::OnEveryModal(int templateId, Script script) { every_[templateId] = std::move(script); }

std::vector<std::string> ScriptedUi::MessageTexts() const {
  std::vector<std::string> texts;
  texts.reserve(messages_.size());
  for (const ShownMessage& m : messages_) texts.push_back(m.text);
  return texts;
}

int ScriptedUi::MessageBox(platform::Dialog* owner, std::string_view text, std::string_view title,
                           unsigned style) {
  ShownMessage shown{std::string(text), std::string(title), style, OwnerTemplate(owner)};
  // Recorded before the callback and answered after it, so onMessage finds the box in Messages()
  // and can still queue its answer. A box opened from inside the callback takes the front answer
  // first.
  messages_.push_back(shown);
  Log("MessageBox(" + shown.text + ")");
  if (onMessage) onMessage(shown);
  return PopFront(messageAnswers_).value_or(platform::kAnswerOk);
}

std::optional<std::string> ScriptedUi::OpenFileName(platform::Dialog* owner,
                                                    const platform::FileDialogOptions& options) {
  fileDialogs_.push_back({false, options, OwnerTemplate(owner)});
  Log("OpenFileName()");
  // PopFront wraps the queued optional in another one; value_or flattens them, so an empty queue
  // and a queued nullopt both mean cancelled.
  return PopFront(openAnswers_).value_or(std::nullopt);
}

std::optional<std::string> ScriptedUi::SaveFileName(platform::Dialog* owner,
                                                    const platform::FileDialogOptions& options) {
  fileDialogs_.push_back({true, options, OwnerTemplate(owner)});
  Log("SaveFileName()");
  return PopFront(saveAnswers_).value_or(std::nullopt);
}

bool ScriptedUi::OpenWithDesktop(const std::string& path) {
  Log("OpenWithDesktop(" + path + ")");
  return desktopOpens;
}

void ScriptedUi::RunModalLoop(platform::Dialog& dialog) {
  const int id = TemplateId(dialog);
  modalRuns_.push_back(id);
  Log("RunModal(" + std::to_string(id) + ")");

  // Taken out before it runs: a script may open the same dialog again.
  Script script;
  // A used-up queue stays in the map, hence the check for empty, which lets the repeating script
  // take over.
  if (auto queued = oneShot_.find(id); queued != oneShot_.end() && !queued->second.empty()) {
    script = std::move(queued->second.front());
    queued->second.pop_front();
  } else if (auto every = every_.find(id); every != every_.end()) {
    // Copied, not moved, as later runs need it too.
    script = every->second;
  }

  if (script && !dialog.IsEnded()) {
    try {
      script(dialog);
    } catch (...) {
      // The dialog is ended before the exception goes on, so a failing script doesn't leave it
      // open.
      if (!dialog.IsEnded()) dialog.EndDialog(platform::kAnswerCancel);
      throw;
    }
  }
  // A user who is done with a dialog closes it with its close box; a dialog
  // that refuses to close is ended all the same, or the test would hang.
  if (!dialog.IsEnded() && dialog.HasWindow()) platform::DialogDriver(dialog).Close();
  if (!dialog.IsEnded()) dialog.EndDialog(platform::kAnswerCancel);
}

void ScriptedUi::Sleep(int milliseconds) {
  sleeps_.push_back(milliseconds);
  Log("Sleep(" + std::to_string(milliseconds) + ")");
}

void ScriptedUi::RunBusy(platform::Dialog* owner, const std::function<void()>& work) {
  ++busyRuns_;
  Log("BeginBusy()");
  // What the user does while the call waits, with the wait in force.
  if (onBusy) onBusy(owner);
  work();
  Log("EndBusy()");
}

}  // namespace testsupport
