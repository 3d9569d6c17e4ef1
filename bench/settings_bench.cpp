// Reading a settings file of the largest size accepted (1 MiB) as the camera
// and the program read it at opening: a file of many short sections against a
// file of comments. Both should take time in proportion to their size, so the
// two stay within a few times of each other. The file of comments comes with
// each kind of line end (LF, a lone CR, and the three mixed), read at opening
// and rewritten as the WOI write-back rewrites it: the CR and the mixed files
// should stay within a small factor of the LF one.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/ini_edit.h"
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

// The comment lines end in `ends` in turn.
std::string CommentText(const std::vector<std::string>& ends) {
  const std::string line = "; a comment line of a settings file";
  std::string text;
  for (std::size_t i = 0;; ++i) {
    const std::string& end = ends[i % ends.size()];
    if (text.size() + line.size() + end.size() > imaging::kMaxSettingsBytes) break;
    text += line + end;
  }
  return text;
}

const std::filesystem::path& Comments() {
  static const std::filesystem::path path = WriteOnce("comments.ini", CommentText({"\n"}));
  return path;
}

const std::filesystem::path& CommentsEndingInCr() {
  static const std::filesystem::path path = WriteOnce("comments-cr.ini", CommentText({"\r"}));
  return path;
}

const std::filesystem::path& CommentsOfMixedEnds() {
  static const std::filesystem::path path =
      WriteOnce("comments-mixed.ini", CommentText({"\r", "\n", "\r\n"}));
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

void BM_SettingsFileOfCommentsEndingInCr(benchmark::State& state) {
  ReadAtOpening(state, CommentsEndingInCr());
}
BENCHMARK(BM_SettingsFileOfCommentsEndingInCr)->Unit(benchmark::kMillisecond);

void BM_SettingsFileOfCommentsOfMixedEnds(benchmark::State& state) {
  ReadAtOpening(state, CommentsOfMixedEnds());
}
BENCHMARK(BM_SettingsFileOfCommentsOfMixedEnds)->Unit(benchmark::kMillisecond);

// The WOI write-back's edit of the file's text: its [WOI] section is not in
// the file, so every line is read before the section is added at the end.
void WriteBack(benchmark::State& state, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<platform::ini::KeyValue> values = {{"Window0", "0,0,64,64"}};
  for (auto _ : state) benchmark::DoNotOptimize(platform::ini::WithValues(bytes, "WOI", values));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

void BM_WriteBackOfComments(benchmark::State& state) { WriteBack(state, Comments()); }
BENCHMARK(BM_WriteBackOfComments)->Unit(benchmark::kMillisecond);

void BM_WriteBackOfCommentsEndingInCr(benchmark::State& state) { WriteBack(state, CommentsEndingInCr()); }
BENCHMARK(BM_WriteBackOfCommentsEndingInCr)->Unit(benchmark::kMillisecond);

void BM_WriteBackOfCommentsOfMixedEnds(benchmark::State& state) { WriteBack(state, CommentsOfMixedEnds()); }
BENCHMARK(BM_WriteBackOfCommentsOfMixedEnds)->Unit(benchmark::kMillisecond);

void BM_SettingsFileOfManySections(benchmark::State& state) { ReadAtOpening(state, ManySections()); }
BENCHMARK(BM_SettingsFileOfManySections)->Unit(benchmark::kMillisecond);

}  // namespace
