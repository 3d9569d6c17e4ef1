#pragma once

#include <cstdint>
#include <string>

#include "base/component.h"
#include "base/counted_string.h"
#include "components/image_buffer.h"

namespace components {

// The file format of a recording's frames: one image file each, or one
// video file of them all (Matroska with FFV1, lossless; MP4 with H.264,
// 8-bit for sharing).
enum class RecordFormat : std::int32_t { kBmp = 0, kPng = 1, kTiff = 2, kMkv = 3, kMp4 = 4 };

constexpr bool IsVideoFormat(RecordFormat format) {
  return format == RecordFormat::kMkv || format == RecordFormat::kMp4;
}

// Where a recording stands.
enum class RecordState : std::int32_t {
  kIdle = 0,         // not started
  kRecording = 1,    // taking frames
  kFinishing = 2,    // no more frames are taken; the queued ones are being written
  kDone = 3,         // every frame taken has been written
  kDiskFull = 4,     // ended: the disk is full
  kWriteFailed = 5,  // ended: a frame could not be written
};

// Where a frame came from: the camera's own frame number and time stamp
// (-1 where the camera gives none), and the host's clock (ns since 1970)
// when it arrived.
struct FrameStamp {
  std::int64_t cameraFrame = -1;
  std::int64_t cameraTimeNs = -1;
  std::int64_t hostTimeNs = 0;
};

struct RecordProgress {
  std::int64_t written = 0;  // frames whose files are complete
  std::int64_t dropped = 0;  // frames the queue could not take, or left unwritten by a failure
  RecordState state = RecordState::kIdle;
  std::int32_t error = 0;  // the system's error number of a failed write
  std::int64_t lost = 0;   // frames the camera sent that never arrived whole
};

// Records a sequence of frames into numbered image files or one video file,
// on a thread of its own: Add queues a frame in a bounded queue (the
// buffer's own store, held until it is written, where the buffer lends it;
// else a copy) and never waits for the disk. Each file is written under a
// temporary name and gets its own only when it is complete; an existing file
// is never replaced.
class IFrameRecorder : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IFrameRecorder";
  // Starts a recording of frames of `type` into `folder`: numbered files
  // (baseName + six-digit number + extension) or one video (baseName +
  // extension), and the index of frames
  // (baseName + ".csv"). Fails (GetErrorCode, GetErrorText) when the folder
  // cannot be written, the name cannot be used, a file of the recording's
  // names exists already, or the format cannot hold frames of `type`.
  virtual platform::Status raw_Start(const platform::CountedString& folder,
                                     const platform::CountedString& baseName, RecordFormat format,
                                     PixelType type) = 0;
  // The next frame: queued, or counted as dropped when the queue is full.
  // Frames added after the recording has ended are ignored.
  virtual platform::Status raw_Add(IImageBuffer* buffer) = 0;
  // The same for a frame straight from the camera's stream, with its stamp.
  // The pixels are copied before it returns.
  virtual platform::Status raw_AddFrame(const PixelSpan* pixels, const FrameStamp* stamp) = 0;
  // Counts frames of the recording that never arrived whole (`lost`), and
  // frames that arrived but could not be taken (`dropped`: not of the
  // recording's image). A negative `lost` takes back losses counted before
  // (a frame that came late after all).
  virtual platform::Status raw_CountMissing(std::int64_t lost, std::int64_t dropped) = 0;
  // The camera's rate of the recording's frames, for a video file's container
  // to declare; given after Start and before the first frame. A recorder
  // that writes no container ignores it.
  virtual platform::Status raw_SetFrameRate(double framesPerSecond) {
    (void)framesPerSecond;
    return platform::S_OK;
  }
  // Takes no more frames; the queued ones are still written.
  virtual platform::Status raw_Finish() = 0;
  virtual platform::Status raw_GetProgress(RecordProgress* progress) = 0;
  virtual platform::Status raw_GetErrorCode(std::int32_t* code) = 0;
  // The reason of the latest failure in the user's words (Japanese).
  virtual platform::Status raw_GetErrorText(platform::CountedString* text) = 0;

  void Start(const platform::CountedString& folder, const platform::CountedString& baseName,
             RecordFormat format, PixelType type) {
    platform::Check(raw_Start(folder, baseName, format, type));
  }
  void Add(IImageBuffer* buffer) { platform::Check(raw_Add(buffer)); }
  void Finish() { platform::Check(raw_Finish()); }
  RecordProgress GetProgress() {
    RecordProgress v;
    platform::Check(raw_GetProgress(&v));
    return v;
  }
  std::int32_t GetErrorCode() {
    std::int32_t v = 0;
    platform::Check(raw_GetErrorCode(&v));
    return v;
  }
  std::string GetErrorText() {
    platform::CountedString v;
    platform::Check(raw_GetErrorText(&v));
    return v.ToText();
  }

 protected:
  ~IFrameRecorder() = default;
};

}  // namespace components
