#include "capture/recording_session.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "base/counted_string.h"
#include "base/creation.h"
#include "components/class_ids.h"
#include "files/file_replace.h"

namespace {

bool WriterEnded(const components::RecordProgress& p) {
  return p.state == components::RecordState::kDone || p.state == components::RecordState::kDiskFull ||
         p.state == components::RecordState::kWriteFailed;
}

std::int64_t HostNowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr const char* kCountReached = "指定の枚数を記録しました。";
constexpr const char* kTimeReached = "指定の時間が経過しました。";

std::string Fps(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", rate);
  return text;
}

}  // namespace

bool RecordingSession::Start(components::IVideoDevice* device, components::IImageBuffer* image,
                             const RecordChoice& choice, std::string* why) {
  auto fail = [&](std::string text) {
    recorder_ = {};
    watch_ = {};
    tap_ = {};
    if (why) *why = std::move(text);
    return false;
  };
  components::PixelSpan px;
  if (!device || !image || platform::Failed(image->raw_GetPixels(&px)))
    return fail("カメラの画像がありません。");
  recorder_ = platform::CreateComponent<components::IFrameRecorder>(components::kClsidFrameRecorder);
  watch_ = platform::CreateComponent<components::IStopWatch>(components::kClsidStopWatch);
  if (!recorder_ || !watch_) return fail("録画の部品を作れません。");
  if (platform::Failed(recorder_->raw_Start(platform::CountedString::FromText(choice.folder),
                                            platform::CountedString::FromText(choice.baseName),
                                            static_cast<components::RecordFormat>(choice.format), px.type))) {
    std::string reason = recorder_->GetErrorText();
    return fail(reason.empty() ? "録画を開始できません。" : reason);
  }
  choice_ = choice;
  if (choice_.every < 1) choice_.every = 1;
  seen_ = 0;
  taken_ = 0;
  reason_.clear();
  taking_ = true;
  watch_->Start();
  source_ = Source::kFreeRun;
  // A camera that streams gives every frame it sends; the others, the free
  // run's.
  std::int32_t can = 0;
  if (platform::Succeeded(device->QueryInterface(components::IStreamTap::kIid, tap_.PutVoid())) && tap_ &&
      platform::Succeeded(tap_->raw_CanTap(&can)) && can) {
    components::TapLimits limits;
    limits.every = choice_.every;
    if (choice_.limit == 0) limits.frames = choice_.frameCount;
    if (choice_.limit == 1)
      limits.untilHostNs = HostNowNs() + static_cast<std::int64_t>(choice_.seconds) * 1000000000;
    if (platform::Succeeded(tap_->raw_StartTap(recorder_.get(), &limits))) {
      source_ = Source::kCameraStream;
      return true;
    }
  }
  tap_ = {};
  return true;
}

namespace {

// Whether `device`'s camera streams, and its rate (0 where not known).
bool StreamRate(components::IVideoDevice* device, double* rate) {
  *rate = 0;
  platform::Ref<components::IStreamTap> tap;
  std::int32_t can = 0;
  if (!device || platform::Failed(device->QueryInterface(components::IStreamTap::kIid, tap.PutVoid())) ||
      !tap || platform::Failed(tap->raw_CanTap(&can)) || !can)
    return false;
  components::TapCounts counts;
  if (platform::Succeeded(tap->raw_GetTapCounts(&counts))) *rate = counts.cameraRate;
  return true;
}

}  // namespace

std::string RecordingSession::SourceText(components::IVideoDevice* device) {
  double rate = 0;
  if (!StreamRate(device, &rate))
    return "フリーランで取り込むフレームを記録します（このカメラは求められたときだけフレームを作ります）";
  std::string text = "カメラが送るすべてのフレームを記録します";
  if (rate > 0) text += "（カメラ " + Fps(rate) + " fps）";
  return text;
}

std::string RecordingSession::CameraRateText(components::IVideoDevice* device) {
  double rate = 0;
  if (!StreamRate(device, &rate) || rate <= 0) return {};
  return "カメラ " + Fps(rate) + " fps";
}

