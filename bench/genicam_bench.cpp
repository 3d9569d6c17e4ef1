// The GenICam camera's grab path on Aravis's in-process fake camera at the
// standard sample's size (2048 x 1088 Mono8). The fake draws its frames on
// Aravis's stream thread, at its own 25 a second; the CPU column here is the
// calling thread's alone: waiting for the frame, checking it, copying it into
// the buffer (the fake's drawing is the camera's work, not the grab's: the
// grab leaves nothing to the stream thread). Compare it with BM_FrameMemcpy
// of the same run, and with BM_FrameMemcpyFromAnotherThread, the same copy of
// a frame that another thread has written, as the camera's stream thread
// does: /0 back to back, /40 at the fake's pace.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/component.h"
#include "base/counted_string.h"
#include "genicam/camera_link.h"
#include "genicam/genicam_device.h"
#include "values/image_buffer.h"

namespace {

void BM_GenicamGrabFake(benchmark::State& state) {
  if (!genicam::GenicamAvailable()) {
    state.SkipWithError("built without Aravis");
    return;
  }
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "zc9-bench-genicam-fake.ini";
  std::ofstream(file) << "[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=2048\nHeight=1088\n"
                         "[GenICam]\nCamera=Fake_1\nBufferCount=4\n";
  auto camera = platform::MakeComponent<genicam::GenicamDevice>();
  camera->SetVideoFile(platform::CountedString::FromText(file.string()));
  if (platform::Failed(camera->raw_Open())) {
    state.SkipWithError(camera->GetErrorText().c_str());
    return;
  }
  auto buffer = platform::MakeComponent<imaging::ImageBuffer>();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  for (auto _ : state) {
    camera->Grab(buffer.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048 * 1088);
  camera.Reset();
  std::filesystem::remove(file);
}
// The fake's rate sets the wall time (40 ms a frame): a fixed count keeps the
// run short.
BENCHMARK(BM_GenicamGrabFake)->Iterations(100)->Unit(benchmark::kMicrosecond);

// The floor under any grab from a camera whose frames another thread
// writes: a writer fills one frame of a pool of four at a time and hands it
// over; this thread waits for it and copies it, like the grab's one copy. The
// frame comes from the other core's cache or from memory, not from this
// core's, which BM_FrameMemcpy copies from.
//
// Argument 0: the writer fills a frame the moment it is asked for and the
// copies follow each other at once, so both frames are as warm as they can
// be. Argument 40: a camera's pace, as BM_GenicamGrabFake runs at: the writer
// fills a frame every 40 ms whether asked or not, and this thread asks for
// the next one, as a grab does; between two copies the caches serve the rest
// of the machine for a frame's time, as they do between two grabs.
void BM_FrameMemcpyFromAnotherThread(benchmark::State& state) {
  constexpr std::size_t kBytes = std::size_t{2048} * 1088;
  const auto period = std::chrono::milliseconds(state.range(0));
  std::array<std::vector<std::uint8_t>, 4> pool;
  for (auto& frame : pool) frame.assign(kBytes, 0);
  std::vector<std::uint8_t> to(kBytes);
  std::mutex mutex;
  std::condition_variable changed;
  int filled = -1;      // the frame ready for this thread, or -1
  bool wanted = false;  // this thread waits for a frame
  bool stop = false;
  std::thread writer([&] {
    auto due = std::chrono::steady_clock::now();
    for (std::uint8_t n = 0;; ++n) {
      std::unique_lock lock(mutex);
      if (period.count() == 0) {
        changed.wait(lock, [&] { return wanted || stop; });
      } else {
        due += period;
        changed.wait_until(lock, due, [&] { return stop; });
      }
      if (stop) return;
      lock.unlock();
      std::vector<std::uint8_t>& frame = pool[n % pool.size()];
      // Plain stores, as a stream thread copies packets or draws a pattern
      // (a large memset may go around the caches).
      for (std::size_t i = 0; i < kBytes; ++i) frame[i] = static_cast<std::uint8_t>(i + n);
      lock.lock();
      // Paced, a frame nobody asked for is dropped, as a drained one is.
      if (period.count() == 0 || wanted) {
        wanted = false;
        filled = n % static_cast<int>(pool.size());
        changed.notify_all();
      }
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(mutex);
    wanted = true;
    changed.notify_all();
    changed.wait(lock, [&] { return filled >= 0; });
    const int frame = filled;
    filled = -1;
    lock.unlock();
    std::memcpy(to.data(), pool[frame].data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  writer.join();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_FrameMemcpyFromAnotherThread)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMemcpyFromAnotherThread)->Arg(40)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace
