#include <cstdlib>
#include <iostream>
#include <span>

#include "app/capture_app.h"
#include "app/command_line.h"
#include "app/record_command.h"
#include "genicam/camera_commands.h"
#include "genicam/video_device_selector.h"
#include "platform/application.h"
#include "register.h"

int main(int argc, char** argv) {
  // --version and --help answer before Qt starts, so they need no display.
  if (const auto answered =
          AnswerCommandLine(std::span<char* const>(argv, static_cast<std::size_t>(argc)), std::cout))
    return *answered;
  // So do the GenICam camera commands (--list-cameras, --write-settings).
  if (const auto answered = genicam::AnswerCameraCommands(
          std::span<char* const>(argv, static_cast<std::size_t>(argc)), std::cout, std::cerr))
    return *answered;
  // The imaging components are wired in here, not in the application, so that
  // tests can run the real start-up with fakes registered in their place.
  imaging::RegisterImagingComponents();
  // The video device hands over to a GenICam camera when the settings file names one.
  genicam::RegisterVideoDeviceSelector();
  // A recording without the window needs no display either.
  if (const auto answered = AnswerRecordCommand(std::span<char* const>(argv, static_cast<std::size_t>(argc)),
                                                std::cout, std::cerr))
    return *answered;
  if (!HasDisplay(std::span<char* const>(argv, static_cast<std::size_t>(argc)),
                  [](const char* name) -> const char* { return std::getenv(name); })) {
    std::cerr
        << "VideoZC9WOI: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
    return 1;
  }
  // theApp lives in the app library; naming it here also keeps the linker from
  // leaving it out.
  if (platform::Application::Current() != &theApp) return 1;
  return platform::RunApplication(argc, argv);
}
