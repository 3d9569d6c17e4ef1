#include "values/stop_watch.h"

namespace imaging {

StopWatch::StopWatch(std::shared_ptr<Clock> clock) : clock_(clock ? std::move(clock) : DefaultClock()) {}

platform::Status StopWatch::raw_Start() {
  start_ = clock_->Now();
  started_ = true;
  return platform::S_OK;
}

platform::Status StopWatch::raw_GetElapsed(double* milliseconds) {
  if (!milliseconds) return platform::E_POINTER;
  if (!started_) {
    *milliseconds = 0.0;
    return platform::S_OK;
  }
  const auto elapsed = clock_->Now() - start_;
  *milliseconds = std::chrono::duration<double, std::milli>(elapsed).count();
  return platform::S_OK;
}

}  // namespace imaging
