#include "app/capture_app.h"

#include <cstdio>

#include "base/frame_counts.h"
#include "capture/capture_dlg.h"
#include "capture/video_file_dlg.h"
#include "platform/end_signals.h"
#include "platform/ui.h"
#include "resources/resources.h"

CCaptureApp theApp;

namespace {

// Whatever way the run ends, the main window must not outlive the dialog object.
class MainDialogScope {
 public:
  MainDialogScope(platform::Application& app, platform::Dialog& dialog) : app_(app) {
    app_.SetMainDialog(&dialog);
  }
  ~MainDialogScope() { app_.SetMainDialog(nullptr); }
  MainDialogScope(const MainDialogScope&) = delete;
  MainDialogScope& operator=(const MainDialogScope&) = delete;

 private:
  platform::Application& app_;
};

}  // namespace

bool CCaptureApp::StartApplication() {
  resources::RegisterAllResources();
  // The file dialog opens the shipped samples when the usual folder is missing.
  platform::SetFallbackFolder(CVideoFileDlg::ShippedVideoFileFolder());

  EnableControlContainer();
  Enable3dControls();

  // SIGTERM, SIGINT and SIGHUP end the program as closing its window does:
  // the camera let go, a recording's queued frames written.
  platform::HandleEndSignals([](int) { platform::CloseWindowsFromTheTop(); });
  // SIGUSR1 prints the counts of the frames ticked, grabbed and shown on
  // standard error: a measurement divides by what was shown, not by the timer.
  platform::HandleReportSignal([] {
    std::fprintf(stderr, "VideoZC9WOI: %s\n", platform::FrameCountsLine().c_str());
    std::fflush(stderr);
  });
  {
    CCaptureDlg dlg;
    MainDialogScope main(*this, dlg);
    dlg.RunModal();  // however it ended, the program ends
  }
  // No message loop follows: the program ends here.
  return false;
}

bool CCaptureApp::RouteCommand(int id) {
  if (id == platform::kIdHelp) {
    OnHelp();
    return true;
  }
  return platform::Application::RouteCommand(id);
}
