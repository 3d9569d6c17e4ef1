// The recording's tap on the camera's stream: which of the frames the stream
// completes become frames of the recording, and which count as lost.
#include "genicam/record_tap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/counted_string.h"
#include "base/creation.h"
#include "files/frame_recorder.h"
#include "genicam/tap_only_link.h"
#include "support/temp_folder.h"
#include "support/test_names.h"

namespace genicamtest {
namespace {

using genicam::FrameStep;

using TapOnlyLink = genicamtest::TapOnlyLink;

TEST(FrameStep, CountsTheFramesFromOneNumberToTheNext) {
  struct Case {
    std::uint64_t last, id, step;
  };
  for (const Case& c : {Case{7, 8, 1}, Case{7, 10, 3}, Case{65535, 1, 1}, Case{65534, 2, 3},
                        Case{65535, 65535, 1}, Case{900, 3, 1}, Case{70000, 70001, 1}}) {
    EXPECT_EQ(FrameStep(c.last, c.id), c.step) << c.last << " to " << c.id;
  }
}

// One frame as the stream completed it: its camera number, and whether it
// came whole (else damaged; number 0 where the damage took the number too).
struct Seen {
  std::uint64_t id;
  bool whole = true;
};

struct TapCase {
  const char* what;
  std::vector<Seen> frames;
  int every;
  std::int64_t limit;
  std::int64_t written, lost;
  bool ended;
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.what; }

class RecordTapFrames : public testing::TestWithParam<TapCase> {};

TEST_P(RecordTapFrames, TakesTheRecordingsFramesAndCountsTheOthersLost) {
  const TapCase& c = GetParam();
  support::TempFolder folder("tap");
  auto recorder = platform::MakeComponent<imaging::FrameRecorder>(
      imaging::ImageFileSinks([](const imaging::RecordedFrame&, const std::string&) { return 0; }));
  recorder->Start(platform::CountedString::FromText(folder.Root().string()),
                  platform::CountedString::FromText("t"), components::RecordFormat::kBmp,
                  components::PixelType::kGray8);
  genicam::ImageLayout layout;
  layout.readout = {0, 0, 4, 2};
  layout.width = 4;
  layout.height = 2;
  TapOnlyLink link;
  genicam::RecordTap tap;
  components::TapLimits limits;
  limits.every = c.every;
  limits.frames = c.limit;
  ASSERT_TRUE(tap.Start(link, layout, recorder.get(), limits));
  std::vector<std::uint8_t> pixels(8, 1);
  std::int64_t host = 1;
  for (const Seen& s : c.frames) {
    genicam::Frame frame{pixels.data(), pixels.size(), 4, 2, 0, 0, s.id, 0x01080001};
    genicam::StreamFrame seen{s.whole ? &frame : nullptr, s.id, -1, host++};
    link.tap_(seen);
    // One at a time, so that the queue never fills.
    for (int i = 0; i < 2000 && recorder->GetProgress().written < tap.Counts().taken; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(tap.Counts().ended != 0, c.ended);
  tap.Stop(link);
  recorder->Finish();
  components::RecordProgress p;
  for (int i = 0; i < 2000; ++i) {
    p = recorder->GetProgress();
    if (p.state == components::RecordState::kDone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(p.written, c.written);
  EXPECT_EQ(p.lost, c.lost);
  EXPECT_EQ(p.dropped, 0);
}

INSTANTIATE_TEST_SUITE_P(
    , RecordTapFrames,
    testing::Values(
        TapCase{"consecutive", {{5}, {6}, {7}, {8}}, 1, 0, 4, 0, false},
        TapCase{"a skipped number", {{5}, {6}, {9}, {10}}, 1, 0, 4, 2, false},
        TapCase{"a damaged frame", {{5}, {6, false}, {7}}, 1, 0, 2, 1, false},
        TapCase{"a damaged frame without its number", {{5}, {0, false}, {7}}, 1, 0, 2, 1, false},
        TapCase{"across the 16-bit wrap", {{65534}, {65535}, {1}, {2}}, 1, 0, 4, 0, false},
        TapCase{"every third", {{1}, {2}, {3}, {4}, {5}, {6}, {7}}, 3, 0, 3, 0, false},
        TapCase{"every third, one of them skipped", {{1}, {2}, {3}, {5}, {6}, {7}}, 3, 0, 2, 1, false},
        TapCase{"a late frame", {{5}, {7}, {6}, {8}}, 1, 0, 4, 0, false},
        TapCase{"late across the wrap", {{65534}, {1}, {65535}, {2}}, 1, 0, 4, 0, false},
        TapCase{"late and damaged", {{5}, {7}, {6, false}, {8}}, 1, 0, 3, 1, false},
        TapCase{"the same frame twice", {{5}, {6}, {6}, {7}}, 1, 0, 3, 0, false},
        TapCase{"the limit", {{1}, {2}, {3}, {4}, {5}}, 1, 3, 3, 0, true},
        TapCase{"the limit with a loss", {{1}, {3}, {4}, {5}}, 1, 3, 2, 1, true}),
    testsupport::PrintedName());

}  // namespace
}  // namespace genicamtest
