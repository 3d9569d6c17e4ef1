#pragma once

#include <memory>

#include "base/component.h"
#include "components/image_file.h"
#include "values/clock.h"

namespace imaging {

// Milliseconds since the latest Start, on the clock it was created with
// (monotonic; simulated time under an InstantClock). Before any Start it
// reads 0.
class StopWatch final : public platform::ComponentBase<components::IStopWatch> {
 public:
  explicit StopWatch(std::shared_ptr<Clock> clock = DefaultClock());

  platform::Status raw_Start() override;
  platform::Status raw_GetElapsed(double* milliseconds) override;

 private:
  std::shared_ptr<Clock> clock_;
  Clock::Duration start_{};
  bool started_ = false;
};

}  // namespace imaging
