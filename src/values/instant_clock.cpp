#include "values/instant_clock.h"

namespace imaging {

Clock::Duration InstantClock::Now() { return Duration(nowNs_.load()); }

void InstantClock::SleepUntil(Duration when) {
  std::int64_t now = nowNs_.load();
  const std::int64_t target = when.count();
  while (now < target && !nowNs_.compare_exchange_weak(now, target)) {
  }
}

void InstantClock::Advance(Duration by) {
  if (by.count() > 0) nowNs_.fetch_add(by.count());
}

}  // namespace imaging
