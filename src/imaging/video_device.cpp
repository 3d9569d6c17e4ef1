#include "imaging/video_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imaging/error_text.h"

namespace imaging {

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;
using std::chrono::microseconds;
using std::chrono::milliseconds;

VideoDevice::VideoDevice(std::shared_ptr<Clock> clock) : clock_(clock ? std::move(clock) : DefaultClock()) {}

Status VideoDevice::Fail(Status status, std::int32_t code, std::string text) {
  error_ = code;
  errorText_ = std::move(text);
  return status;
}

Status VideoDevice::NeedOpen() {
  return open_ ? S_OK : Fail(E_FAIL, kDeviceNotOpen, "the camera is not open");
}

Clock::Duration VideoDevice::Exposure() const { return microseconds(exposureUs_); }

void VideoDevice::ImageSize(std::int32_t* width, std::int32_t* height) const {
  if (woiMode_ == components::kWoiModeNormal) {
    *width = settings_.width;
    *height = settings_.height;
    return;
  }
  std::int32_t w = 0, h = 0;
  for (const WoiWindow& win : windows_) {
    if (!win.enabled) continue;
    w = std::max(w, win.Width());
    h += win.Height();
  }
  *width = w;
  *height = h;
}

Clock::Duration VideoDevice::ReadoutTime() const {
  std::int32_t w = 0, rows = 0;
  ImageSize(&w, &rows);
  // Readout takes one line time per image row: 1000 rows at 10000 ns make 10 ms. The product is
  // formed in 64 bits.
  return std::chrono::nanoseconds(std::int64_t{rows} * settings_.line_time_ns);
}

// Makes the present moment the origin for free-run periods and external pulses. Numbering
// continues after the last delivered frame, and since Open and Close leave lastFrame_ alone, it
// does so across a reopening too.
void VideoDevice::Restart() {
  runStart_ = clock_->Now();
  runFirstFrame_ = lastFrame_ + 1;
}

Status VideoDevice::raw_SetVideoFile(const platform::CountedString& path) {
  try {
    const std::string text = path.ToText();
    path_ = std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (...) {
    return Fail(E_OUTOFMEMORY, kSettingsNoFile, "the path cannot be used");
  }
  pathSet_ = true;
  return S_OK;
}

Status VideoDevice::raw_Open() {
  if (open_) raw_Close();
  if (!pathSet_ || path_.empty()) return Fail(E_FAIL, kSettingsNoFile, "no video settings file was given");
  SettingsResult loaded = LoadVideoSettings(path_);
  if (!loaded.ok()) return Fail(E_FAIL, loaded.error, loaded.message);
  if (!scene_.Init(loaded.settings.width, loaded.settings.height, loaded.settings.exposure_reference_us)) {
    return Fail(E_OUTOFMEMORY, kSettingsNoMemory, "the sensor's image memory cannot be allocated");
  }
  settings_ = std::move(loaded.settings);
  exposureUs_ = settings_.exposure_default_us;
  scene_.SetExposure(exposureUs_);
  triggerMode_ = settings_.trigger_default_mode;
  woiMode_ = components::kWoiModeNormal;
  windows_ = settings_.windows;
  open_ = true;
  Restart();
  return S_OK;
}

Status VideoDevice::raw_Close() {
  if (!open_) return Fail(E_FAIL, kDeviceCloseNotOpen, "the camera is not open");
  scene_.Release();
  open_ = false;
  return S_OK;
}

Status VideoDevice::raw_GetErrorCode(std::int32_t* code) {
  if (!code) return E_POINTER;
  *code = error_;
  return S_OK;
}

Status VideoDevice::raw_GetErrorText(platform::CountedString* text) {
  return GiveErrorText(errorText_, text);
}

Status VideoDevice::raw_GetTriggerSourceCount(std::int32_t* count) {
  if (!count) return Fail(E_POINTER, kDeviceNullArgument, "no place for the result");
  if (Status s = NeedOpen(); s != S_OK) return s;
  *count = settings_.trigger_sources;
  return S_OK;
}

Status VideoDevice::raw_Grab(components::IImageBuffer* buffer) {
  if (!buffer) return Fail(E_POINTER, kDeviceNullArgument, "no buffer");
  if (Status s = NeedOpen(); s != S_OK) return s;
  std::int32_t want_w = 0, want_h = 0;
  ImageSize(&want_w, &want_h);
  if (want_w == 0) return Fail(E_FAIL, kDeviceGrabNoWindow, "CHUNK mode with no WOI window enabled");
  components::PixelSpan px;
  if (platform::Failed(buffer->raw_GetPixels(&px)) || !px.data || px.width != want_w || px.height != want_h ||
      px.stride < px.width || px.type != components::PixelType::kGray8) {
    return Fail(E_INVALIDARG, kDeviceBufferMismatch,
                "the buffer is not set up for an image of " + std::to_string(want_w) + " x " +
                    std::to_string(want_h));
  }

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
      const Clock::Duration timeout = milliseconds(settings_.trigger_timeout_ms);
      const Clock::Duration period = milliseconds(settings_.external_period_ms);
      Clock::Duration trigger = Clock::Duration::max();
      if (period.count() > 0) trigger = runStart_ + period * ((now - runStart_) / period + 1);
      if (trigger - now > timeout) {
        clock_->SleepUntil(now + timeout);
        return Fail(E_FAIL, kDeviceTriggerTimeout, "no external trigger came");
      }
      clock_->SleepUntil(trigger + capture);
      break;
    }
  }

