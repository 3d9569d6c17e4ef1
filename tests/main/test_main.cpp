// The test programs' main: Qt runs offscreen unless the caller chose a platform,
// so the suite needs no display, and no modal window waits without bound.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "main/modal_watchdog.h"
#include "platform/application.h"
#include "platform/settings_store.h"
#include "resources/resources.h"

namespace {

// Each test starts with nothing remembered, and none writes the user's own store.
class FreshSettings final : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    store_ = std::make_unique<platform::MemorySettingsStore>();
    platform::SetSettings(store_.get());
  }

 private:
  std::unique_ptr<platform::MemorySettingsStore> store_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  platform::InitializeQt();
  resources::RegisterAllResources();
  testmain::InstallModalWatchdog();
  testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
  return RUN_ALL_TESTS();
}
