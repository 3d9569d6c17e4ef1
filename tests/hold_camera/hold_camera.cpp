// A program that holds a camera as the capture program does, for the test
// that ends it with a signal: it opens the camera of the settings file it is
// given, says "held" on standard output, and runs Qt's event loop until one
// of the end signals arrives through the program's own handling of them
// (platform::HandleEndSignals); then it closes the camera as the dialog's
// end does and exits with 0. Exit 2: the camera did not open.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "base/component.h"
#include "base/counted_string.h"
#include "genicam/genicam_device.h"
#include "platform/end_signals.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QCoreApplication app(argc, argv);
  auto camera = platform::MakeComponent<genicam::GenicamDevice>();
  camera->SetVideoFile(platform::CountedString::FromText(argv[1]));
  if (platform::Failed(camera->raw_Open())) {
    std::printf("not opened: %s\n", camera->GetErrorText().c_str());
    return 2;
  }
  int ended = 0;
  platform::HandleEndSignals([&](int signal) {
    ended = signal;
    QCoreApplication::quit();
  });
  std::printf("held\n");
  std::fflush(stdout);
  QCoreApplication::exec();
  camera->Close();
  std::printf("ended by %d\n", ended);
  return 0;
}
