#pragma once

#include <chrono>
#include <memory>

namespace imaging {

// Where the simulated camera and the stopwatch take their time from. Users get
// real time; tests and benchmarks put an InstantClock in its place, so that a
// capture "takes" its exposure and read-out time without waiting for it.
class Clock {
 public:
  using Duration = std::chrono::nanoseconds;

  virtual ~Clock() = default;
  // Time since the clock's own start; never goes back.
  virtual Duration Now() = 0;
  // Returns once Now() >= when (at once when that is already so).
  virtual void SleepUntil(Duration when) = 0;
};

// The clock that newly created cameras and stopwatches use. It starts as the
// real (steady) clock; SetDefaultClock(nullptr) puts the real clock back.
// Objects keep the clock they were created with.
std::shared_ptr<Clock> DefaultClock();
void SetDefaultClock(std::shared_ptr<Clock> clock);

// Puts a clock in place for one scope (a test, a benchmark) and restores the
// previous default when it goes.
class ScopedDefaultClock {
 public:
  explicit ScopedDefaultClock(std::shared_ptr<Clock> clock);
  ~ScopedDefaultClock();
  ScopedDefaultClock(const ScopedDefaultClock&) = delete;
  ScopedDefaultClock& operator=(const ScopedDefaultClock&) = delete;

 private:
  std::shared_ptr<Clock> previous_;
};

}  // namespace imaging
