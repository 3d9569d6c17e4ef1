#include "simulated/video_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/error_text.h"

namespace imaging {

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;
using std::chrono::microseconds;
using std::chrono::milliseconds;

VideoDevice::VideoDevice(std::shared_ptr<Clock> clock) : clock_(clock ? std::move(clock) : DefaultClock()) {
  frameWidth_ = settings_.width;
  frameHeight_ = settings_.height;
}

Status VideoDevice::NeedOpen() {
  return open_ ? S_OK : Fail(E_FAIL, kDeviceNotOpen, "カメラが開かれていません");
}

Clock::Duration VideoDevice::Exposure() const { return microseconds(exposureUs_); }

Clock::Duration VideoDevice::ReadoutTime() const {
  std::int32_t w = 0, rows = 0;
  ImageSize(&w, &rows);
  return std::chrono::nanoseconds(std::int64_t{rows} * settings_.lineTimeNs);
}

void VideoDevice::Restart() {
  runStart_ = clock_->Now();
  runFirstFrame_ = lastFrame_ + 1;
}

Status VideoDevice::raw_Open() {
  if (open_) raw_Close();
  if (!pathSet_ || path_.empty())
    return Fail(E_FAIL, kSettingsNoFile, "ビデオ設定ファイルが指定されていません");
  SettingsResult loaded = LoadVideoSettings(path_);
  if (!loaded.ok()) return Fail(E_FAIL, loaded.error, loaded.message);
  if (!scene_.Init(loaded.settings.width, loaded.settings.height, loaded.settings.exposureReferenceUs)) {
    return Fail(E_OUTOFMEMORY, kSettingsNoMemory, "センサーの画像メモリを確保できません");
  }
  settings_ = std::move(loaded.settings);
  frameWidth_ = settings_.width;
  frameHeight_ = settings_.height;
  woiUsable_ = settings_.woiUsable;
  exposureUs_ = settings_.exposureDefaultUs;
  scene_.SetExposure(exposureUs_);
  triggerMode_ = settings_.triggerDefaultMode;
  woiMode_ = components::kWoiModeNormal;
  windows_ = settings_.windows;
  open_ = true;
  Restart();
  return S_OK;
}

Status VideoDevice::raw_Close() {
  if (!open_) return Fail(E_FAIL, kDeviceCloseNotOpen, "カメラが開かれていません");
  scene_.Release();
  filled_ = {};
  filledBuffer_ = nullptr;
  open_ = false;
  return S_OK;
}

Status VideoDevice::raw_GetTriggerSourceCount(std::int32_t* count) {
  if (Status s = NeedResult(count); s != S_OK) return s;
  if (Status s = NeedOpen(); s != S_OK) return s;
  *count = settings_.triggerSources;
  return S_OK;
}

Status VideoDevice::raw_Grab(components::IImageBuffer* buffer) {
  components::PixelSpan px;
  if (Status s = CheckGrabBuffer(buffer, &px); s != S_OK) return s;
  const std::int32_t wantW = px.width;

  const Clock::Duration now = clock_->Now();
  const Clock::Duration capture = Exposure() + ReadoutTime();
  std::uint64_t frame = lastFrame_ + 1;
  switch (triggerMode_) {
    case 0: {  // free run: the next frame that completes
      const auto k = static_cast<std::uint64_t>((now - runStart_) / capture);
      clock_->SleepUntil(runStart_ + capture * static_cast<std::int64_t>(k + 1));
      frame = std::max(frame, runFirstFrame_ + k);
      break;
    }
    case 1:  // software trigger: exposure starts now
      clock_->SleepUntil(now + capture);
      break;
    default: {  // external trigger: pulses every ExternalPeriodMs from the start of the sequence
      const Clock::Duration timeout = milliseconds(settings_.triggerTimeoutMs);
      const Clock::Duration period = milliseconds(settings_.externalPeriodMs);
      Clock::Duration trigger = Clock::Duration::max();
      if (period.count() > 0) trigger = runStart_ + period * ((now - runStart_) / period + 1);
      if (trigger - now > timeout) {
        clock_->SleepUntil(now + timeout);
        return Fail(E_FAIL, kDeviceTriggerTimeout, "外部トリガーが来ませんでした");
      }
      clock_->SleepUntil(trigger + capture);
      break;
    }
  }

  if (woiMode_ == components::kWoiModeNormal) {
    RenderWholeFrame(buffer, px, frame);
  } else {
    filled_ = {};
    std::int32_t row = 0;
    for (const WoiWindow& win : windows_) {
      if (!win.enabled) continue;
      std::uint8_t* out = px.data + static_cast<std::size_t>(row) * px.stride;
      scene_.Render(frame, win.xs, win.ys, win.Width(), win.Height(), out, px.stride);
      if (win.Width() < wantW) {
        for (std::int32_t r = 0; r < win.Height(); ++r) {
          std::memset(out + static_cast<std::size_t>(r) * px.stride + win.Width(), 0, wantW - win.Width());
        }
      }
      row += win.Height();
    }
  }
  lastFrame_ = frame;
  buffer->raw_MarkChanged();
  if (woiMode_ == components::kWoiModeNormal) {
    // What this store now holds, for the grab that is given it again.
    std::shared_ptr<const void> store = buffer->HoldPixels();
    if (store && store.get() == px.data) {
      // The newest record first; another one of this store is out of date.
      if (filled_[1].data == px.data) filled_[1] = {};
      if (filled_[0].data != px.data) filled_[1] = std::move(filled_[0]);
      filled_[0] = Filled{store, px.data, frame, scene_.Revision()};
    } else {
      filled_ = {};  // a buffer whose stores we cannot follow
    }
    filledBuffer_ = buffer;
    if (platform::Failed(buffer->raw_GetSequence(&filledSequence_))) filled_ = {};
  }
  return S_OK;
}

void VideoDevice::RenderWholeFrame(components::IImageBuffer* buffer, const components::PixelSpan& px,
                                   std::uint64_t n) {
  std::uint64_t sequence = 0;
  const bool unchanged = buffer == filledBuffer_ && platform::Succeeded(buffer->raw_GetSequence(&sequence)) &&
                         sequence == filledSequence_;
  if (!unchanged) filled_ = {};
  const std::uint64_t revision = scene_.Revision();
  for (const Filled& f : filled_) {
    if (f.data == px.data && f.revision == revision && !f.store.expired()) {
      scene_.Advance(f.frame, n, 0, 0, px.width, px.height, px.data, px.stride);
      return;
    }
  }
  scene_.Render(n, 0, 0, px.width, px.height, px.data, px.stride);
}

Status VideoDevice::raw_SetExposureTime(std::int32_t us) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (us < settings_.exposureMinUs || us > settings_.exposureMaxUs) {
    return Fail(E_INVALIDARG, kDeviceExposureRange,
                std::to_string(us) + " us は " + std::to_string(settings_.exposureMinUs) + " から " +
                    std::to_string(settings_.exposureMaxUs) + " us の範囲外です");
  }
  exposureUs_ = us;
  scene_.SetExposure(us);
  Restart();
  return S_OK;
}

