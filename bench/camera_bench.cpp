// Speed of the simulated camera and the image file writer, each next to the
// plain memory or file operation it should stay close to. All on the default
// sensor (2048 x 1088) with instant timing, so only the work itself is timed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/counted_string.h"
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

}  // namespace
