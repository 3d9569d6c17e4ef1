#pragma once

// One recording from its start to its end, without a window: the dialog
// starts it, hands it the free run's frames and polls it on its timer, and
// `--record` does the same from the command line.

#include <cstdint>
#include <string>

#include "base/component.h"
#include "components/frame_recorder.h"
#include "components/image_buffer.h"
#include "components/image_file.h"
#include "components/stream_tap.h"
#include "components/video_device.h"

// What a recording writes and for how long, as last chosen.
struct RecordChoice {
  std::string folder;
  std::string baseName = "frame";
  int format = 0;  // the list's index: components::RecordFormat's value
  int limit = 0;   // 0: by count, 1: by time
  int frameCount = 100;
  int seconds = 10;
  int every = 1;  // every n-th frame is recorded
};

class RecordingSession {
 public:
  // Where the frames come from: every frame the camera sends (a camera that
  // streams), or the frames the free run captures (the simulated camera,
  // which makes a frame only when asked).
  enum class Source { kCameraStream, kFreeRun };

  // Starts recording `device`'s frames, of `image`'s type, as `choice` says.
  // False with the reason in the user's words.
  bool Start(components::IVideoDevice* device, components::IImageBuffer* image, const RecordChoice& choice,
             std::string* why);
  Source source() const { return source_; }
  // Which source a recording of `device` would take, in the user's words,
  // with the camera's rate where it is known.
  static std::string SourceText(components::IVideoDevice* device);
  // "カメラ N fps" for a camera that streams and whose rate is known, else empty.
  static std::string CameraRateText(components::IVideoDevice* device);
  // Frames are being taken (until a limit, the user or a failure ends it).
  bool Taking() const { return taking_; }
  // A frame the free run captured (Source::kFreeRun only): every n-th is
  // recorded, and the limit may end the taking.
  void Take(components::IImageBuffer* frame);
  // Takes no more frames, for this reason; those taken are still written.
  void Finish(std::string reason);
  // Ends the taking at its time, at the tap's limit or when the writer gave
  // up; true once every frame taken is written or the writer gave up.
  bool Poll();

  components::RecordProgress Progress() const;
  // The camera's frames a second, 0 where they are not counted.
  double CameraRate() const;
  // Frames given to the recorder so far.
  std::int64_t Taken() const;

  // The counts, as the information line and the end message give them.
  static std::string CountsText(const components::RecordProgress& p);
  // What the information line says while it runs.
  std::string ProgressText() const;
  // The end message (after Poll gave true), and whether it reports a failure.
  std::string EndText(bool* failed) const;
  // Whether nothing was lost, dropped or left unwritten.
  bool Complete() const;

 private:
  Source source_ = Source::kFreeRun;
  RecordChoice choice_;
  platform::Ref<components::IFrameRecorder> recorder_;
  platform::Ref<components::IStopWatch> watch_;
  platform::Ref<components::IStreamTap> tap_;
  bool taking_ = false;
  std::int64_t seen_ = 0;  // free-run frames since the start
  std::int64_t taken_ = 0;
  std::string reason_;
};
