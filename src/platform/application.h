#pragma once

#include <string>

namespace platform {

class Dialog;

// Standard command ids that reach the application's command map.
inline constexpr int kIdHelp = 57670;

// The one application object. A program defines a global object of a class
// derived from this; RunApplication calls its StartApplication.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* Current();

  // The program's start-up; returning false ends the program without a message loop.
  virtual bool StartApplication() = 0;
  // The command map: returns true when the command was handled.
  virtual bool RouteCommand(int id);

  // Lets dialogs host controls (the image view).
  void EnableControlContainer();
  bool ControlContainerEnabled() const { return controlContainer_; }
  // Three-dimensional drawing of dialogs: the look Qt draws already.
  void Enable3dControls() {}

  // Dialogs and message boxes without an owner belong to this one.
  void SetMainDialog(Dialog* dialog) { mainDialog_ = dialog; }
  Dialog* MainDialog() const { return mainDialog_; }

  // The platform's default help handler (F1 in a dialog): opens HelpDocument
  // of the program; tells the user when there is none.
  void OnHelp();
  // Opens a help document with the desktop's program for it, else in the
  // program's own help window; says what is missing when neither can.
  void ShowHelp(const std::string& document);

 private:
  bool controlContainer_ = false;
  Dialog* mainDialog_ = nullptr;
};

// The help a program at `program` (a full path) has: <program>.HLP beside it,
// else the README its package installs (<prefix>/share/doc/<name in lower
// case>/README.md for a program in <prefix>/bin); empty when there is neither.
std::string HelpDocument(const std::string& program);

// Prepares Qt (when no QApplication exists yet), the dialog font, and runs the
// application object's StartApplication. Returns the process exit code.
int RunApplication(int argc, char** argv);

// The dialog font's substitution and other process-wide Qt settings; safe to
// call more than once (tests call it from their main).
void InitializeQt();

}  // namespace platform
