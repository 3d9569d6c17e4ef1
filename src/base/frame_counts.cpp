#include "base/frame_counts.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace platform {
namespace {

constexpr std::size_t kKinds = 4;

struct Counts {
  std::array<std::atomic<std::uint64_t>, kKinds> counts{};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Counts& TheCounts() {
  static Counts counts;
  return counts;
}

// Made at start-up, so that the seconds count from there, not from the first frame.
[[maybe_unused]] const Counts& startUp = TheCounts();

}  // namespace

void CountFrame(FrameCount which) {
  TheCounts().counts[static_cast<std::size_t>(which)].fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t FrameCountOf(FrameCount which) {
  return TheCounts().counts[static_cast<std::size_t>(which)].load(std::memory_order_relaxed);
}

std::string FrameCountsLine() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - TheCounts().start).count();
  char text[160];
  std::snprintf(text, sizeof text, "frames: ticks %llu grabs %llu given %llu shown %llu seconds %.3f",
                static_cast<unsigned long long>(FrameCountOf(FrameCount::kTick)),
                static_cast<unsigned long long>(FrameCountOf(FrameCount::kGrab)),
                static_cast<unsigned long long>(FrameCountOf(FrameCount::kGiven)),
                static_cast<unsigned long long>(FrameCountOf(FrameCount::kShown)), seconds);
  return text;
}

}  // namespace platform
