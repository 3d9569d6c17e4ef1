// The GenICam camera's grab path on Aravis's in-process fake camera at the
// standard sample's size (2048 x 1088 Mono8). The fake draws its frames on
// Aravis's stream thread, at its own 25 a second; the CPU column here is the
// calling thread's alone: waiting for the frame, checking it, copying it into
// the buffer. Compare it with BM_FrameMemcpy of the same run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "genicam/camera_link.h"
#include "genicam/genicam_device.h"
#include "imaging/image_buffer.h"
#include "platform/component.h"
#include "platform/counted_string.h"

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
    state.SkipWithError(camera->last_error_text().c_str());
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

}  // namespace
