// Speed of the simulated camera and the image file writer, each next to the
// plain memory or file operation it should stay close to. All on the default
// sensor (2048 x 1088) with instant timing, so only the work itself is timed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alloc_count.h"
#include "base/counted_string.h"
#include "files/frame_recorder.h"
#include "files/image_file.h"
#include "simulated/video_device.h"
#include "values/image_buffer.h"
#include "values/instant_clock.h"
#include "values/rect_obj.h"

namespace {

using imaging::ImageBuffer;
using imaging::VideoDevice;
using platform::CountedString;
using platform::MakeComponent;
using platform::Ref;

constexpr std::int32_t kWidth = 2048;
constexpr std::int32_t kHeight = 1088;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight;

// A settings file with the default sensor, written once into a folder that
// lives as long as the program.
const QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

std::filesystem::path InFolder(const std::string& name) {
  return std::filesystem::path(Folder().path().toStdString()) / name;
}

std::string SettingsFile() {
  static const std::string path = [] {
    const std::filesystem::path p = InFolder("bench.ini");
    const std::string text = "[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=2048\nHeight=1088\n";
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
    return p.string();
  }();
  return path;
}

Ref<VideoDevice> OpenCamera() {
  Ref<VideoDevice> cam = MakeComponent<VideoDevice>(std::make_shared<imaging::InstantClock>());
  cam->SetVideoFile(CountedString::FromText(SettingsFile()));
  cam->Open();
  return cam;
}

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_FrameMemcpy);

