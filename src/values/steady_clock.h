#pragma once

#include "values/clock.h"

namespace imaging {

// Real time: the monotonic clock of the system, and real sleeping.
class SteadyClock final : public Clock {
 public:
  Duration Now() override;
  void SleepUntil(Duration when) override;
};

}  // namespace imaging
