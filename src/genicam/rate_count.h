#pragma once

#include <cstdint>

namespace genicam {

// A camera's frames a second over about a second: the frames counted after
// the count began, over the time since. Both the tap (frames as they arrive)
// and the grabs (the steps of the frame numbers they see) count with it.
class RateCount {
 public:
  static constexpr std::int64_t kPeriodNs = 1000000000;

  bool Begun() const { return begun_; }
  std::int64_t SinceNs() const { return sinceNs_; }
  double Rate() const { return rate_; }
  // The count begins anew at `nowNs`, with nothing counted.
  void Restart(std::int64_t nowNs) {
    begun_ = true;
    sinceNs_ = nowNs;
    frames_ = 0;
  }
  // `frames` more by `nowNs` (the first call only begins the count): true
  // when a period has passed and Rate() was made anew.
  bool Add(std::int64_t nowNs, std::int64_t frames) {
    if (!begun_) {
      Restart(nowNs);
      return false;
    }
    frames_ += frames;
    if (nowNs - sinceNs_ < kPeriodNs) return false;
    rate_ = static_cast<double>(frames_) * 1e9 / static_cast<double>(nowNs - sinceNs_);
    Restart(nowNs);
    return true;
  }

 private:
  bool begun_ = false;
  std::int64_t sinceNs_ = 0;
  std::int64_t frames_ = 0;
  double rate_ = 0;
};

}  // namespace genicam