  if (woiMode_ == components::kWoiModeNormal) {
    scene_.Render(frame, 0, 0, want_w, want_h, px.data, px.stride);
  } else {
    std::int32_t row = 0;
    for (const WoiWindow& win : windows_) {
      if (!win.enabled) continue;
      std::uint8_t* out = px.data + static_cast<std::size_t>(row) * px.stride;
      scene_.Render(frame, win.xs, win.ys, win.Width(), win.Height(), out, px.stride);
      if (win.Width() < want_w) {
        for (std::int32_t r = 0; r < win.Height(); ++r) {
          std::memset(out + static_cast<std::size_t>(r) * px.stride + win.Width(), 0, want_w - win.Width());
        }
      }
      row += win.Height();
    }
  }
  lastFrame_ = frame;
  buffer->raw_MarkChanged();
  return S_OK;
}

Status VideoDevice::raw_SetExposureTime(std::int32_t us) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (us < settings_.exposure_min_us || us > settings_.exposure_max_us) {
    return Fail(E_INVALIDARG, kDeviceExposureRange,
                std::to_string(us) + " us is outside " + std::to_string(settings_.exposure_min_us) + " to " +
                    std::to_string(settings_.exposure_max_us) + " us");
  }
  exposureUs_ = us;
  scene_.SetExposure(us);
  Restart();
  return S_OK;
}

Status VideoDevice::raw_GetExposureTime(std::int32_t* us) {
  if (!us) return Fail(E_POINTER, kDeviceNullArgument, "no place for the result");
  if (Status s = NeedOpen(); s != S_OK) return s;
  *us = exposureUs_;
  return S_OK;
}

Status VideoDevice::raw_SetupBuffer(components::IImageBuffer* buffer) {
  if (!buffer) return Fail(E_POINTER, kDeviceNullArgument, "no buffer");
  if (Status s = NeedOpen(); s != S_OK) return s;
  std::int32_t w = 0, h = 0;
  ImageSize(&w, &h);
  if (w == 0) return Fail(E_FAIL, kDeviceSetupNoWindow, "CHUNK mode with no WOI window enabled");
  if (Status s = buffer->raw_SetFormat(w, h); platform::Failed(s)) {
    return Fail(s, kDeviceSetupFailed,
                "the buffer cannot hold " + std::to_string(w) + " x " + std::to_string(h));
  }
  return S_OK;
}

Status VideoDevice::raw_SetTriggerMode(std::int32_t mode) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (mode < 0 || mode > 2)
    return Fail(E_INVALIDARG, kDeviceBadTriggerMode, "trigger mode " + std::to_string(mode));
  if (mode == 2 && settings_.trigger_sources < 2) {
    return Fail(E_INVALIDARG, kDeviceNoExternalTrigger, "this camera has no external trigger input");
  }
  triggerMode_ = mode;
  Restart();
  return S_OK;
}

Status VideoDevice::raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (mode != components::kWoiModeNormal && mode != components::kWoiModeChunk)
    return Fail(E_INVALIDARG, kDeviceBadWoiMode, "WOI mode " + std::to_string(mode));
  if (reserved != components::kWoiModeReserved)
    return Fail(E_INVALIDARG, kDeviceBadWoiModeArg, "the second argument must be 0");
  if (mode == components::kWoiModeChunk && !settings_.woi_usable) {
    return Fail(E_FAIL, kDeviceWoiNotUsable, "the settings file does not allow WOI");
  }
  woiMode_ = mode;
  Restart();
  return S_OK;
}

