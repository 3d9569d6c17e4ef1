// Reading a settings file of the largest size accepted (1 MiB) as the camera
// and the program read it at opening: a file of many short sections against a
// file of comments. Both should take time in proportion to their size, so the
// two stay within a few times of each other.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/profile_read.h"
#include "devices/video_settings.h"

namespace {

std::filesystem::path WriteOnce(const std::string& name, const std::string& text) {
  static QTemporaryDir dir;
  const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

const std::filesystem::path& ManySections() {
  static const std::filesystem::path path = [] {
    std::string text;
    for (int n = 0; text.size() < imaging::kMaxSettingsBytes - 16; ++n)
      text += "[S" + std::to_string(n) + "]\n";
    return WriteOnce("sections.ini", text);
  }();
  return path;
}

const std::filesystem::path& Comments() {
  static const std::filesystem::path path = [] {
    const std::string line = "; a comment line of a settings file\n";
    std::string text;
    while (text.size() + line.size() <= imaging::kMaxSettingsBytes) text += line;
    return WriteOnce("comments.ini", text);
  }();
  return path;
}

void ReadAtOpening(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    const imaging::SettingsResult camera = imaging::LoadVideoSettings(path);
    if (!camera.ok()) std::abort();
    benchmark::DoNotOptimize(platform::ReadProfileString("CameraInfo", "WoiUsable", "FALSE", path.string()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_SettingsFileOfComments(benchmark::State& state) { ReadAtOpening(state, Comments()); }
BENCHMARK(BM_SettingsFileOfComments)->Unit(benchmark::kMillisecond);

void BM_SettingsFileOfManySections(benchmark::State& state) { ReadAtOpening(state, ManySections()); }
BENCHMARK(BM_SettingsFileOfManySections)->Unit(benchmark::kMillisecond);

}  // namespace