Status VideoDevice::raw_GetExposureTime(std::int32_t* us) {
  if (Status s = NeedResult(us); s != S_OK) return s;
  if (Status s = NeedOpen(); s != S_OK) return s;
  *us = exposureUs_;
  return S_OK;
}

Status VideoDevice::raw_SetTriggerMode(std::int32_t mode) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (mode < 0 || mode > 2)
    return Fail(E_INVALIDARG, kDeviceBadTriggerMode,
                "トリガーモード " + std::to_string(mode) + " はありません");
  if (mode == 2 && settings_.triggerSources < 2) {
    return Fail(E_INVALIDARG, kDeviceNoExternalTrigger, "このカメラには外部トリガー入力がありません");
  }
  triggerMode_ = mode;
  Restart();
  return S_OK;
}

Status VideoDevice::raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) {
  const Status s = DeviceCore::raw_SetWoiMode(mode, reserved);
  if (s == S_OK) Restart();
  return s;
}

Status VideoDevice::raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect, std::int32_t flags) {
  WoiWindow w;
  if (Status s = ReadWindow(window, rect, flags, &w); s != S_OK) return s;
  switch (CheckWoiWindow(w, settings_.width, settings_.height)) {
    case WindowFault::kNone:
      break;
    case WindowFault::kEmpty:
      return Fail(E_INVALIDARG, kDeviceWindowEmpty, "ウィンドウの幅か高さが 0 です");
    case WindowFault::kOutside:
      return Fail(E_INVALIDARG, kDeviceWindowOutside, "ウィンドウがセンサーの外にあります");
    case WindowFault::kOffGrid:
      return Fail(E_INVALIDARG, kDeviceWindowOffGrid, "ウィンドウがセンサーの格子に合っていません");
  }
  if (Status s = CheckChunkFitsWith(window, w); s != S_OK) return s;
  windows_[window] = w;
  if (woiMode_ != components::kWoiModeNormal && w.enabled) Restart();
  return S_OK;
}

Status VideoDevice::raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) {
  const Status s = DeviceCore::raw_EnableWoiWindow(window, on, flags);
  if (s == S_OK && woiMode_ != components::kWoiModeNormal) Restart();
  return s;
}

Status VideoDevice::raw_GetWoiGrid(components::WoiGrid* grid) {
  if (Status s = NeedResult(grid); s != S_OK) return s;
  // The sensor's grid is fixed; it does not need an opened camera.
  *grid = {kWoiColumnStep, kWoiRowStep, kWoiMinWidth, 0};
  return S_OK;
}

}  // namespace imaging
