#pragma once

#include "platform/application.h"

// The application object: runs the capture dialog as the main window.
class CCaptureApp : public platform::Application {
 public:
  CCaptureApp() = default;
  ~CCaptureApp() override = default;

  bool StartApplication() override;
  bool RouteCommand(int id) override;
};

// The program's one application object.
extern CCaptureApp theApp;
