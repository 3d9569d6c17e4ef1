// The sink of a recording into one video file: the frames go through the
// video file writer, the index names each by its number in the video.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "files/frame_recorder.h"
#include "files/frame_sink.h"
#include "files/video_file.h"

namespace imaging {

using components::PixelType;
using components::RecordFormat;

namespace {

class VideoFileSink final : public FrameSink {
 public:
  explicit VideoFileSink(RecordFormat format)
      : kind_(format == RecordFormat::kMkv ? VideoKind::kLossless : VideoKind::kShared),
        extension_(ExtensionOf(format)) {}

  // Grey of any depth and colour: the lossless kind keeps them as they are,
  // the shared kind shows them as the view does.
  bool Holds(PixelType, std::string*) const override { return true; }

  SinkRefusal Open(const std::string& folder, const std::string& base) override {
    if (kind_ == VideoKind::kShared && SharedVideoEncoderName().empty())
      return {kRecorderFormatCannotHold,
              "このFFmpegにはH.264の符号化器がありません。MKVで録画してください。"};
    const std::string name = base + extension_;
    path_ = folder + "/" + name;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0)
      return {kRecorderNameExists, "同じ名前のファイルがあります。上書きはしません: " + name};
    return {};
  }

  // The first frame opens the file in its size and type; a later one that
  // does not fit them is refused (EINVAL) and ends the recording, keeping
  // the frames before it.
  int Write(const RecordedFrame& frame) override {
    const components::PixelSpan& px = frame.span;
    if (!open_) {
      // The container declares the camera's rate where it was given; the
      // frames' own times carry the gaps either way.
      if (const int e = video_.Open(path_, kind_, {px.width, px.height, px.type, px.bits, fps_}); e != 0)
        return e;
      open_ = true;
    }
    const int e = video_.Write(px, {frame.stamp.cameraTimeNs, frame.stamp.hostTimeNs});
    if (e == 0) lastNumber_ = frame.number;
    return e;
  }

  int Close() override {
    if (!open_) return 0;
    open_ = false;
    return video_.Close();
  }

  bool OneFile() const override { return true; }

  void SetFrameRate(double framesPerSecond) override {
    if (!open_ && framesPerSecond > 0 && framesPerSecond < 1e6) fps_ = framesPerSecond;
  }

  const char* IndexColumn() const override { return "動画のフレーム番号"; }

  // The index asks right after each frame is written.
  void NameOf(std::int64_t number, std::string& out) const override {
    out = std::to_string(number == lastNumber_ ? video_.FramesWritten() - 1 : number);
  }

 private:
  VideoKind kind_;
  const char* extension_;
  std::string path_;
  VideoFileWriter video_;
  bool open_ = false;
  double fps_ = 0;  // the camera's rate; 0: not known
  std::int64_t lastNumber_ = -1;
};

}  // namespace

std::unique_ptr<FrameSink> MakeVideoSink(RecordFormat format) {
  return std::make_unique<VideoFileSink>(format);
}

}  // namespace imaging
