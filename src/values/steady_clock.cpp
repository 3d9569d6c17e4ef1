#include "values/steady_clock.h"

#include <thread>

namespace imaging {

Clock::Duration SteadyClock::Now() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::SleepUntil(Duration when) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

}  // namespace imaging