void RecordingSession::Take(components::IImageBuffer* frame) {
  if (!taking_ || source_ != Source::kFreeRun) return;
  // By time: the frame that comes after the time is not taken.
  if (choice_.limit == 1 && watch_->GetElapsed() >= choice_.seconds * 1000.0) {
    Finish(kTimeReached);
    return;
  }
  if (seen_++ % choice_.every != 0) return;
  recorder_->Add(frame);
  ++taken_;
  if (choice_.limit == 0 && taken_ >= choice_.frameCount) Finish(kCountReached);
}

void RecordingSession::Finish(std::string reason) {
  if (!taking_) return;
  taking_ = false;
  reason_ = std::move(reason);
  if (tap_) tap_->raw_StopTap();
  recorder_->Finish();
}

bool RecordingSession::Poll() {
  if (!recorder_) return true;
  if (taking_ && tap_) {
    components::TapCounts counts;
    if (platform::Succeeded(tap_->raw_GetTapCounts(&counts)) && counts.ended)
      Finish(choice_.limit == 0 ? kCountReached : kTimeReached);
  }
  if (taking_ && choice_.limit == 1 && watch_->GetElapsed() >= choice_.seconds * 1000.0) Finish(kTimeReached);
  const components::RecordProgress p = recorder_->GetProgress();
  if (taking_ && WriterEnded(p)) {
    // The writer gave up (a full disk, a write error): no more frames.
    taking_ = false;
    if (tap_) tap_->raw_StopTap();
  }
  return !taking_ && WriterEnded(p);
}

components::RecordProgress RecordingSession::Progress() const {
  return recorder_ ? recorder_->GetProgress() : components::RecordProgress{};
}

double RecordingSession::CameraRate() const {
  components::TapCounts counts;
  if (!tap_ || platform::Failed(tap_->raw_GetTapCounts(&counts))) return 0;
  return counts.cameraRate;
}

std::int64_t RecordingSession::Taken() const {
  if (source_ == Source::kFreeRun) return taken_;
  components::TapCounts counts;
  if (!tap_ || platform::Failed(tap_->raw_GetTapCounts(&counts))) return 0;
  return counts.taken;
}

std::string RecordingSession::CountsText(const components::RecordProgress& p) {
  return "書き込み " + std::to_string(p.written) + " 枚 / 取りこぼし " + std::to_string(p.dropped) +
         " 枚 / カメラからの欠落 " + std::to_string(p.lost) + " 枚";
}

std::string RecordingSession::ProgressText() const {
  // The camera's rate is on the line apart from the recording's counts.
  return "録画中  " + CountsText(Progress());
}

bool RecordingSession::Complete() const {
  const components::RecordProgress p = Progress();
  return p.state == components::RecordState::kDone && p.dropped == 0 && p.lost == 0;
}

std::string RecordingSession::EndText(bool* failed) const {
  const components::RecordProgress p = Progress();
  std::string text = "録画を終了しました。\n" + CountsText(p) + "\n";
  text += source_ == Source::kCameraStream
              ? "フレーム: カメラが送ったすべてのフレームから\n"
              : "フレーム: 取り込んだフレームから（このカメラは求められたときだけフレームを作ります）\n";
  text += "フォルダ: " + choice_.folder + "\n";
  bool bad = true;
  switch (p.state) {
    case components::RecordState::kDiskFull:
      text += "理由: ディスクの空き容量が足りません。";
      break;
    case components::RecordState::kWriteFailed:
      text +=
          "理由: 書き込みに失敗しました (" +
          (p.error == EINVAL
               ? std::string("画像をこの形式で保存できません。16ビットの画像はPNGかTIFFで保存してください")
               : platform::SystemErrorText(p.error)) +
          ")。";
      break;
    default:
      text += "理由: " + reason_;
      bad = false;
      break;
  }
  if (failed) *failed = bad;
  return text;
}
