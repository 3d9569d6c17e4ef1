#include "imaging/instant_clock.h"

namespace imaging {

Clock::Duration InstantClock::Now() { return Duration(now_ns_.load()); }

void InstantClock::SleepUntil(Duration when) {
  std::int64_t now = now_ns_.load();
  const std::int64_t target = when.count();
  while (now < target && !now_ns_.compare_exchange_weak(now, target)) {
  }
}

void InstantClock::Advance(Duration by) {
  if (by.count() > 0) now_ns_.fetch_add(by.count());
}

}  // namespace imaging
