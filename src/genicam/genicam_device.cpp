#include "genicam/genicam_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "genicam/format_choice.h"
#include "genicam/genicam_errors.h"
#include "genicam/record_tap.h"
#include "pixels/pixel_formats.h"

namespace genicam {

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;

namespace {

// Damaged frames tolerated in one grab before it fails.
constexpr int kGrabAttempts = 4;

// Shown to the user as the reason: the one failure a user can do something
// about without reading the documentation.
constexpr const char* kLostText =
    "カメラとの接続が切れました。ケーブルと電源を確かめ、ビデオ設定ファイルを選び直してください。";

// The next multiple of `step` at or above v: 10 with step 4 gives 13 / 4 * 4 = 12, and 12 stays
// 12. The step must be at least 1, which GridOf sees to before calling.
std::int32_t RoundUp(std::int32_t v, std::int32_t step) { return (v + step - 1) / step * step; }

// The largest size up to `limit` that is a whole number of steps.
std::int32_t LargestSize(std::int32_t limit, std::int32_t step) {
  // A step of 0 or less counts as 1, so the division is defined. 1937 with step 8 gives 242 * 8 =
  // 1936.
  return limit / std::max(1, step) * std::max(1, step);
}

// The exposure times the dialog shows: whole milliseconds from 1 to 250
// (250.999 ms still reads 250).
constexpr double kShownMinUs = 1000;
constexpr double kShownMaxUs = 250000;

// Six significant digits without trailing zeros: 29.97 stays "29.97", while 1234567 reads
// "1.23457e+06".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

}  // namespace

components::WoiGrid GridOf(const Geometry& g) {
  components::WoiGrid grid;
  grid.columnStep = std::lcm(std::max(1, g.xStep), std::max(1, g.widthStep));
  grid.rowStep = std::lcm(std::max(1, g.yStep), std::max(1, g.heightStep));
  grid.minWidth = RoundUp(std::max(1, g.minWidth), grid.columnStep);
  grid.minHeight = RoundUp(std::max(1, g.minHeight), grid.rowStep);
  return grid;
}

imaging::WindowFault CheckWindow(const imaging::WoiWindow& w, const components::WoiGrid& grid,
                                 std::int32_t frameWidth, std::int32_t frameHeight) {
  using imaging::WindowFault;
  if (w.xe < w.xs || w.ye < w.ys) return WindowFault::kEmpty;
  if (w.xs < 0 || w.ys < 0 || w.xe >= frameWidth || w.ye >= frameHeight) return WindowFault::kOutside;
  if (w.xs % grid.columnStep != 0 || w.Width() % grid.columnStep != 0 || w.Width() < grid.minWidth ||
      w.ys % grid.rowStep != 0 || w.Height() % grid.rowStep != 0 || w.Height() < grid.minHeight) {
    return WindowFault::kOffGrid;
  }
  return WindowFault::kNone;
}

// A null connector falls back to ConnectCamera, so connect_ can be called without a check.
GenicamDevice::GenicamDevice(Connector connect) : connect_(connect ? connect : &ConnectCamera) {}

GenicamDevice::~GenicamDevice() = default;

// A lost camera gets the one fixed text for the user, whatever words the link gave; other errors
// keep their own code and text.
Status GenicamDevice::Fail(const LinkError& e) {
  if (e.code == kGenicamCameraLost) return Fail(E_FAIL, kGenicamCameraLost, kLostText);
  return Fail(E_FAIL, e.code, e.text);
}

// A lost camera keeps its link_ until raw_Close or the next raw_Open, so "not open" and
// "connection lost" remain distinct errors.
Status GenicamDevice::NeedOpen() {
  if (!link_) return Fail(E_FAIL, imaging::kDeviceNotOpen, "カメラが開かれていません");
  if (link_->Lost()) return Fail(E_FAIL, kGenicamCameraLost, kLostText);
  return S_OK;
}

Region GenicamDevice::WantedReadout() const {
  const Region full{0, 0, frameWidth_, frameHeight_};
  if (woiMode_ == 0 || !settings_.regionReadout || !hasOffsets_) return full;
  std::int32_t xs = frameWidth_, ys = frameHeight_, xe = -1, ye = -1;
  for (const imaging::WoiWindow& w : windows_) {
    if (!w.enabled) continue;
    xs = std::min(xs, w.xs);
    ys = std::min(ys, w.ys);
    xe = std::max(xe, w.xe);
    ye = std::max(ye, w.ye);
  }
  if (xe < 0) return full;
  // Windows on the grid make a region on the grid.
  return {xs, ys, xe - xs + 1, ye - ys + 1};
}

std::array<imaging::WoiWindow, imaging::kWoiWindowCount> DefaultWindows(const components::WoiGrid& grid,
                                                                        std::int32_t width,
                                                                        std::int32_t height) {
  std::array<imaging::WoiWindow, imaging::kWoiWindowCount> out{};
  const std::int32_t minH = std::max(grid.rowStep, grid.minHeight);
  const std::int32_t cellW = std::max(grid.minWidth, width / 4 / grid.columnStep * grid.columnStep);
  const std::int32_t cellH = std::max(minH, height / 4 / grid.rowStep * grid.rowStep);
  if (cellW > width || cellH > height) {
    // No window of the grid fits the frame: all off, each the whole frame.
    out.fill({0, 0, width - 1, height - 1, false});
    return out;
  }
  for (int n = 0; n < imaging::kWoiWindowCount; ++n) {
    std::int32_t xs = (n % 4) * cellW;
    std::int32_t ys = (n / 4) * cellH;
    // Back inside the frame, on the grid.
    if (xs + cellW > width) xs = (width - cellW) / grid.columnStep * grid.columnStep;
    if (ys + cellH > height) ys = (height - cellH) / grid.rowStep * grid.rowStep;
    out[n] = {xs, ys, xs + cellW - 1, ys + cellH - 1, n == 0};
  }
  return out;
}

Status GenicamDevice::BringExposureIntoView(CameraLink& link, double minUs, double maxUs) {
  const double lo = std::max(kShownMinUs, std::ceil(minUs));
  const double hi = std::min(kShownMaxUs, std::floor(maxUs));
  if (lo > hi) {
    return Fail(E_FAIL, kGenicamExposureRange,
                "カメラの露光時間 " + Number(minUs) + " から " + Number(maxUs) +
                    " µs は、ダイアログの 1 から 250 ms に届きません");
  }
  double us = 0;
  if (LinkError e = link.GetExposure(&us)) return Fail(e);
  if (us >= kShownMinUs && us < kShownMaxUs + 1000) return S_OK;
  // The nearest time the dialog can show.
  const double wanted = std::clamp(us, lo, hi);
  if (LinkError e = link.SetExposure(wanted)) return Fail(e);
  return S_OK;
}

Status GenicamDevice::SetUpFrameRate(CameraLink& link, GenicamSettings* s) {
  double fps = 0, minFps = 0, maxFps = 0;
  const bool hasRate = link.FrameRate(&fps, &minFps, &maxFps);
  if (s->frameRate > 0) {
    if (!hasRate || s->frameRate < minFps || s->frameRate > maxFps) {
      return Fail(E_FAIL, kGenicamFrameRate,
                  "[GenICam] FrameRate " + Number(s->frameRate) +
                      (hasRate ? ": カメラのフレームレートは " + Number(minFps) + " から " + Number(maxFps) +
                                     " fps です"
                               : ": カメラにフレームレートの設定（AcquisitionFrameRate）がありません"));
    }
    if (LinkError e = link.SetFrameRate(s->frameRate)) return Fail(e);
    fps = s->frameRate;
  }
  if (s->timeoutMs == 0) s->timeoutMs = DefaultTimeoutMs(hasRate ? fps : 0);
  return S_OK;
}

std::int32_t DefaultTimeoutMs(double fps) {
  // Room for two frame periods beyond a second: a grab may start just after
  // a frame went by, and the next one still has to travel.
  if (!(fps > 0)) return kPlainTimeoutMs;
  // 30 fps gives 1000 + 66.7, rounded up to 1067 ms; 0.5 fps gives 5000 ms. The cap is applied
  // while the value is still a double, so a tiny rate cannot overflow the conversion.
  const double ms = kPlainTimeoutMs + 2000.0 / fps;
  return static_cast<std::int32_t>(std::min<double>(kMaxTimeoutMs, std::ceil(ms)));
}

Status GenicamDevice::raw_Open() {
  link_.reset();  // an open camera is closed first
  if (!pathSet_ || path_.empty())
    return Fail(E_FAIL, imaging::kSettingsNoFile, "ビデオ設定ファイルが指定されていません");
  GenicamSettingsResult loaded = LoadGenicamSettings(path_);
  if (!loaded.ok()) return Fail(E_FAIL, loaded.error, loaded.message);
  GenicamSettings s = std::move(loaded.settings);

  LinkError e;
  std::unique_ptr<CameraLink> link =
      connect_(LinkOptions{s.camera, s.bufferCount, s.packetSocket, s.packetSize}, &e);
  if (!link) return Fail(e.code ? e : LinkError{kGenicamNotFound, "カメラを開けません"});
  // The file's features first: binning and the like change what follows.
  if (Status st = ApplyFeatures(*link, s.features); st != S_OK) return st;
  // The format first: the sizes a camera allows may depend on it.
  std::vector<CameraFormat> offered;
  std::uint32_t current = 0;
  if ((e = link->GetPixelFormats(&offered, &current))) return Fail(e);
  const FormatChoice choice = ChooseFormat(s.pixelFormat, offered, current);
  if (!choice.format) return Fail(E_FAIL, kGenicamPixelFormat, choice.reason);
  if ((e = link->SetPixelFormat(choice.cameraName))) return Fail(e);
  const ImageType type = ImageTypeOf(*choice.format, s.demosaic);
  Geometry g;
  if ((e = link->GetGeometry(&g))) return Fail(e);
  const components::WoiGrid grid = GridOf(g);

  // Left out, the frame is the largest the camera reads out.
  const std::int32_t width = s.width ? s.width : LargestSize(g.sensorWidth, g.widthStep);
  const std::int32_t height = s.height ? s.height : LargestSize(g.sensorHeight, g.heightStep);
  if (width > g.sensorWidth || height > g.sensorHeight || width < g.minWidth || height < g.minHeight ||
      width % std::max(1, g.widthStep) != 0 || height % std::max(1, g.heightStep) != 0) {
    return Fail(E_FAIL, kGenicamSizeMismatch,
                "[Sensor] " + std::to_string(width) + " x " + std::to_string(height) + " はカメラの " +
                    std::to_string(g.sensorWidth) + " x " + std::to_string(g.sensorHeight) +
                    " のセンサーで読み出せません（幅は " + std::to_string(g.widthStep) + " の倍数で " +
                    std::to_string(g.minWidth) + " 以上、高さは " + std::to_string(g.heightStep) +
                    " の倍数で " + std::to_string(g.minHeight) + " 以上）");
  }
  std::array<imaging::WoiWindow, imaging::kWoiWindowCount> windows = DefaultWindows(grid, width, height);
  // Windows matter only where the file allows WOI; those the file gives
  // must fit the camera, the default ones are made to.
  for (int n = 0; s.common.woiUsable && n < imaging::kWoiWindowCount; ++n) {
    const imaging::WoiWindow& given = s.common.windows[n];
    if (s.rectGiven[n]) windows[n] = {given.xs, given.ys, given.xe, given.ye, windows[n].enabled};
    if (s.enableGiven[n]) windows[n].enabled = given.enabled;
    if (s.rectGiven[n] && CheckWindow(windows[n], grid, width, height) != imaging::WindowFault::kNone) {
      return Fail(E_FAIL, kGenicamSizeMismatch,
                  "[Woi] Window" + std::to_string(n) + " はカメラの " + std::to_string(width) + " x " +
                      std::to_string(height) + " の画像と " + std::to_string(grid.columnStep) + " x " +
                      std::to_string(grid.rowStep) + " の格子に合いません（幅は " +
                      std::to_string(grid.minWidth) + " 以上）");
    }
  }
  if (s.common.woiUsable) {
    if (Status st = CheckChunkFits(windows, type.type); st != S_OK) return st;
  }
  const Region full{0, 0, width, height};
  if ((e = link->SetRegion(full))) return Fail(e);
  double minUs = 0, maxUs = 0;
  if ((e = link->GetExposureBounds(&minUs, &maxUs))) return Fail(e);
  if (Status st = BringExposureIntoView(*link, minUs, maxUs); st != S_OK) return st;
  if (Status st = SetUpFrameRate(*link, &s); st != S_OK) return st;

  settings_ = std::move(s);
  grid_ = grid;
  hasOffsets_ = g.hasOffsets;
  frameWidth_ = width;
  frameHeight_ = height;
  woiUsable_ = settings_.common.woiUsable;
  format_ = choice.format;
  pixelType_ = type.type;
  pixelBits_ = type.bits;
  exposureMinUs_ = minUs;
  exposureMaxUs_ = maxUs;
  hasLine_ = link->HasTriggerSource(settings_.triggerLine);
  hasSoftware_ = link->HasTriggerSource(kSoftwareSource);
  triggerMode_ = 0;
  woiMode_ = 0;
  windows_ = windows;
  readout_ = full;
  damagedFrames_ = 0;
  grabRate_ = {};
  raw_StopTap();
  link_ = std::move(link);
  return S_OK;
}

Status GenicamDevice::raw_Close() {
  if (!link_) return Fail(E_FAIL, imaging::kDeviceCloseNotOpen, "カメラが開かれていません");
  raw_StopTap();
  link_.reset();
  return S_OK;
}

// The answer depends on whether the configured trigger line exists, as found at opening; the
// software trigger does not change it.
Status GenicamDevice::raw_GetTriggerSourceCount(std::int32_t* count) {
  if (Status s = NeedResult(count); s != S_OK) return s;
  if (Status s = NeedOpen(); s != S_OK) return s;
  *count = hasLine_ ? 2 : 1;
  return S_OK;
}

void MakeImage(const ImageLayout& layout, const Frame& frame, const PixelFormatInfo& sent,
               const components::PixelSpan& to) {
  const bool demosaic = layout.demosaic;
  const auto stride = static_cast<std::size_t>(to.stride);
  if (layout.woiMode == 0) {
    ConvertFrame(sent, demosaic, frame.data, frame.width, frame.height, to.data, stride);
    return;
  }
  // CHUNK: each window converted from the frame on its own (a mosaic is
  // demosaiced with its neighbours beyond the window's edge), one below the
  // other, narrower ones padded with black.
  const auto pixel = static_cast<std::size_t>(components::BytesPerPixel(layout.pixelType));
  const std::size_t outBytes = static_cast<std::size_t>(to.width) * pixel;
  std::int32_t row = 0;
  for (const imaging::WoiWindow& win : layout.windows) {
    if (!win.enabled) continue;
    std::uint8_t* out = to.data + static_cast<std::size_t>(row) * stride;
    const FramePart part{win.xs - layout.readout.x, win.ys - layout.readout.y, win.Width(), win.Height()};
    ConvertFramePart(sent, demosaic, frame.data, frame.width, frame.height, part, out, stride);
    const std::size_t bytes = static_cast<std::size_t>(win.Width()) * pixel;
    if (bytes < outBytes) {
      for (std::int32_t r = 0; r < win.Height(); ++r)
        std::memset(out + r * stride + bytes, 0, outBytes - bytes);
    }
    row += win.Height();
  }
}

Status GenicamDevice::raw_CanTap(std::int32_t* can) {
  if (Status s = NeedResult(can); s != S_OK) return s;
  *can = link_ && !link_->Lost() ? 1 : 0;
  return S_OK;
}

Status GenicamDevice::raw_StartTap(components::IFrameRecorder* recorder,
                                   const components::TapLimits* limits) {
  if (!recorder || !limits) return Fail(E_POINTER, imaging::kDeviceNullArgument, "録画の部品がありません");
  if (Status s = NeedOpen(); s != S_OK) return s;
  // The frames come in the read-out of the current mode from now on.
  if (const Region wanted = WantedReadout(); !(wanted == readout_)) {
    if (LinkError e = link_->SetRegion(wanted)) return Fail(e);
    readout_ = wanted;
  }
  if (tapping_) raw_StopTap();
  // A video file declares the camera's rate of the frames kept; in a trigger
  // mode the frames come when triggered, and only their times tell.
  double fps = 0, minFps = 0, maxFps = 0;
  if (triggerMode_ == 0 && link_->FrameRate(&fps, &minFps, &maxFps) && fps > 0)
    recorder->raw_SetFrameRate(fps / std::max<std::int32_t>(1, limits->every));
  if (!recordTap_) recordTap_ = std::make_unique<RecordTap>();
  if (!recordTap_->Start(*link_, Layout(), recorder, *limits)) return platform::E_NOTIMPL;
  tapping_ = true;
  return S_OK;
}

Status GenicamDevice::raw_StopTap() {
  if (tapping_ && link_) recordTap_->Stop(*link_);
  tapping_ = false;
  return S_OK;
}

Status GenicamDevice::raw_GetTapCounts(components::TapCounts* counts) {
  if (!counts) return E_POINTER;
  *counts = tapping_ && recordTap_ ? recordTap_->Counts() : components::TapCounts{};
  // The tap counts the frames as they come; before its first second, and
  // without a tap, the grabs' frame numbers tell the rate.
  if (counts->cameraRate <= 0) counts->cameraRate = grabRate_.Rate();
  return S_OK;
}

void GenicamDevice::CountCameraRate(std::uint64_t id) {
  constexpr std::int64_t kPauseNs = 3 * RateCount::kPeriodNs;  // grabs further apart start a new count
  const std::int64_t now = clock_->Now().count();
  // A camera without frame numbers has no rate to tell.
  if (id == 0) return;
  if (!grabRate_.Begun() || now - grabRate_.SinceNs() > kPauseNs) {
    grabRate_.Restart(now);
    rateLastId_ = id;
    return;
  }
  const std::uint64_t steps = id != rateLastId_ ? FrameStep(rateLastId_, id) : 0;
  rateLastId_ = id;
  grabRate_.Add(now, static_cast<std::int64_t>(steps));
}

ImageLayout GenicamDevice::Layout() const {
  ImageLayout layout;
  layout.woiMode = woiMode_;
  layout.windows = windows_;
  layout.readout = readout_;
  layout.pixelType = pixelType_;
  layout.pixelBits = pixelBits_;
  layout.demosaic = settings_.demosaic;
  layout.format = format_;
  ImageSize(&layout.width, &layout.height);
  return layout;
}

std::string GenicamDevice::MismatchText(const Frame& frame, const PixelFormatInfo* sent) const {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(frame.pixelFormat));
  const std::string got = sent ? std::string(sent->name) : code;
  std::string text = "カメラから " + std::to_string(readout_.width) + " x " +
                     std::to_string(readout_.height) + " の " + std::string(format_->name) + " ではなく、" +
                     std::to_string(frame.width) + " x " + std::to_string(frame.height) + " の " + got;
  if (sent && frame.size < FrameBytes(*sent, frame.width, frame.height)) {
    text += "（" + std::to_string(frame.size) + " バイトだけ）";
  }
  return text + " のフレームが来ました";
}

