#pragma once

// Runs the capture dialog the way the program does, with the recording fakes
// and the scripted user interface:
//
//   testsupport::Harness h;
//   h.OpenWith(h.VideoFile(testsupport::kWoiVideoFile), [&](CCaptureDlg& dlg, platform::DialogDriver& user) {
//     user.Click(CCaptureDlg::kIdc_Grab);
//     EXPECT_EQ(h.world.log.Of("device").back(), "Grab(normal)");
//   });
//
// The body runs while the capture dialog is open (after InitializeDialog, so
// after the opening sequence); when it returns the dialog is closed with its
// close box, the object destroyed, and the fakes and the ui keep everything
// that happened for the test to look at.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/capture_app.h"
#include "capture/capture_dlg.h"
#include "driver/dialog_driver.h"
#include "support/fake_components.h"
#include "support/scripted_ui.h"

class QTemporaryDir;

namespace testsupport {

// Video settings file contents for VideoFile(): the fake device ignores the
// content; the dialog itself reads WoiUsable.
inline constexpr std::string_view kWoiVideoFile = "[CameraInfo]\r\nWoiUsable=TRUE\r\n";
inline constexpr std::string_view kNoWoiVideoFile = "[CameraInfo]\r\nWoiUsable=FALSE\r\n";

// The path of a settings file shipped in samples/Video_IniFiles.
std::string SampleFile(std::string_view name);

class Harness {
 public:
  using Body = std::function<void(CCaptureDlg& dlg, platform::DialogDriver& user)>;

  Harness();
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Declared first, so they outlive every reference the dialog holds.
  FakeWorld world;
  ScriptedUi ui;

  // What the user does in the start-up dialogs, queued for their next run.
  // The terms dialog: "同意します" clicked.
  void AgreeToTerms();
  // Dialog 137: types path into its edit and presses OK; with no path the
  // user closes it with its close box.
  void AnswerVideoFile(std::optional<std::string> path);

  // A settings file with this content in a folder of the harness, removed with it.
  std::string VideoFile(std::string_view content, std::string_view name = "video.ini");

  // The program's start-up (CCaptureApp::StartApplication) with whatever was
  // queued; body runs if and while the capture dialog is open. Returns what
  // StartApplication returned.
  bool Start(Body body = {});
  // The capture dialog on its own, run modally as the application's main
  // window; returns the run's result (-1 when it could not be created).
  int RunDialog(Body body = {});

  // The usual starts: terms agreed, dialog 137 answered with path (or closed).
  bool OpenWith(std::string path, Body body);
  bool OpenWithoutDevice(Body body);

  // Whether the body ran, that is whether the capture dialog was shown.
  bool BodyRan() const { return bodyRan_; }
  // The application object the dialogs run under.
  CCaptureApp& App() { return *app_; }

 private:
  void QueueBody(Body body);

  std::unique_ptr<CCaptureApp> app_;
  std::unique_ptr<QTemporaryDir> folder_;
  bool bodyRan_ = false;
};

}  // namespace testsupport
