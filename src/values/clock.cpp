#include "values/clock.h"

#include <mutex>

#include "values/steady_clock.h"

namespace imaging {
namespace {

std::mutex& DefaultMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Clock>& DefaultSlot() {
  static std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
  return clock;
}

}  // namespace

std::shared_ptr<Clock> DefaultClock() {
  std::lock_guard lock(DefaultMutex());
  return DefaultSlot();
}

void SetDefaultClock(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(DefaultMutex());
  DefaultSlot() = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

ScopedDefaultClock::ScopedDefaultClock(std::shared_ptr<Clock> clock) : previous_(DefaultClock()) {
  SetDefaultClock(std::move(clock));
}

ScopedDefaultClock::~ScopedDefaultClock() { SetDefaultClock(std::move(previous_)); }

}  // namespace imaging
