#include "genicam/record_tap.h"

#include <algorithm>
#include <cstdint>

#include "pixels/pixel_formats.h"

namespace genicam {

namespace {

constexpr std::uint64_t kGvLastId = 0xFFFF;

}  // namespace

std::uint64_t FrameStep(std::uint64_t last, std::uint64_t id) {
  if (id > last) return id - last;
  // A 16-bit number wrapped, skipping 0.
  if (last > kGvLastId - 256 && last <= kGvLastId && id >= 1 && id < 256) return kGvLastId - last + id;
  return 1;
}

std::uint64_t FramesBehind(std::uint64_t last, std::uint64_t id) {
  constexpr std::uint64_t kLate = 1024;
  if (id < last && last - id < kLate) return last - id;
  // Before the 16-bit wrap, coming after it.
  if (last < kLate && id > kGvLastId - kLate && id <= kGvLastId) return last + (kGvLastId - id);
  return 0;
}

bool RecordTap::Start(CameraLink& link, const ImageLayout& layout, components::IFrameRecorder* recorder,
                      const components::TapLimits& limits) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recorder_ = platform::Ref<components::IFrameRecorder>::Share(recorder);
    layout_ = layout;
    limits_ = limits;
    limits_.every = std::max(limits.every, 1);
    const std::size_t bytes = static_cast<std::size_t>(layout.width) *
                              static_cast<std::size_t>(layout.height) *
                              static_cast<std::size_t>(components::BytesPerPixel(layout.pixelType));
    image_.resize(bytes);
    first_ = true;
    position_ = 0;
    counts_ = {};
    rate_ = {};
  }
  if (link.SetStreamTap([this](const StreamFrame& seen) { OnFrame(seen); })) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  recorder_ = {};
  return false;
}

void RecordTap::Stop(CameraLink& link) {
  link.SetStreamTap({});
  std::lock_guard<std::mutex> lock(mutex_);
  recorder_ = {};
}

components::TapCounts RecordTap::Counts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

std::int64_t RecordTap::RecordingFrames(std::int64_t from, std::int64_t to) const {
  if (to <= from) return 0;
  const std::int64_t every = limits_.every;
  // Multiples of `every` in [from, to).
  return (to - 1) / every - (from + every - 1) / every + 1;
}

void RecordTap::End() {
  counts_.ended = 1;
  recorder_->raw_Finish();
  recorder_ = {};
}

void RecordTap::OnFrame(const StreamFrame& seen) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++counts_.delivered;
  if (rate_.Add(seen.hostTimeNs, 1)) counts_.cameraRate = rate_.Rate();
  if (!recorder_) return;
  if (limits_.untilHostNs > 0 && seen.hostTimeNs > limits_.untilHostNs) {
    End();
    return;
  }
  // A damaged frame whose number never came says nothing of its place: the
  // gap before the next whole frame counts it.
  if (!seen.frame && seen.id == 0) return;
  const std::int64_t last = limits_.frames > 0 ? limits_.frames * limits_.every : INT64_MAX;
  if (!first_) {
    if (seen.id == lastId_) return;  // the same frame again
    // A frame completed after later ones (its packets were sent again): its
    // place was counted lost when the later ones came; it is the
    // recording's after all.
    if (const std::uint64_t behind = FramesBehind(lastId_, seen.id); behind > 0) {
      const std::int64_t at = position_ - static_cast<std::int64_t>(behind);
      if (seen.frame && at >= 0 && at < last && at % limits_.every == 0) {
        --counts_.lost;
        recorder_->raw_CountMissing(-1, 0);
        Take(seen);
      }
      return;
    }
  }
  const std::int64_t before = position_;
  if (first_) {
    first_ = false;
  } else {
    position_ += static_cast<std::int64_t>(FrameStep(lastId_, seen.id));
  }
  lastId_ = seen.id;
  // The frames the camera numbered between, never seen.
  const std::int64_t skipped = RecordingFrames(before + 1, std::min(position_, last));
  if (skipped > 0) {
    counts_.lost += skipped;
    recorder_->raw_CountMissing(skipped, 0);
  }
  if (position_ >= last) {
    End();
    return;
  }
  if (position_ % limits_.every == 0) Take(seen);
  if (limits_.frames > 0 && position_ + 1 >= last) End();
}

void RecordTap::Take(const StreamFrame& seen) {
  const Frame* frame = seen.frame;
  const PixelFormatInfo* sent = frame ? FindPixelFormat(frame->pixelFormat) : nullptr;
  if (!frame) {
    ++counts_.lost;
    recorder_->raw_CountMissing(1, 0);
    return;
  }
  // A frame of another read-out or format than the recording's (the region
  // was changed meanwhile) cannot be one of its images.
  if (!sent || ImageTypeOf(*sent, layout_.demosaic) != ImageType{layout_.pixelType, layout_.pixelBits} ||
      frame->width != layout_.readout.width || frame->height != layout_.readout.height || !frame->data ||
      frame->size < FrameBytes(*sent, frame->width, frame->height)) {
    recorder_->raw_CountMissing(0, 1);
    return;
  }
  const auto pixel = components::BytesPerPixel(layout_.pixelType);
  components::PixelSpan px{nullptr,           layout_.width,    layout_.height, layout_.width * pixel,
                           layout_.pixelType, layout_.pixelBits};
  if (layout_.woiMode == 0 && FrameIsImage(*sent, layout_.demosaic)) {
    px.data = const_cast<std::uint8_t*>(frame->data);  // the recorder copies it as it is
  } else {
    px.data = image_.data();
    MakeImage(layout_, *frame, *sent, px);
  }
  components::FrameStamp stamp;
  stamp.cameraFrame = static_cast<std::int64_t>(seen.id);
  stamp.cameraTimeNs = seen.cameraTimeNs;
  stamp.hostTimeNs = seen.hostTimeNs;
  ++counts_.taken;
  recorder_->raw_AddFrame(&px, &stamp);
}

}  // namespace genicam