Status GenicamDevice::raw_Grab(components::IImageBuffer* buffer) { return GrabFrame(buffer, false); }

Status GenicamDevice::raw_GrabNewest(components::IImageBuffer* buffer) { return GrabFrame(buffer, true); }

Status GenicamDevice::GrabFrame(components::IImageBuffer* buffer, bool newest) {
  components::PixelSpan px;
  if (Status s = CheckGrabBuffer(buffer, &px); s != S_OK) return s;
  if (const Region wanted = WantedReadout(); !(wanted == readout_)) {
    if (LinkError e = link_->SetRegion(wanted)) return Fail(e);
    readout_ = wanted;
  }

  // One time-out for the whole grab, damaged frames and their retries
  // included.
  const imaging::Clock::Duration deadline = clock_->Now() + std::chrono::milliseconds(settings_.timeoutMs);
  std::string why;
  for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - clock_->Now()).count();
    if (attempt > 0 && left <= 0) break;
    // Frames that came before this call are not this grab's, but for a
    // free-run tick on a running stream the newest of them is.
    if (newest && attempt == 0 && triggerMode_ == 0)
      link_->KeepNewest();
    else
      link_->Drain();
    if (triggerMode_ == 1) {
      if (LinkError e = link_->SoftwareTrigger()) return Fail(e);
    }
    Frame frame;
    switch (link_->Wait(std::max<std::int64_t>(left, 0), &frame, &why)) {
      case WaitResult::kFrame:
        break;
      case WaitResult::kIncomplete:
        ++damagedFrames_;
        continue;
      case WaitResult::kLost:
        return Fail(E_FAIL, kGenicamCameraLost, kLostText);
      case WaitResult::kTimeout:
        if (triggerMode_ == 2)
          return Fail(E_FAIL, imaging::kDeviceTriggerTimeout, "外部トリガーが来ませんでした");
        return Fail(E_FAIL, kGenicamGrabTimeout,
                    std::to_string(settings_.timeoutMs) + " ms 以内にフレームが来ませんでした");
    }
    // A camera may name a mosaic's order after a region's corner: any format
    // that makes the same image type will do.
    const PixelFormatInfo* sent = FindPixelFormat(frame.pixelFormat);
    if (!sent || ImageTypeOf(*sent, settings_.demosaic) != ImageType{pixelType_, pixelBits_} ||
        frame.width != readout_.width || frame.height != readout_.height || !frame.data ||
        frame.size < FrameBytes(*sent, frame.width, frame.height)) {
      link_->GiveBack();
      return Fail(E_FAIL, kGenicamFrameMismatch, MismatchText(frame, sent));
    }
    MakeImage(Layout(), frame, *sent, px);
    lastFrame_ = frame.id;
    CountCameraRate(frame.id);
    link_->GiveBack();
    buffer->raw_MarkChanged();
    return S_OK;
  }
  return Fail(E_FAIL, kGenicamIncomplete,
              std::to_string(settings_.timeoutMs) +
                  " ms 以内に壊れたフレームしか来ませんでした（最後: " + why + "）");
}

