#pragma once

// How many frames went which way since the program started: the dialog's
// free-run ticks and completed grabs, the frames handed to the view and the
// frames the view painted. A script measuring the program, or a user
// comparing it with another viewer, reads the frames really shown instead of
// guessing them from the timer; the program prints the line when asked
// (SIGUSR1, see README). Counting is one relaxed atomic add, cheap enough to
// be always on, and safe from any thread.

#include <cstdint>
#include <string>

namespace platform {

enum class FrameCount : std::uint8_t {
  kTick,   // a free-run tick that grabbed
  kGrab,   // a grab that completed (free run's and single ones)
  kGiven,  // a frame handed to the view
  kShown,  // a frame the view painted (frames given between two paints are not)
};

void CountFrame(FrameCount which);
std::uint64_t FrameCountOf(FrameCount which);

// "frames: ticks 20 grabs 21 given 21 shown 20 seconds 1.052": the counts,
// and the seconds since the counting began (the program's start).
std::string FrameCountsLine();

}  // namespace platform
