#pragma once

#include <atomic>
#include <cstdint>

#include "values/clock.h"

namespace imaging {

// Simulated time for tests and benchmarks: starts at zero, and only moves when
// someone sleeps on it (it jumps to the wake-up time) or calls Advance.
class InstantClock final : public Clock {
 public:
  Duration Now() override;
  void SleepUntil(Duration when) override;
  void Advance(Duration by);

 private:
  std::atomic<std::int64_t> nowNs_{0};
};

}  // namespace imaging
