// The test programs' main: Qt runs offscreen unless the caller chose a platform,
// so the suite needs no display, and no modal window waits without bound.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "main/modal_watchdog.h"
#include "platform/application.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  platform::InitializeQt();
  resources::RegisterAllResources();
  testmain::InstallModalWatchdog();
  return RUN_ALL_TESTS();
}