Status GenicamDevice::raw_SetExposureTime(std::int32_t us) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  // Aravis takes values below the camera's minimum without a word.
  const double lo = std::ceil(exposureMinUs_);
  const double hi = std::floor(exposureMaxUs_);
  if (us < lo || us > hi) {
    return Fail(E_INVALIDARG, imaging::kDeviceExposureRange,
                std::to_string(us) + " us はカメラの " + std::to_string(static_cast<long long>(lo)) +
                    " から " + std::to_string(static_cast<long long>(hi)) + " us の範囲外です");
  }
  if (LinkError e = link_->SetExposure(us)) return Fail(e);
  return S_OK;
}

Status GenicamDevice::raw_GetExposureTime(std::int32_t* us) {
  if (Status s = NeedResult(us); s != S_OK) return s;
  if (Status s = NeedOpen(); s != S_OK) return s;
  double value = 0;
  // Rounded to the nearest microsecond, so 9999.97 reads 10000 where truncation would give 9999.
  // The clamp keeps the value within the 32-bit result.
  if (LinkError e = link_->GetExposure(&value)) return Fail(e);
  // Float features come back a hair off the value written.
  *us = static_cast<std::int32_t>(std::clamp(std::llround(value), 0LL, 2147483647LL));
  return S_OK;
}

