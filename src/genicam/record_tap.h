#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/component.h"
#include "components/frame_recorder.h"
#include "components/stream_tap.h"
#include "genicam/camera_link.h"
#include "genicam/genicam_device.h"
#include "genicam/rate_count.h"

namespace genicam {

// Where the camera's numbers of two frames in a row leave a gap: how many
// frames lie from `last` to `id` (1 for the next frame). GigE Vision's
// 16-bit numbers skip 0 when they wrap; a number that goes back otherwise
// (the camera started counting again) counts as the next frame.
std::uint64_t FrameStep(std::uint64_t last, std::uint64_t id);
// How many frames before `last` the frame `id` is when it came late
// (completed after later frames, within 1024 of them); 0 when it is not late.
std::uint64_t FramesBehind(std::uint64_t last, std::uint64_t id);

// The recording's side of the camera's stream: every frame the stream
// completes, on the stream's thread, becomes a frame of the recorder (every
// n-th of the camera), or a lost one where it never arrived whole or its
// number was skipped. Apart from the grabs of the view, which go on as ever.
class RecordTap {
 public:
  // Starts taking `link`'s frames into `recorder`, made into images as
  // `layout` says. False when the link has no tap.
  bool Start(CameraLink& link, const ImageLayout& layout, components::IFrameRecorder* recorder,
             const components::TapLimits& limits);
  void Stop(CameraLink& link);
  components::TapCounts Counts();

 private:
  // What the stream's thread calls.
  void OnFrame(const StreamFrame& seen);
  void Take(const StreamFrame& seen);
  // The recording's frames among positions [from, to) of the camera's.
  std::int64_t RecordingFrames(std::int64_t from, std::int64_t to) const;
  void End();

  std::mutex mutex_;  // guards what follows
  platform::Ref<components::IFrameRecorder> recorder_;
  ImageLayout layout_;
  components::TapLimits limits_;
  std::vector<std::uint8_t> image_;  // a frame made into the image, where it is not one already
  bool first_ = true;
  std::uint64_t lastId_ = 0;
  std::int64_t position_ = 0;  // the frame's place among the camera's since the start
  components::TapCounts counts_;
  RateCount rate_;  // of the frames as they arrive, on the host's clock
};

}  // namespace genicam