Status VideoDevice::raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect, std::int32_t flags) {
  if (!rect) return Fail(E_POINTER, kDeviceNullArgument, "no rectangle");
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (window < 0 || window >= kWoiWindowCount) {
    return Fail(E_INVALIDARG, kDeviceBadWindowNumber, "window " + std::to_string(window));
  }
  if (flags != components::kWoiWindowWriteAll) {
    return Fail(E_INVALIDARG, kDeviceBadWindowFlags,
                "the third argument must be " + std::to_string(components::kWoiWindowWriteAll));
  }
  double edges[4] = {};
  if (platform::Failed(rect->raw_GetXs(&edges[0])) || platform::Failed(rect->raw_GetYs(&edges[1])) ||
      platform::Failed(rect->raw_GetXe(&edges[2])) || platform::Failed(rect->raw_GetYe(&edges[3]))) {
    return Fail(E_FAIL, kDeviceRectAccess, "the rectangle cannot be read");
  }
  std::int32_t whole[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Whole pixels only; the range keeps the arithmetic below exact.
    if (!std::isfinite(edges[i]) || edges[i] != std::floor(edges[i]) || std::fabs(edges[i]) > 1e9) {
      return Fail(E_INVALIDARG, kDeviceWindowOffGrid, "the edges must be whole pixels");
    }
    whole[i] = static_cast<std::int32_t>(edges[i]);
  }
  WoiWindow w{whole[0], whole[1], whole[2], whole[3], windows_[window].enabled};
  switch (CheckWoiWindow(w, settings_.width, settings_.height)) {
    case WindowFault::kNone:
      break;
    case WindowFault::kEmpty:
      return Fail(E_INVALIDARG, kDeviceWindowEmpty, "the window has no width or no height");
    case WindowFault::kOutside:
      return Fail(E_INVALIDARG, kDeviceWindowOutside, "the window lies outside the sensor");
    case WindowFault::kOffGrid:
      return Fail(E_INVALIDARG, kDeviceWindowOffGrid, "the window is off the sensor's grid");
  }
  windows_[window] = w;
  if (woiMode_ != components::kWoiModeNormal && w.enabled) Restart();
  return S_OK;
}

Status VideoDevice::raw_GetWoiWindow(std::int32_t window, components::IRectObj* rect) {
  if (!rect) return Fail(E_POINTER, kDeviceNullArgument, "no rectangle");
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (window < 0 || window >= kWoiWindowCount) {
    return Fail(E_INVALIDARG, kDeviceBadWindowNumber, "window " + std::to_string(window));
  }
  const WoiWindow& w = windows_[window];
  if (platform::Failed(rect->raw_PutXs(w.xs)) || platform::Failed(rect->raw_PutYs(w.ys)) ||
      platform::Failed(rect->raw_PutXe(w.xe)) || platform::Failed(rect->raw_PutYe(w.ye))) {
    return Fail(E_FAIL, kDeviceRectAccess, "the rectangle cannot be written");
  }
  return S_OK;
}

Status VideoDevice::raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (window < 0 || window >= kWoiWindowCount) {
    return Fail(E_INVALIDARG, kDeviceBadWindowNumber, "window " + std::to_string(window));
  }
  if (on != 0 && on != 1) return Fail(E_INVALIDARG, kDeviceBadEnableValue, "on must be 1 or 0");
  if (flags != components::kWoiEnableAtOnce) {
    return Fail(E_INVALIDARG, kDeviceBadEnableFlags,
                "the third argument must be " + std::to_string(components::kWoiEnableAtOnce));
  }
  windows_[window].enabled = on == 1;
  if (woiMode_ != components::kWoiModeNormal) Restart();
  return S_OK;
}

Status VideoDevice::raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) {
  if (!on) return Fail(E_POINTER, kDeviceNullArgument, "no place for the result");
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (window < 0 || window >= kWoiWindowCount) {
    return Fail(E_INVALIDARG, kDeviceBadWindowNumber, "window " + std::to_string(window));
  }
  *on = windows_[window].enabled ? 1 : 0;
  return S_OK;
}

Status VideoDevice::raw_GetWoiGrid(components::WoiGrid* grid) {
  if (!grid) return Fail(E_POINTER, kDeviceNullArgument);
  // The sensor's grid is fixed; it does not need an opened camera.
  *grid = {kWoiColumnStep, kWoiRowStep, kWoiMinWidth, 0};
  return S_OK;
}

}  // namespace imaging
