#pragma once

// A recording into one video file through FFmpeg's libraries: Matroska with
// FFV1, which keeps every sample as the camera gave it, or MP4 with H.264 in
// 8-bit 4:2:0 for ordinary players. Only this file's source includes
// FFmpeg's headers.
//
// The file is written unnamed in its folder (O_TMPFILE, else a hidden named
// file) and gets its name at Close, once the trailer (Matroska's cues, MP4's
// index) is written and the data synced: a write error, a full disk, a
// failed encoder or a killed program leaves no file under the name.

#include <cstdint>
#include <memory>
#include <string>

#include "components/image_buffer.h"

namespace imaging {

enum class VideoKind {
  kLossless,  // .mkv, FFV1: gray, gray16le or rgb24 as given
  kShared,    // .mp4, H.264 yuv420p 8-bit: 16-bit grey as the view shows it
};

// The frames' format, fixed for the whole file.
struct VideoFormat {
  std::int32_t width = 0;
  std::int32_t height = 0;
  components::PixelType type = components::PixelType::kGray8;
  std::int32_t bits = 8;
  double framesPerSecond = 0;  // the camera's rate; 0 when unknown (the container has none)
};

// When a frame was taken: the camera's time stamp (-1: none) and the host's
// clock when it arrived.
struct VideoFrameStamp {
  std::int64_t cameraTimeNs = -1;
  std::int64_t hostTimeNs = 0;
};

// The name of H.264's encoder in use ("libx264" where FFmpeg has it), empty
// when FFmpeg has none.
std::string SharedVideoEncoderName();

class VideoFileWriter {
 public:
  VideoFileWriter();
  ~VideoFileWriter();  // what was not closed goes, leaving nothing under the name
  VideoFileWriter(const VideoFileWriter&) = delete;
  VideoFileWriter& operator=(const VideoFileWriter&) = delete;

  // Starts the video `path`: 0, or EEXIST when the name exists, EINVAL for
  // a format the kind cannot take, ENOSYS when FFmpeg lacks the encoder, or
  // the system's error number.
  // The file gets the owner and permissions any new file gets there.
  int Open(const std::string& path, VideoKind kind, const VideoFormat& format);
  // Encodes one frame of the opened format. The first frame's time is the
  // video's zero; the later ones follow their camera time stamps where the
  // first frame had one, else the host's, so gaps stay gaps. 0 or an error
  // number. EINVAL refuses a frame that does not fit the format and keeps
  // the video; after any other error the file is lost and Close fails.
  int Write(const components::PixelSpan& px, const VideoFrameStamp& stamp);
  // Ends the video and gives it its name (never replacing a file): 0 or an
  // error number, and then no file is left under the name.
  int Close();
  // Drops the file being written.
  void Abort();

  std::int64_t FramesWritten() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace imaging
