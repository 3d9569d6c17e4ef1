// The video file writer: what it writes read back with FFmpeg's own
// decoders, the times of its frames, and what a failure leaves behind.
#include "files/video_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "base/creation.h"
#include "files/frame_recorder.h"
#include "imaging_test_util.h"
#include "support/test_names.h"
#include "values/image_buffer.h"

namespace imaging_test {
namespace {

using components::PixelSpan;
using components::PixelType;
using imaging::VideoFileWriter;
using imaging::VideoFormat;
using imaging::VideoFrameStamp;
using imaging::VideoKind;

// Frame `n` of a format: every byte different from its neighbours and from
// the same byte of other frames; 16-bit samples stay within `bits`.
std::vector<std::uint8_t> Pattern(const VideoFormat& f, int n) {
  const std::size_t row = static_cast<std::size_t>(f.width) * components::BytesPerPixel(f.type);
  std::vector<std::uint8_t> bytes(row * static_cast<std::size_t>(f.height));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 37 + n * 101 + i / row);
  if (f.type == PixelType::kGray16) {
    const unsigned mask = (1u << f.bits) - 1;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const unsigned v = (bytes[i] | bytes[i + 1] << 8) & mask;
      bytes[i] = static_cast<std::uint8_t>(v);
      bytes[i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  return bytes;
}

PixelSpan SpanOf(const VideoFormat& f, std::vector<std::uint8_t>& bytes) {
  PixelSpan px;
  px.data = bytes.data();
  px.width = f.width;
  px.height = f.height;
  px.stride = f.width * components::BytesPerPixel(f.type);
  px.type = f.type;
  px.bits = f.bits;
  return px;
}

// What a video holds, as FFmpeg reads it.
struct ReadBack {
  std::string codec;
  std::string pixelFormat;
  std::int64_t streamFrames = 0;  // as the container says
  double frameRate = 0;           // the stream's average rate
  double seconds = 0;             // the file's duration
  std::vector<std::int64_t> ptsUs;
  std::vector<std::vector<std::uint8_t>> frames;  // packed rows: gray, gray16le or R, G, B
};

ReadBack Read(const std::string& path) {
  ReadBack out;
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "FFmpeg cannot open " << path;
    return out;
  }
  avformat_find_stream_info(in, nullptr);
  AVStream* st = in->streams[0];
  const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* c = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(c, st->codecpar);
  EXPECT_EQ(avcodec_open2(c, decoder, nullptr), 0);
  out.codec = decoder->name;
  out.streamFrames = st->nb_frames;
  out.frameRate = av_q2d(st->avg_frame_rate);
  out.seconds = static_cast<double>(in->duration) / AV_TIME_BASE;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto drain = [&] {
    while (avcodec_receive_frame(c, frame) == 0) {
      out.pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
      out.ptsUs.push_back(av_rescale_q(frame->best_effort_timestamp, st->time_base, AVRational{1, 1000000}));
      std::vector<std::uint8_t> bytes;
      for (int y = 0; y < frame->height; ++y) {
        const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        if (frame->format == AV_PIX_FMT_BGR0) {
          for (int x = 0; x < frame->width; ++x)
            bytes.insert(bytes.end(), {row[4 * x + 2], row[4 * x + 1], row[4 * x]});
        } else {
          const int size = frame->format == AV_PIX_FMT_GRAY16LE ? 2 : 1;
          bytes.insert(bytes.end(), row, row + static_cast<std::ptrdiff_t>(frame->width) * size);
        }
      }
      out.frames.push_back(std::move(bytes));
    }
  };
  while (av_read_frame(in, pkt) >= 0) {
    if (avcodec_send_packet(c, pkt) == 0) drain();
    av_packet_unref(pkt);
  }
  avcodec_send_packet(c, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  avformat_close_input(&in);
  return out;
}

// Writes `frames` frames of the pattern, 20 ms apart on the camera's clock.
int Record(const std::string& path, VideoKind kind, const VideoFormat& f, int frames) {
  VideoFileWriter writer;
  if (const int e = writer.Open(path, kind, f); e != 0) return e;
  for (int n = 0; n < frames; ++n) {
    std::vector<std::uint8_t> bytes = Pattern(f, n);
    const VideoFrameStamp stamp{5'000'000'000 + n * 20'000'000LL, 0};
    if (const int e = writer.Write(SpanOf(f, bytes), stamp); e != 0) return e;
  }
  return writer.Close();
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct RoundTrip {
  const char* what;
  VideoFormat format;
  int frames;
  const char* pixelFormat;  // as decoded
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class LosslessVideo : public testing::TestWithParam<RoundTrip> {
 protected:
  TempFolder folder_;
};

TEST_P(LosslessVideo, DecodesToTheFramesRecordedByteForByte) {
  const RoundTrip& c = GetParam();
  const std::string path = (folder_ / "run.mkv").string();
  ASSERT_EQ(Record(path, VideoKind::kLossless, c.format, c.frames), 0);
  const ReadBack back = Read(path);
  EXPECT_EQ(back.codec, "ffv1");
  EXPECT_EQ(back.pixelFormat, c.pixelFormat);
  ASSERT_EQ(back.frames.size(), static_cast<std::size_t>(c.frames));
  for (int n = 0; n < c.frames; ++n) EXPECT_EQ(back.frames[n], Pattern(c.format, n)) << "frame " << n;
}

INSTANTIATE_TEST_SUITE_P(
    , LosslessVideo,
    testing::Values(RoundTrip{"grey 8 bit", {64, 48, PixelType::kGray8, 8, 50}, 3, "gray"},
                    RoundTrip{"grey 12 bit odd size", {33, 17, PixelType::kGray16, 12, 50}, 4, "gray16le"},
                    RoundTrip{"grey 16 bit", {20, 10, PixelType::kGray16, 16, 0}, 2, "gray16le"},
                    RoundTrip{"RGB odd width", {31, 9, PixelType::kRgb8, 8, 30}, 3, "bgr0"},
                    RoundTrip{"one frame one pixel", {1, 1, PixelType::kGray8, 8, 50}, 1, "gray"},
                    RoundTrip{"many frames", {16, 16, PixelType::kGray8, 8, 100}, 60, "gray"}),
    testsupport::PrintedName());

struct SharedCase {
  const char* what;
  VideoFormat format;
  int width;  // as encoded: odd sizes lose their last column or row
  int height;
};

void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.what; }

class SharedVideo : public testing::TestWithParam<SharedCase> {
 protected:
  TempFolder folder_;
};

TEST_P(SharedVideo, HoldsEveryFrameAtTheCamerasRate) {
  const SharedCase& c = GetParam();
  const std::string path = (folder_ / "run.mp4").string();
  ASSERT_EQ(Record(path, VideoKind::kShared, c.format, 20), 0);
  const ReadBack back = Read(path);
  EXPECT_EQ(back.codec, "h264");
  EXPECT_EQ(back.pixelFormat, "yuv420p");
  EXPECT_EQ(back.streamFrames, 20);
  EXPECT_EQ(back.frames.size(), 20u);
  EXPECT_NEAR(back.frameRate, 50.0, 0.01);
  // The last frame lasts as long as the one before: a player shows all 20.
  EXPECT_NEAR(back.seconds, 20 * 0.02, 0.001);
  ASSERT_FALSE(back.frames.empty());
  EXPECT_EQ(back.frames[0].size(), static_cast<std::size_t>(c.width) * c.height);
}

INSTANTIATE_TEST_SUITE_P(
    , SharedVideo,
    testing::Values(SharedCase{"grey 8 bit", {64, 48, PixelType::kGray8, 8, 50}, 64, 48},
                    // As the recorder gives them: the rate only in the frames' times.
                    SharedCase{"no rate given", {64, 48, PixelType::kGray8, 8, 0}, 64, 48},
                    SharedCase{"grey 12 bit", {64, 48, PixelType::kGray16, 12, 50}, 64, 48},
                    SharedCase{"RGB odd size", {65, 33, PixelType::kRgb8, 8, 50}, 64, 32}),
    testsupport::PrintedName());

TEST(SharedVideoEncoder, IsNamed) { EXPECT_FALSE(imaging::SharedVideoEncoderName().empty()); }

// The 16-bit grey of a shared video is what the view shows: the top eight
// significant bits, in the limited range of video (16 .. 235).
TEST(SharedVideoPixels, ShowDeepGreyAsTheViewDoes) {
  TempFolder folder;
  const std::string path = (folder / "grey.mp4").string();
  const VideoFormat f{32, 32, PixelType::kGray16, 12, 25};
  VideoFileWriter writer;
  ASSERT_EQ(writer.Open(path, VideoKind::kShared, f), 0);
  for (const unsigned sample : {0u, 2048u, 4095u}) {
    std::vector<std::uint8_t> bytes(32 * 32 * 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      bytes[i] = static_cast<std::uint8_t>(sample);
      bytes[i + 1] = static_cast<std::uint8_t>(sample >> 8);
    }
    ASSERT_EQ(writer.Write(SpanOf(f, bytes), {-1, 40'000'000LL * sample}), 0);
  }
  ASSERT_EQ(writer.Close(), 0);
  const ReadBack back = Read(path);
  ASSERT_EQ(back.frames.size(), 3u);
  const int expected[] = {16, 16 + (128 * 219 + 127) / 255, 235};
  for (std::size_t n = 0; n < 3; ++n) EXPECT_NEAR(back.frames[n][32 * 16 + 16], expected[n], 2) << n;
}

struct TimeCase {
  const char* what;
  std::vector<VideoFrameStamp> stamps;
  std::vector<std::int64_t> ptsMs;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.what; }

class VideoTimes : public testing::TestWithParam<TimeCase> {
 protected:
  TempFolder folder_;
};

TEST_P(VideoTimes, FollowTheStampsWithTheirGaps) {
  const TimeCase& c = GetParam();
  for (const VideoKind kind : {VideoKind::kLossless, VideoKind::kShared}) {
    const std::string path = (folder_ / (kind == VideoKind::kLossless ? "t.mkv" : "t.mp4")).string();
    const VideoFormat f{16, 16, PixelType::kGray8, 8, 50};
    VideoFileWriter writer;
    ASSERT_EQ(writer.Open(path, kind, f), 0);
    for (std::size_t n = 0; n < c.stamps.size(); ++n) {
      std::vector<std::uint8_t> bytes = Pattern(f, static_cast<int>(n));
      ASSERT_EQ(writer.Write(SpanOf(f, bytes), c.stamps[n]), 0);
    }
    ASSERT_EQ(writer.Close(), 0);
    std::vector<std::int64_t> pts = Read(path).ptsUs;
    std::sort(pts.begin(), pts.end());  // H.264 may hand frames back out of order
    ASSERT_EQ(pts.size(), c.ptsMs.size()) << path;
    for (std::size_t n = 0; n < pts.size(); ++n) {
      // Within the container's tick (Matroska's millisecond), and rising.
      EXPECT_NEAR(static_cast<double>(pts[n]), 1000.0 * static_cast<double>(c.ptsMs[n]), 1000.0) << path << n;
      if (n > 0) {
        EXPECT_GT(pts[n], pts[n - 1]) << path << n;
      }
    }
  }
}

constexpr std::int64_t kMs = 1'000'000;

INSTANTIATE_TEST_SUITE_P(
    , VideoTimes,
    testing::Values(
        // The camera's clock wins over the host's, which jitters here.
        TimeCase{"camera stamps with a gap",
                 {{900 * kMs, 7 * kMs},
                  {920 * kMs, 31 * kMs},
                  {940 * kMs, 44 * kMs},
                  {1000 * kMs, 99 * kMs},
                  {1020 * kMs, 100 * kMs}},
                 {0, 20, 40, 100, 120}},
        TimeCase{"host times without camera stamps",
                 {{-1, 50 * kMs}, {-1, 90 * kMs}, {-1, 210 * kMs}},
                 {0, 40, 160}},
        // A stamp that goes back (a camera reset) still moves the video on.
        TimeCase{"stamp going back", {{500 * kMs, 0}, {520 * kMs, 0}, {10 * kMs, 0}}, {0, 20, 20}}),
    testsupport::PrintedName());

TEST(VideoName, AnExistingFileRefusesTheStart) {
  TempFolder folder;
  folder.Write("run.mkv", "keep");
  VideoFileWriter writer;
  EXPECT_EQ(
      writer.Open((folder / "run.mkv").string(), VideoKind::kLossless, {8, 8, PixelType::kGray8, 8, 50}),
      EEXIST);
  std::ifstream in(folder / "run.mkv");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"run.mkv"});
}

// Whatever stops a recording before its end leaves nothing under its names.
TEST(VideoFailure, LeavesNoFileUnderTheName) {
  const VideoFormat f{64, 64, PixelType::kGray8, 8, 50};
  std::vector<std::uint8_t> bytes = Pattern(f, 0);
  {
    SCOPED_TRACE("dropped unclosed");
    TempFolder folder;
    {
      VideoFileWriter writer;
      ASSERT_EQ(writer.Open((folder / "a.mkv").string(), VideoKind::kLossless, f), 0);
      ASSERT_EQ(writer.Write(SpanOf(f, bytes), {}), 0);
    }
    EXPECT_TRUE(Names(folder.path()).empty());
  }
  {
    // The file may not grow past a few kilobytes: the writes fail as on a full disk.
    SCOPED_TRACE("writes failing");
    TempFolder folder;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    VideoFileWriter writer;
    int e = writer.Open((folder / "a.mkv").string(), VideoKind::kLossless, f);
    for (int n = 0; e == 0 && n < 50; ++n) {
      bytes = Pattern(f, n);
      e = writer.Write(SpanOf(f, bytes), {-1, n * 20 * kMs});
    }
    if (e == 0) e = writer.Close();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(e, EFBIG);
    EXPECT_TRUE(Names(folder.path()).empty());
  }
}

// A frame that does not fit (the camera's format changed) is refused; the
// frames before it still make a whole video.
TEST(VideoFailure, AFrameOfAnotherSizeKeepsTheFramesBefore) {
  TempFolder folder;
  const VideoFormat f{64, 64, PixelType::kGray8, 8, 50};
  std::vector<std::uint8_t> bytes = Pattern(f, 0);
  const std::string path = (folder / "a.mkv").string();
  VideoFileWriter writer;
  ASSERT_EQ(writer.Open(path, VideoKind::kLossless, f), 0);
  ASSERT_EQ(writer.Write(SpanOf(f, bytes), {}), 0);
  PixelSpan other = SpanOf(f, bytes);
  other.width = 32;
  EXPECT_EQ(writer.Write(other, {}), EINVAL);
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(Read(path).frames, std::vector<std::vector<std::uint8_t>>{bytes});
}

TEST(VideoFailure, AKilledWriterLeavesNoFileUnderTheName) {
  TempFolder folder;
  const std::string path = (folder / "k.mkv").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const VideoFormat f{64, 64, PixelType::kGray8, 8, 50};
    VideoFileWriter writer;
    if (writer.Open(path, VideoKind::kLossless, f) != 0) _exit(2);
    for (int n = 0; n < 10; ++n) {
      std::vector<std::uint8_t> bytes = Pattern(f, n);
      writer.Write(SpanOf(f, bytes), {-1, n * 20 * kMs});
    }
    kill(getpid(), SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  for (const std::string& name : Names(folder.path())) EXPECT_NE(name, "k.mkv");
}

// The recorder's video: every frame taken into one file and its index, and
// a name taken meanwhile by someone else's file leaves that file alone.
TEST(RecorderVideo, OneFileOfTheFramesAndItsIndex) {
  using components::RecordFormat;
  using components::RecordState;
  for (const RecordFormat format : {RecordFormat::kMkv, RecordFormat::kMp4}) {
    for (const bool taken : {false, true}) {
      TempFolder folder;
      auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
      recorder->Start(platform::CountedString::FromText(folder.path().string()),
                      platform::CountedString::FromText("run"), format, PixelType::kGray8);
      const std::string name = std::string("run") + imaging::ExtensionOf(format);
      auto buffer = platform::MakeComponent<imaging::ImageBuffer>();
      buffer->SetFormat(96, 6);
      for (int i = 0; i < 3; ++i) {
        PixelSpan px = buffer->GetPixels();
        for (int k = 0; k < 96 * 6; ++k) px.data[k] = static_cast<std::uint8_t>(k + i);
        buffer->raw_MarkChanged();
        recorder->Add(buffer.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (taken) folder.Write(name, "someone else's");
      recorder->Finish();
      components::RecordProgress p;
      for (int k = 0; k < 20000; ++k) {
        p = recorder->GetProgress();
        if (p.state != RecordState::kRecording && p.state != RecordState::kFinishing) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      SCOPED_TRACE(name + (taken ? " taken" : ""));
      if (taken) {
        EXPECT_EQ(p.state, RecordState::kWriteFailed);
        EXPECT_EQ(p.error, EEXIST);
        EXPECT_EQ(p.written + p.dropped, 3);
        EXPECT_EQ(p.written, 0);
        std::ifstream in(folder / name);
        std::string kept;
        std::getline(in, kept);
        EXPECT_EQ(kept, "someone else's");
        EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"run.csv", name}));
        continue;
      }
      EXPECT_EQ(p.state, RecordState::kDone);
      EXPECT_EQ(p.written, 3);
      EXPECT_EQ(Read((folder / name).string()).frames.size(), 3u);
      // The index names each frame by its number in the video.
      std::ifstream index(folder / "run.csv");
      std::vector<std::string> lines;
      for (std::string line; std::getline(index, line);) lines.push_back(line);
      ASSERT_GE(lines.size(), 4u);
      EXPECT_EQ(lines[0].rfind("動画のフレーム番号,", 0), 0u) << lines[0];
      for (int n = 0; n < 3; ++n)
        EXPECT_EQ(lines[n + 1].rfind(std::to_string(n) + ",", 0), 0u) << lines[n + 1];
    }
  }
}

// A lossless video declares the rate the camera gave, whatever gaps its
// frames' times have: a reader lines the file up with the camera from it.
TEST(RecorderVideo, DeclaresTheCamerasRateWhateverTheGaps) {
  using components::RecordState;
  for (const double given : {0.0, 25.0}) {
    SCOPED_TRACE(given);
    TempFolder folder;
    auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
    recorder->Start(platform::CountedString::FromText(folder.path().string()),
                    platform::CountedString::FromText("run"), components::RecordFormat::kMkv,
                    PixelType::kGray8);
    if (given > 0) recorder->raw_SetFrameRate(given);
    auto buffer = platform::MakeComponent<imaging::ImageBuffer>();
    buffer->SetFormat(64, 4);
    // 25 a second with two frames lost after the third.
    std::int64_t n = 0;
    for (const std::int64_t ms : {0, 40, 80, 200, 240, 280}) {
      const PixelSpan px = buffer->GetPixels();
      const components::FrameStamp stamp{n++, ms * 1000000, 1000000000 + ms * 1000000};
      recorder->raw_AddFrame(&px, &stamp);
    }
    recorder->Finish();
    components::RecordProgress p;
    for (int k = 0; k < 20000; ++k) {
      p = recorder->GetProgress();
      if (p.state != RecordState::kRecording && p.state != RecordState::kFinishing) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(p.state, RecordState::kDone);
    const ReadBack back = Read((folder / "run.mkv").string());
    EXPECT_EQ(back.frames.size(), 6u);
    // Unless the camera's rate is given, the reader has only the times, and
    // the gap makes them no steady 25 a second.
    if (given > 0) {
      EXPECT_NEAR(back.frameRate, given, 1e-6);
    } else {
      EXPECT_FALSE(std::abs(back.frameRate - 25.0) < 0.5) << back.frameRate;
    }
  }
}

}  // namespace
}  // namespace imaging_test
