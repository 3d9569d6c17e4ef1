// The frame recorder: its queue, its writer thread and the files it writes.
#include "files/frame_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/creation.h"
#include "files/image_file.h"
#include "imaging_test_util.h"
#include "span_buffer.h"
#include "support/test_names.h"
#include "values/image_buffer.h"

namespace imaging_test {
namespace {

using components::RecordFormat;
using components::RecordProgress;
using components::RecordState;
using platform::CountedString;

// A writer that takes the frames' numbers and answers as told: it holds
// every frame until Open, and fails with `error` at frame `failAt`.
class ScriptedWriter {
 public:
  imaging::WriteFileFn Fn() {
    return [this](const imaging::FrameRecorder::Frame& frame, const std::string& path) {
      std::unique_lock<std::mutex> lock(mutex_);
      gate_.wait(lock, [&] { return open_; });
      numbers.push_back(frame.number);
      names.push_back(std::filesystem::path(path).filename().string());
      return frame.number == failAt ? error : 0;
    };
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    gate_.notify_all();
  }
  std::int64_t failAt = -1;
  int error = 0;
  std::vector<std::int64_t> numbers;
  std::vector<std::string> names;

 private:
  std::mutex mutex_;
  std::condition_variable gate_;
  bool open_ = false;
};

// Makes a grey gradient whose bytes wrap at 256: the pixel at x 5, y 2 with seed 1 is 35 + 6 + 1 =
// 42. The file test below works out the same sum to check a decoded image.
platform::Ref<imaging::ImageBuffer> Frame(int width, int height, int seed) {
  auto buffer = platform::MakeComponent<imaging::ImageBuffer>();
  buffer->SetFormat(width, height);
  components::PixelSpan px = buffer->GetPixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      px.data[y * px.stride + x] = static_cast<std::uint8_t>(x * 7 + y * 3 + seed);
  }
  buffer->raw_MarkChanged();
  return buffer;
}

// The progress once the writer has ended (bounded: a hang fails the test).
RecordProgress Ended(imaging::FrameRecorder& recorder) {
  RecordProgress p;
  // At least 20 seconds in all, as each of the 20000 rounds sleeps for a millisecond or more.
  for (int i = 0; i < 20000; ++i) {
    p = recorder.GetProgress();
    // Any state other than these two counts as an end, failures included, so callers must check
    // which one they got.
    if (p.state != RecordState::kRecording && p.state != RecordState::kFinishing) return p;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A non-fatal failure, because the ASSERT macros cannot be used in a function that returns a
  // value. The caller still gets the last progress read.
  ADD_FAILURE() << "the recording never ended";
  return p;
}

// One run of the scripted writer. `expected` lists the frames written, the frames dropped, the end
// state and the error number, in that order.
struct ScriptCase {
  const char* what;
  std::int64_t failAt;
  int error;
  int frames;  // added while the writer holds them, then the writer goes on
  RecordProgress expected;
};

// GoogleTest finds this through the argument's namespace and prints the label instead of the
// struct's raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.what; }

class RecorderScript : public testing::TestWithParam<ScriptCase> {
 protected:
  TempFolder folder_;
};

TEST_P(RecorderScript, CountsWhatWasWrittenAndWhatWasNot) {
  const ScriptCase& c = GetParam();
  ScriptedWriter writer;
  writer.failAt = c.failAt;
  writer.error = c.error;
  auto recorder = platform::MakeComponent<imaging::FrameRecorder>(imaging::ImageFileSinks(writer.Fn()));
  recorder->Start(CountedString::FromText(folder_.path().string()), CountedString::FromText("run"),
                  RecordFormat::kPng, components::PixelType::kGray8);
  const auto frame = Frame(64, 4, 0);
  for (int i = 0; i < c.frames; ++i) recorder->Add(frame.get());
  recorder->Finish();
  writer.Open();
  const RecordProgress p = Ended(*recorder);
  EXPECT_EQ(p.written, c.expected.written);
  EXPECT_EQ(p.dropped, c.expected.dropped);
  EXPECT_EQ(p.state, c.expected.state);
  EXPECT_EQ(p.error, c.expected.error);
  // Frames are numbered as they come, the dropped ones included.
  ASSERT_FALSE(writer.names.empty());
  EXPECT_EQ(writer.names.front(), "run000000.png");
  for (std::size_t i = 0; i < writer.numbers.size(); ++i)
    EXPECT_EQ(writer.numbers[i], static_cast<std::int64_t>(i));
  // Frames added after the end change nothing.
  recorder->Add(frame.get());
  EXPECT_EQ(recorder->GetProgress().dropped, p.dropped);
}

constexpr auto kQueue = static_cast<std::int64_t>(imaging::FrameRecorder::kQueueFrames);

// In "queue full" the writer holds the first frame while twelve are added, yet exactly `kQueue`
// are written, so a frame in the writer's hands still takes up a place. In "write error" frames 0
// and 1 are written, and the failing frame 2 counts as dropped along with 3, 4 and 5, which makes
// four. ENOSPC ends in a state of its own, apart from other write errors.
INSTANTIATE_TEST_SUITE_P(
    , RecorderScript,
    testing::Values(ScriptCase{"all written", -1, 0, 5, {5, 0, RecordState::kDone, 0}},
                    ScriptCase{"queue full", -1, 0, 12, {kQueue, 12 - kQueue, RecordState::kDone, 0}},
                    ScriptCase{"write error", 2, EIO, 6, {2, 4, RecordState::kWriteFailed, EIO}},
                    ScriptCase{"full disk", 0, ENOSPC, 3, {0, 3, RecordState::kDiskFull, ENOSPC}}),
    testsupport::PrintedName());

// The byte at `x` of row `y` of frame `seed`, whatever the pixel type.
std::uint8_t PatternByte(std::size_t x, int y, std::int64_t seed) {
  // For x 2, y 1, seed 3 this is 14 + 13 + 93 = 120. As 31 is odd, two seeds less than 256 apart
  // give different bytes at every position, so even a one-pixel frame shows whose pixels it holds.
  return static_cast<std::uint8_t>(x * 7 + static_cast<std::size_t>(y) * 13 +
                                   static_cast<std::size_t>(seed) * 31);
}

// Fills `buffer` as a capture does: into the store it gives to be filled.
void FillPattern(components::IImageBuffer* buffer, std::int64_t seed) {
  components::PixelSpan px;
  ASSERT_EQ(buffer->raw_GetPixelsToFill(&px), platform::S_OK);
  const std::size_t row = static_cast<std::size_t>(px.width) * components::BytesPerPixel(px.type);
  for (int y = 0; y < px.height; ++y) {
    for (std::size_t x = 0; x < row; ++x)
      px.data[static_cast<std::size_t>(y) * px.stride + x] = PatternByte(x, y, seed);
  }
  buffer->raw_MarkChanged();
}

// Every frame the writer is given holds the pixels of its own number, rows
// packed: those written while later frames are captured into the same
// buffer included (the program's buffer lends its store to the writer, and
// the next capture fills another; a buffer that lends none is copied into
// the recorder's reused memory), whatever the rows' length and alignment.
TEST(RecorderFrames, EachFrameKeepsItsOwnPixelsWhileTheWriterHoldsIt) {
  struct Shape {
    const char* what;
    int width, height;
    components::PixelType type;
    int pad;  // bytes between rows; -1 for the program's own buffer
  };
  using components::PixelType;
  for (const Shape& c : {Shape{"one pixel", 1, 1, PixelType::kGray8, -1},
                         Shape{"17 grey bytes a row", 17, 5, PixelType::kGray8, -1},
                         Shape{"45 colour pixels a row", 45, 3, PixelType::kRgb8, -1},
                         Shape{"16-bit, 33 a row", 33, 7, PixelType::kGray16, -1},
                         Shape{"a wide frame", 2048, 40, PixelType::kGray8, -1},
                         Shape{"rows with gaps", 21, 6, PixelType::kRgb8, 13}}) {
    SCOPED_TRACE(c.what);
    std::mutex mutex;
    std::condition_variable gate;
    int permits = 0;  // frames the writer may write before it waits again
    std::vector<std::string> faults;
    auto recorder = platform::MakeComponent<imaging::FrameRecorder>(
        imaging::ImageFileSinks([&](const imaging::FrameRecorder::Frame& frame, const std::string& path) {
          std::unique_lock<std::mutex> lock(mutex);
          gate.wait(lock, [&] { return permits > 0; });
          --permits;
          // The file's name says which frame it must hold: "p" and six digits.
          const std::int64_t number = std::stoll(std::filesystem::path(path).stem().string().substr(1));
          const components::PixelSpan& px = frame.span;
          const std::size_t row = static_cast<std::size_t>(c.width) * components::BytesPerPixel(c.type);
          if (px.width != c.width || px.height != c.height || px.type != c.type ||
              static_cast<std::size_t>(px.stride) != row) {
            faults.push_back("frame " + std::to_string(number) + ": shape");
            return 0;
          }
          for (int y = 0; y < px.height; ++y) {
            for (std::size_t x = 0; x < row; ++x) {
              if (px.data[static_cast<std::size_t>(y) * row + x] != PatternByte(x, y, number)) {
                faults.push_back("frame " + std::to_string(number) + " row " + std::to_string(y) + " byte " +
                                 std::to_string(x));
                return 0;
              }
            }
          }
          return 0;
        }));
    TempFolder folder;
    recorder->Start(CountedString::FromText(folder.path().string()), CountedString::FromText("p"),
                    RecordFormat::kTiff, c.type);
    platform::Ref<imaging::ImageBuffer> own;
    platform::Ref<SpanBuffer> padded;
    std::vector<std::uint8_t> paddedPixels;
    components::IImageBuffer* buffer = nullptr;
    if (c.pad < 0) {
      own = platform::MakeComponent<imaging::ImageBuffer>();
      own->SetFormatOf(c.width, c.height, c.type, c.type == PixelType::kGray16 ? 12 : 8);
      buffer = own.get();
    } else {
      const int stride = c.width * components::BytesPerPixel(c.type) + c.pad;
      paddedPixels.assign(static_cast<std::size_t>(stride) * c.height, 0xEE);
      padded = platform::MakeComponent<SpanBuffer>(
          components::PixelSpan{paddedPixels.data(), c.width, c.height, stride, c.type, 8});
      buffer = padded.get();
    }
    auto release = [&](int n) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        permits += n;
      }
      gate.notify_all();
    };
    auto writtenReach = [&](std::int64_t n) {
      for (int i = 0; i < 20000 && recorder->GetProgress().written < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // A full queue, written; then, while the writer holds the first of the
    // next ones, more frames into the memory the written ones had.
    std::int64_t number = 0;
    for (; number < kQueue; ++number) {
      FillPattern(buffer, number);
      recorder->Add(buffer);
    }
    release(static_cast<int>(kQueue));
    writtenReach(kQueue);
    for (; number < 3 * kQueue; ++number) {
      FillPattern(buffer, number);
      recorder->Add(buffer);
      if (number == kQueue + 2) release(static_cast<int>(kQueue));
    }
    recorder->Finish();
    release(static_cast<int>(3 * kQueue));
    const RecordProgress p = Ended(*recorder);
    EXPECT_EQ(p.state, RecordState::kDone);
    EXPECT_EQ(p.written + p.dropped, 3 * kQueue);
    EXPECT_GT(p.written, kQueue);
    EXPECT_TRUE(faults.empty()) << faults.front();
  }
}

// A recorded BMP is byte for byte the file a save of the same image writes,
// its rows taken from the frame: padded rows, more rows than one write can
// take, and colour, which is encoded whole.
TEST(RecorderFiles, BmpFramesAreTheFilesASaveWrites) {
  struct Shape {
    int width, height;
    components::PixelType type;
  };
  using components::PixelType;
  TempFolder folder;
  int n = 0;
  for (const Shape& c :
       {Shape{1, 1, PixelType::kGray8}, Shape{3, 2, PixelType::kGray8}, Shape{5, 7, PixelType::kGray8},
        Shape{96, 6, PixelType::kGray8}, Shape{2, 2500, PixelType::kGray8}, Shape{5, 3, PixelType::kRgb8}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    auto buffer = platform::MakeComponent<imaging::ImageBuffer>();
    buffer->SetFormatOf(c.width, c.height, c.type, 8);
    FillPattern(buffer.get(), n);
    imaging::FrameRecorder::Frame frame;
    frame.span = buffer->GetPixels();
    frame.format = RecordFormat::kBmp;
    const std::filesystem::path file = folder / ("b" + std::to_string(n++) + ".bmp");
    imaging::WriteScratch scratch;
    ASSERT_EQ(imaging::WriteFrameFile(frame, folder.path().string(), file.string(), scratch), 0);
    std::vector<std::uint8_t> saved;
    ASSERT_EQ(imaging::EncodeImage(frame.span, imaging::ImageFormat::kBmp, saved), imaging::kFileOk);
    EXPECT_EQ(ReadAll(file), std::string(saved.begin(), saved.end()));
  }
}

TEST(RecorderStart, RefusesWhatWouldOverwriteOrCannotBeWritten) {
  TempFolder folder;
  // Of many names that exist, the first one is named, whatever order the
  // folder lists them in.
  folder.Write("shot000003.tif", "mine");
  for (int n = 40; n > 3; --n) folder.Write("shot0000" + std::to_string(n) + ".tif", "mine");
  folder.Write("shot000003.bmp.txt", "");  // not one of the names
  folder.Write("index.csv", "");
  folder.Write("clip.mp4", "");
  std::filesystem::create_directory(folder / "locked");
  ::chmod((folder / "locked").c_str(), 0555);
  struct Case {
    std::string folder;
    std::string base;
    RecordFormat format;
    components::PixelType type;
    std::int32_t code;
    std::string named;  // in the reason
  };
  using components::PixelType;
  const std::string f = folder.path().string();
  for (const Case& c :
       {Case{f, "shot", RecordFormat::kTiff, PixelType::kGray8, imaging::kRecorderNameExists,
             "shot000003.tif"},
        Case{f, "index", RecordFormat::kPng, PixelType::kGray8, imaging::kRecorderNameExists, "index.csv"},
        Case{f + "/none", "shot", RecordFormat::kBmp, PixelType::kGray8, imaging::kRecorderNoFolder, "none"},
        Case{f, "a/b", RecordFormat::kBmp, PixelType::kGray8, imaging::kRecorderBadName, "a/b"},
        Case{f, "", RecordFormat::kBmp, PixelType::kGray8, imaging::kRecorderBadName, ""},
        Case{f + "/locked", "shot", RecordFormat::kBmp, PixelType::kGray8, imaging::kRecorderFolderReadOnly,
             "locked"},
        Case{f, "deep", RecordFormat::kBmp, PixelType::kGray16, imaging::kRecorderFormatCannotHold,
             "16ビット"},
        Case{f, "deep", RecordFormat::kPng, PixelType::kGray16, imaging::kRecorderOk, ""},
        Case{f, "clip", RecordFormat::kMp4, PixelType::kGray8, imaging::kRecorderNameExists, "clip.mp4"},
        Case{f, "clip", RecordFormat::kMkv, PixelType::kGray16, imaging::kRecorderOk, ""},
        Case{f, "shot", RecordFormat::kBmp, PixelType::kGray8, imaging::kRecorderOk, ""}}) {
    auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
    const platform::Status s = recorder->raw_Start(CountedString::FromText(c.folder),
                                                   CountedString::FromText(c.base), c.format, c.type);
    EXPECT_EQ(recorder->GetErrorCode(), c.code) << c.folder << " " << c.base;
    EXPECT_EQ(platform::Succeeded(s), c.code == imaging::kRecorderOk);
    EXPECT_NE(recorder->GetErrorText().find(c.named), std::string::npos) << recorder->GetErrorText();
    if (c.code == imaging::kRecorderNameExists) {
      EXPECT_EQ(recorder->GetErrorText(), "同じ名前のファイルがあります。上書きはしません: " + c.named);
    }
    if (platform::Succeeded(s)) {
      EXPECT_FALSE(platform::Succeeded(recorder->raw_Start(CountedString::FromText(c.folder),
                                                           CountedString::FromText("x"), c.format, c.type)))
          << "a second start while recording";
    }
  }
  ::chmod((folder / "locked").c_str(), 0755);
}

TEST(RecorderFiles, CompleteFilesUnderTheirNamesAndNothingReplaced) {
  TempFolder folder;
  for (const RecordFormat format : {RecordFormat::kBmp, RecordFormat::kPng, RecordFormat::kTiff}) {
    auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
    const std::string base = "f" + std::to_string(static_cast<int>(format)) + "_";
    recorder->Start(CountedString::FromText(folder.path().string()), CountedString::FromText(base), format,
                    components::PixelType::kGray8);
    const std::string ext = imaging::ExtensionOf(format);
    // A file that turns up under the third name after the start stays as it is.
    folder.Write(base + "000002" + ext, "someone else's");
    for (int i = 0; i < 3; ++i) {
      recorder->Add(Frame(96, 6, i).get());
      // One at a time, so that the third meets the file.
      for (int k = 0;
           k < 20000 && recorder->GetProgress().written + recorder->GetProgress().dropped < i + 1 &&
           recorder->GetProgress().state == RecordState::kRecording;
           ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const RecordProgress p = Ended(*recorder);
    EXPECT_EQ(p.written, 2);
    EXPECT_EQ(p.state, RecordState::kWriteFailed);
    EXPECT_EQ(p.error, EEXIST);
    EXPECT_EQ(ReadAll(folder / (base + "000002" + ext)), "someone else's");
    for (int i = 0; i < 2; ++i) {
      const QImage image(
          QString::fromStdString((folder / (base + "00000" + std::to_string(i) + ext)).string()));
      ASSERT_EQ(image.width(), 96) << i << ext;
      EXPECT_EQ(image.convertToFormat(QImage::Format_Grayscale8).pixelColor(5, 2).red(),
                (5 * 7 + 2 * 3 + i) & 0xFF);
    }
  }
  // Nothing but the frames and the stranger's files.
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

}  // namespace
}  // namespace imaging_test

namespace imaging_test {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::string text = ReadAll(file);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The index beside the frames: a line per frame written with the camera's
// stamp (empty where it gives none), then the three counts; what the queue
// could not take and what the camera lost are counted, not listed.
TEST(RecorderIndex, ListsTheFramesWrittenWithTheirStampsAndEndsWithTheCounts) {
  TempFolder folder;
  ScriptedWriter writer;
  auto recorder = platform::MakeComponent<imaging::FrameRecorder>(imaging::ImageFileSinks(writer.Fn()));
  recorder->Start(CountedString::FromText(folder.path().string()), CountedString::FromText("cam"),
                  RecordFormat::kBmp, components::PixelType::kGray8);
  std::vector<std::uint8_t> pixels(8 * 2, 9);
  const components::PixelSpan px{pixels.data(), 8, 2, 8, components::PixelType::kGray8, 8};
  const components::FrameStamp stamps[] = {{501, 7000000000, 1700000000000000001},
                                           {502, -1, 1700000000000000002}};
  for (const auto& stamp : stamps) ASSERT_EQ(recorder->raw_AddFrame(&px, &stamp), platform::S_OK);
  ASSERT_EQ(recorder->raw_CountMissing(3, 0), platform::S_OK);
  const components::FrameStamp late{600, 1, 2};
  for (std::int64_t i = 0; i < kQueue; ++i) recorder->raw_AddFrame(&px, &late);  // the queue fills
  recorder->Finish();
  writer.Open();
  const RecordProgress p = Ended(*recorder);
  ASSERT_EQ(p.state, RecordState::kDone);
  EXPECT_EQ(p.lost, 3);
  EXPECT_EQ(p.written + p.dropped, 2 + kQueue);
  const std::vector<std::string> lines = Lines(folder / "cam.csv");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + p.written + 3));
  EXPECT_EQ(lines[0], "ファイル,カメラのフレーム番号,カメラの時刻(ns),ホストの時刻(ns)");
  EXPECT_EQ(lines[1], "cam000000.bmp,501,7000000000,1700000000000000001");
  EXPECT_EQ(lines[2], "cam000001.bmp,502,,1700000000000000002");
  const std::size_t end = lines.size() - 3;
  EXPECT_EQ(lines[end], "書き込み," + std::to_string(p.written) + ",,");
  EXPECT_EQ(lines[end + 1], "カメラからの欠落,3,,");
  EXPECT_EQ(lines[end + 2], "取りこぼし," + std::to_string(p.dropped) + ",,");
}

}  // namespace
}  // namespace imaging_test