void BM_SimGrabFull(benchmark::State& state) {
  Ref<VideoDevice> cam = OpenCamera();
  Ref<ImageBuffer> buf = MakeComponent<ImageBuffer>();
  cam->SetupBuffer(buf.get());
  cam->Grab(buf.get());  // the chart at this exposure is prepared on the first frame
  for (auto _ : state) {
    cam->Grab(buf.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_SimGrabFull);

// Four windows side by side, each a quarter of the width and N percent of
// the height: together N percent of the sensor.
void BM_SimGrabChunk(benchmark::State& state) {
  const auto percent = static_cast<std::int32_t>(state.range(0));
  const std::int32_t rows = kHeight * percent / 100 / 2 * 2;
  Ref<VideoDevice> cam = OpenCamera();
  for (int n = 0; n < imaging::kWoiWindowCount; ++n) cam->EnableWoiWindow(n, 0, components::kWoiEnableAtOnce);
  for (int n = 0; n < 4; ++n) {
    Ref<imaging::RectObj> rect = MakeComponent<imaging::RectObj>();
    rect->PutXs(n * kWidth / 4);
    rect->PutXe((n + 1) * kWidth / 4 - 1);
    rect->PutYs(n * 16);
    rect->PutYe(n * 16 + rows - 1);
    cam->SetWoiWindow(n, rect.get(), components::kWoiWindowWriteAll);
    cam->EnableWoiWindow(n, 1, components::kWoiEnableAtOnce);
  }
  cam->SetWoiMode(components::kWoiModeChunk, components::kWoiModeReserved);
  Ref<ImageBuffer> buf = MakeComponent<ImageBuffer>();
  cam->SetupBuffer(buf.get());
  cam->Grab(buf.get());
  for (auto _ : state) {
    cam->Grab(buf.get());
    benchmark::ClobberMemory();
  }
  const std::size_t bytes = std::size_t{4} * (kWidth / 4) * rows;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["percent"] = 100.0 * static_cast<double>(bytes) / static_cast<double>(kFrameBytes);
}
BENCHMARK(BM_SimGrabChunk)->Arg(10)->Arg(25)->Arg(50);

// One full frame saved as BMP over the same file again and again. The three
// file benchmarks wait for the disk, so they are timed by the clock on the
// wall, not by the processor time.
void BM_SaveBmp(benchmark::State& state) {
  Ref<VideoDevice> cam = OpenCamera();
  Ref<ImageBuffer> buf = MakeComponent<ImageBuffer>();
  cam->SetupBuffer(buf.get());
  cam->Grab(buf.get());
  Ref<imaging::ImageFile> file = MakeComponent<imaging::ImageFile>();
  file->SetFileName(CountedString::FromText(InFolder("frame.bmp").string()));
  for (auto _ : state) file->Save(buf.get());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_SaveBmp)->UseRealTime();

// The same number of bytes as the BMP file, written plainly over one file,
// with nothing waiting for the disk.
void BM_WriteRaw(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes(kFrameBytes + 1078, 0x5A);
  const std::filesystem::path path = InFolder("frame.raw");
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("write failed");
      break;
    }
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_WriteRaw)->UseRealTime();

// The same bytes made as safe as a save makes them: into a new file, synced,
// renamed over the old one, and the folder synced. What BM_SaveBmp should
// stay close to.
void BM_WriteRawSynced(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes(kFrameBytes + 1078, 0x5A);
  const std::filesystem::path path = InFolder("frame-synced.raw");
  const std::filesystem::path temp = InFolder("frame-synced.tmp");
  for (auto _ : state) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0) {
      state.SkipWithError("write failed");
      break;
    }
    ::close(fd);
    const int folder = ::open(Folder().path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    if (::rename(temp.c_str(), path.c_str()) != 0 || folder < 0 || ::fsync(folder) != 0) {
      state.SkipWithError("rename failed");
      break;
    }
    ::close(folder);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_WriteRawSynced)->UseRealTime();

// A recording at a camera's pace: 2048 x 1088 8-bit grey at 25 or 50 frames a
// second for five seconds, into BMP (format 0), FFV1 in MKV (3) or H.264 in
// MP4 (4). The frames are the simulated camera's chart (noise 0) or the chart
// with a sensor's noise of a few levels (noise 1), sixteen different frames
// made before the clock starts. Reports the frames written and dropped, the
// whole program's CPU time (every thread: the copy into the queue, the
// encoder, the writes) per frame given, the bytes on disk per frame and
// against BMP's for the same frames, and the heap allocations (every thread)
// per frame once the first frame is written (the file opened, the encoder
// set up) and before the end (the last frames flushed, the file closed).
void BM_RecordingAtTheCamerasPace(benchmark::State& state) {
  const auto format = static_cast<components::RecordFormat>(state.range(0));
  const auto rate = static_cast<int>(state.range(1));
  const bool noise = state.range(2) != 0;
  Ref<VideoDevice> cam = OpenCamera();
  Ref<ImageBuffer> buf = MakeComponent<ImageBuffer>();
  cam->SetupBuffer(buf.get());
  std::vector<std::vector<std::uint8_t>> frames(16);
  std::uint32_t seed = 12345;
  for (auto& f : frames) {
    cam->Grab(buf.get());
    const components::PixelSpan px = buf->GetPixels();
    f.assign(px.data, px.data + kFrameBytes);
    if (!noise) continue;
    for (std::uint8_t& v : f) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      v = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + static_cast<int>(seed % 7) - 3, 0, 255));
    }
  }
  const int count = 5 * rate;
  const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
  constexpr double kBmpBytes = 1078.0 + static_cast<double>(kFrameBytes);
  for (auto _ : state) {
    QTemporaryDir dir;
    auto recorder = MakeComponent<imaging::FrameRecorder>();
    recorder->Start(CountedString::FromText(dir.path().toStdString()), CountedString::FromText("b"), format,
                    components::PixelType::kGray8);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    long long allocationsFirst = -1;  // when the first frame was written
    std::int64_t writtenFirst = 0;
    for (int n = 0; n < count; ++n) {
      std::this_thread::sleep_until(start + n * period);
      if (allocationsFirst < 0) {
        const long long allocations = bench::Allocations();
        if ((writtenFirst = recorder->GetProgress().written) > 0) allocationsFirst = allocations;
      }
      components::PixelSpan px;
      px.data = frames[static_cast<std::size_t>(n) % frames.size()].data();
      px.width = kWidth;
      px.height = kHeight;
      px.stride = kWidth;
      const components::FrameStamp stamp{n, n * period.count(),
                                         std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count()};
      recorder->raw_AddFrame(&px, &stamp);
    }
    // Every frame given written, still before the end.
    std::int64_t writtenLast = 0;
    for (int k = 0; k < 10000; ++k) {
      const components::RecordProgress now = recorder->GetProgress();
      writtenLast = now.written;
      if (now.written + now.dropped >= count || now.state != components::RecordState::kRecording) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long long allocationsLast = bench::Allocations();
    recorder->Finish();
    components::RecordProgress p;
    for (;;) {
      p = recorder->GetProgress();
      if (p.state != components::RecordState::kRecording && p.state != components::RecordState::kFinishing)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const auto seconds = [](const rusage& r) {
      return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    double bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path().toStdString())) {
      if (e.path().extension() != ".csv") bytes += static_cast<double>(e.file_size());
    }
    if (p.state != components::RecordState::kDone) state.SkipWithError("the recording failed");
    state.counters["written"] = static_cast<double>(p.written);
    state.counters["dropped"] = static_cast<double>(p.dropped);
    state.counters["cpu_ms_per_frame"] = 1000.0 * (seconds(after) - seconds(before)) / count;
    state.counters["bytes_per_frame"] = p.written > 0 ? bytes / static_cast<double>(p.written) : 0.0;
    state.counters["of_bmp"] = p.written > 0 ? bytes / static_cast<double>(p.written) / kBmpBytes : 0.0;
    state.counters["allocations_per_frame"] = allocationsFirst >= 0 && writtenLast > writtenFirst
                                                  ? static_cast<double>(allocationsLast - allocationsFirst) /
                                                        static_cast<double>(writtenLast - writtenFirst)
                                                  : -1.0;
  }
}
BENCHMARK(BM_RecordingAtTheCamerasPace)
    ->ArgNames({"format", "fps", "noise"})
    ->ArgsProduct({{0, 3, 4}, {25, 50}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
