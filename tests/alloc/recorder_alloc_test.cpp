// A recording's steady state allocates no memory: taking a frame into the
// queue (from the camera's stream through the tap, or given one by one),
// writing its BMP file under a temporary name, linking it to its own and
// adding its line to the index. This program counts every allocation of
// the process while the counter is on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "base/counted_string.h"
#include "base/creation.h"
#include "files/frame_recorder.h"
#include "genicam/record_tap.h"
#include "genicam/tap_only_link.h"
#include "support/temp_folder.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* Allocate(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using components::RecordState;

// Adds `frames` frames one at a time, each written before the next comes.
void RecordOneByOne(imaging::FrameRecorder& recorder, const components::PixelSpan& px, std::int64_t& camera,
                    int frames) {
  for (int i = 0; i < frames; ++i) {
    const std::int64_t before = recorder.GetProgress().written;
    const components::FrameStamp stamp{camera++, camera * 1000, 0};
    ASSERT_EQ(recorder.raw_AddFrame(&px, &stamp), platform::S_OK);
    for (int k = 0; k < 20000 && recorder.GetProgress().written == before; ++k)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_EQ(recorder.GetProgress().written, before + 1);
  }
}

TEST(RecorderAllocations, NoneForAFrameOnceTheQueuesFramesAreMade) {
  support::TempFolder folder("alloc");
  auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
  recorder->Start(platform::CountedString::FromText(folder.Root().string()),
                  platform::CountedString::FromText("a"), components::RecordFormat::kBmp,
                  components::PixelType::kGray8);
  // Rows whose length is not a multiple of four: the BMP pads them.
  std::vector<std::uint8_t> pixels(638 * 480, 7);
  const components::PixelSpan px{pixels.data(), 638, 480, 638, components::PixelType::kGray8, 8};
  std::int64_t camera = 1;
  // The first frames make the queue's memory and the writer's.
  RecordOneByOne(*recorder, px, camera, 2 * static_cast<int>(imaging::FrameRecorder::kQueueFrames));
  g_allocations = 0;
  g_counting = true;
  RecordOneByOne(*recorder, px, camera, 200);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0) << "allocations in 200 frames";
  recorder->Finish();
  for (int k = 0; k < 20000 && recorder->GetProgress().state != RecordState::kDone; ++k)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  EXPECT_EQ(recorder->GetProgress().written, 216);
}

// The camera's frames as the stream's thread hands them to the tap, a
// skipped number among them, each written before the next comes.
TEST(RecorderAllocations, NoneForAFrameFromTheCamerasStreamThroughTheTap) {
  support::TempFolder folder("alloc");
  auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
  recorder->Start(platform::CountedString::FromText(folder.Root().string()),
                  platform::CountedString::FromText("s"), components::RecordFormat::kBmp,
                  components::PixelType::kGray8);
  genicam::ImageLayout layout;
  layout.readout = {0, 0, 638, 480};
  layout.width = 638;
  layout.height = 480;
  genicamtest::TapOnlyLink link;
  genicam::RecordTap tap;
  ASSERT_TRUE(tap.Start(link, layout, recorder.get(), components::TapLimits{}));
  std::vector<std::uint8_t> pixels(638 * 480, 9);
  std::uint64_t id = 1;
  auto stream = [&](int frames, int skipAt) {
    for (int i = 0; i < frames; ++i) {
      if (i == skipAt) ++id;  // the camera's frame that never came
      const std::int64_t before = recorder->GetProgress().written;
      const genicam::Frame frame{pixels.data(), pixels.size(), 638, 480, 0, 0, id, 0x01080001};  // Mono8
      const genicam::StreamFrame seen{&frame, id, static_cast<std::int64_t>(id) * 1000,
                                      static_cast<std::int64_t>(id)};
      ++id;
      link.tap_(seen);
      for (int k = 0; k < 20000 && recorder->GetProgress().written == before; ++k)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      ASSERT_EQ(recorder->GetProgress().written, before + 1);
    }
  };
  stream(2 * static_cast<int>(imaging::FrameRecorder::kQueueFrames), -1);
  g_allocations = 0;
  g_counting = true;
  stream(200, 100);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0) << "allocations in 200 frames from the stream";
  tap.Stop(link);
  recorder->Finish();
  for (int k = 0; k < 20000 && recorder->GetProgress().state != RecordState::kDone; ++k)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  EXPECT_EQ(recorder->GetProgress().written, 216);
  EXPECT_EQ(recorder->GetProgress().lost, 1);
}

}  // namespace