Status GenicamDevice::raw_SetTriggerMode(std::int32_t mode) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (mode < 0 || mode > 2) {
    return Fail(E_INVALIDARG, imaging::kDeviceBadTriggerMode,
                "トリガーモード " + std::to_string(mode) + " はありません");
  }
  if (mode == 2 && !hasLine_) {
    return Fail(E_INVALIDARG, imaging::kDeviceNoExternalTrigger,
                "カメラにトリガー入力 " + settings_.triggerLine + " がありません");
  }
  if (mode == 1 && !hasSoftware_) {
    return Fail(E_INVALIDARG, kGenicamNoSoftwareTrigger,
                std::string("カメラにトリガソース ") + kSoftwareSource + " がありません");
  }
  const TriggerKind kind = mode == 0   ? TriggerKind::kOff
                           : mode == 1 ? TriggerKind::kSoftware
                                       : TriggerKind::kLine;
  if (LinkError e = link_->SetTrigger(kind, settings_.triggerLine)) return Fail(e);
  triggerMode_ = mode;
  return S_OK;
}

Status GenicamDevice::raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect, std::int32_t flags) {
  imaging::WoiWindow w;
  if (Status s = ReadWindow(window, rect, flags, &w); s != S_OK) return s;
  switch (CheckWindow(w, grid_, frameWidth_, frameHeight_)) {
    case imaging::WindowFault::kNone:
      break;
    case imaging::WindowFault::kEmpty:
      return Fail(E_INVALIDARG, imaging::kDeviceWindowEmpty, "ウィンドウの幅か高さが 0 です");
    case imaging::WindowFault::kOutside:
      return Fail(E_INVALIDARG, imaging::kDeviceWindowOutside, "ウィンドウが画像の外にあります");
    case imaging::WindowFault::kOffGrid:
      return Fail(E_INVALIDARG, imaging::kDeviceWindowOffGrid,
                  "ウィンドウがカメラの " + std::to_string(grid_.columnStep) + " x " +
                      std::to_string(grid_.rowStep) + " の格子に合っていません（" +
                      std::to_string(grid_.minWidth) + " x " + std::to_string(grid_.minHeight) + " 以上）");
  }
  if (Status s = CheckChunkFitsWith(window, w); s != S_OK) return s;
  windows_[window] = w;
  return S_OK;
}

// Bit n stands for trigger mode n, and mode 0 is always there: a camera with both sources gives 1
// + 2 + 4 = 7, one with just the line gives 5.
Status GenicamDevice::raw_GetTriggerModes(std::int32_t* modes) {
  if (Status s = NeedResult(modes); s != S_OK) return s;
  if (Status s = NeedOpen(); s != S_OK) return s;
  *modes = 1 | (hasSoftware_ ? 2 : 0) | (hasLine_ ? 4 : 0);
  return S_OK;
}

Status GenicamDevice::raw_GetWoiGrid(components::WoiGrid* grid) {
  if (Status s = NeedResult(grid); s != S_OK) return s;
  // Tests for an open device but not for a lost one: the grid is a stored value, so it can still
  // be read after the connection is gone.
  if (!link_) return Fail(E_FAIL, imaging::kDeviceNotOpen, "カメラが開かれていません");
  *grid = grid_;
  return S_OK;
}

}  // namespace genicam
