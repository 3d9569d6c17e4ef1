#include "genicam/genicam_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "genicam/genicam_errors.h"
#include "imaging/error_text.h"
#include "imaging/video_device.h"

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

std::int32_t RoundUp(std::int32_t v, std::int32_t step) { return (v + step - 1) / step * step; }

}  // namespace

components::WoiGrid GridOf(const Geometry& g) {
  components::WoiGrid grid;
  grid.column_step = std::lcm(std::max(1, g.x_step), std::max(1, g.width_step));
  grid.row_step = std::lcm(std::max(1, g.y_step), std::max(1, g.height_step));
  grid.min_width = RoundUp(std::max(1, g.min_width), grid.column_step);
  grid.min_height = RoundUp(std::max(1, g.min_height), grid.row_step);
  return grid;
}

imaging::WindowFault CheckWindow(const imaging::WoiWindow& w, const components::WoiGrid& grid,
                                 std::int32_t frame_width, std::int32_t frame_height) {
  using imaging::WindowFault;
  if (w.xe < w.xs || w.ye < w.ys) return WindowFault::kEmpty;
  if (w.xs < 0 || w.ys < 0 || w.xe >= frame_width || w.ye >= frame_height) return WindowFault::kOutside;
  if (w.xs % grid.column_step != 0 || w.Width() % grid.column_step != 0 || w.Width() < grid.min_width ||
      w.ys % grid.row_step != 0 || w.Height() % grid.row_step != 0 || w.Height() < grid.min_height) {
    return WindowFault::kOffGrid;
  }
  return WindowFault::kNone;
}

GenicamDevice::GenicamDevice(Connector connect) : connect_(connect ? connect : &ConnectCamera) {}

GenicamDevice::~GenicamDevice() = default;

Status GenicamDevice::Fail(Status status, std::int32_t code, std::string text) {
  error_ = code;
  error_text_ = std::move(text);
  return status;
}

Status GenicamDevice::Fail(const LinkError& e) {
  if (e.code == kGenicamCameraLost) return Fail(E_FAIL, kGenicamCameraLost, kLostText);
  return Fail(E_FAIL, e.code, e.text);
}

Status GenicamDevice::NeedCamera() {
  if (!link_) return Fail(E_FAIL, imaging::kDeviceNotOpen, "the camera is not open");
  if (link_->Lost()) return Fail(E_FAIL, kGenicamCameraLost, kLostText);
  return S_OK;
}

Status GenicamDevice::CheckWindowNumber(std::int32_t window) {
  if (window < 0 || window >= imaging::kWoiWindowCount) {
    return Fail(E_INVALIDARG, imaging::kDeviceBadWindowNumber, "window " + std::to_string(window));
  }
  return S_OK;
}

void GenicamDevice::ImageSize(std::int32_t* width, std::int32_t* height) const {
  if (woi_mode_ == 0) {
    *width = frame_width_;
    *height = frame_height_;
    return;
  }
  std::int32_t w = 0, h = 0;
  for (const imaging::WoiWindow& win : windows_) {
    if (!win.enabled) continue;
    w = std::max(w, win.Width());
    h += win.Height();
  }
  *width = w;
  *height = h;
}

Region GenicamDevice::WantedReadout() const {
  const Region full{0, 0, frame_width_, frame_height_};
  if (woi_mode_ == 0 || !settings_.region_readout) return full;
  std::int32_t xs = frame_width_, ys = frame_height_, xe = -1, ye = -1;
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

Status GenicamDevice::raw_SetVideoFile(const platform::CountedString& path) {
  try {
    const std::string text = path.ToText();
    path_ = std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (...) {
    return Fail(platform::E_OUTOFMEMORY, imaging::kSettingsNoFile, "the path cannot be used");
  }
  path_set_ = true;
  return S_OK;
}

Status GenicamDevice::raw_Open() {
  link_.reset();  // an open camera is closed first
  if (!path_set_ || path_.empty())
    return Fail(E_FAIL, imaging::kSettingsNoFile, "no video settings file was given");
  GenicamSettingsResult loaded = LoadGenicamSettings(path_);
  if (!loaded.ok()) return Fail(E_FAIL, loaded.error, loaded.message);
  GenicamSettings s = std::move(loaded.settings);
  if (s.pixel_format != "Mono8") {
    return Fail(E_FAIL, kGenicamPixelFormat,
                "pixel format " + s.pixel_format + ": only Mono8 is shown and saved so far");
  }

  LinkError e;
  std::unique_ptr<CameraLink> link =
      connect_(LinkOptions{s.camera, s.buffer_count, s.pixel_format, s.packet_socket}, &e);
  if (!link) return Fail(e.code ? e : LinkError{kGenicamNotFound, "the camera cannot be opened"});
  Geometry g;
  if ((e = link->GetGeometry(&g))) return Fail(e);
  const components::WoiGrid grid = GridOf(g);

  const std::int32_t width = s.width ? s.width : g.sensor_width;
  const std::int32_t height = s.height ? s.height : g.sensor_height;
  if (width > g.sensor_width || height > g.sensor_height || width < g.min_width || height < g.min_height ||
      width % std::max(1, g.width_step) != 0 || height % std::max(1, g.height_step) != 0) {
    return Fail(E_FAIL, kGenicamSizeMismatch,
                "[Sensor] " + std::to_string(width) + " x " + std::to_string(height) +
                    " does not fit the camera's " + std::to_string(g.sensor_width) + " x " +
                    std::to_string(g.sensor_height) + " sensor");
  }
  std::array<imaging::WoiWindow, imaging::kWoiWindowCount> windows =
      imaging::VideoSettings::DefaultWindows(width, height);
  for (int n = 0; n < imaging::kWoiWindowCount; ++n) {
    const imaging::WoiWindow& given = s.common.windows[n];
    if (s.rect_given[n]) windows[n] = {given.xs, given.ys, given.xe, given.ye, windows[n].enabled};
    if (s.enable_given[n]) windows[n].enabled = given.enabled;
    if (CheckWindow(windows[n], grid, width, height) != imaging::WindowFault::kNone) {
      return Fail(E_FAIL, kGenicamSizeMismatch,
                  "[Woi] window " + std::to_string(n) + " does not fit the camera's " +
                      std::to_string(width) + " x " + std::to_string(height) + " frame on its grid of " +
                      std::to_string(grid.column_step) + " x " + std::to_string(grid.row_step));
    }
  }
  const Region full{0, 0, width, height};
  if ((e = link->SetRegion(full))) return Fail(e);
  double min_us = 0, max_us = 0;
  if ((e = link->GetExposureBounds(&min_us, &max_us))) return Fail(e);

  settings_ = std::move(s);
  grid_ = grid;
  frame_width_ = width;
  frame_height_ = height;
  exposure_min_us_ = min_us;
  exposure_max_us_ = max_us;
  has_line_ = link->HasTriggerSource(settings_.trigger_line);
  trigger_mode_ = 0;
  woi_mode_ = 0;
  windows_ = windows;
  readout_ = full;
  damaged_frames_ = 0;
  link_ = std::move(link);
  return S_OK;
}

Status GenicamDevice::raw_Close() {
  if (!link_) return Fail(E_FAIL, imaging::kDeviceCloseNotOpen, "the camera is not open");
  link_.reset();
  return S_OK;
}

Status GenicamDevice::raw_GetErrorCode(std::int32_t* code) {
  if (!code) return E_POINTER;
  *code = error_;
  return S_OK;
}

Status GenicamDevice::raw_GetErrorText(platform::CountedString* text) {
  return imaging::GiveErrorText(error_text_, text);
}

Status GenicamDevice::raw_GetTriggerSourceCount(std::int32_t* count) {
  if (!count) return Fail(E_POINTER, imaging::kDeviceNullArgument, "no result");
  if (Status s = NeedCamera(); s != S_OK) return s;
  *count = has_line_ ? 2 : 1;
  return S_OK;
}

void GenicamDevice::CopyFrame(const Frame& frame, const components::PixelSpan& to) const {
  const auto src_stride = static_cast<std::size_t>(frame.width);
  if (woi_mode_ == 0) {
    if (to.stride == frame.width) {  // the rows lie alike in both: one block
      std::memcpy(to.data, frame.data, static_cast<std::size_t>(to.stride) * to.height);
      return;
    }
    for (std::int32_t r = 0; r < to.height; ++r) {
      std::memcpy(to.data + static_cast<std::size_t>(r) * to.stride, frame.data + r * src_stride, to.width);
    }
    return;
  }
  std::int32_t row = 0;
  for (const imaging::WoiWindow& win : windows_) {
    if (!win.enabled) continue;
    const std::int32_t x = win.xs - readout_.x;
    const std::int32_t y = win.ys - readout_.y;
    for (std::int32_t r = 0; r < win.Height(); ++r) {
      std::uint8_t* out = to.data + static_cast<std::size_t>(row + r) * to.stride;
      std::memcpy(out, frame.data + static_cast<std::size_t>(y + r) * src_stride + x, win.Width());
      if (win.Width() < to.width) std::memset(out + win.Width(), 0, to.width - win.Width());
    }
    row += win.Height();
  }
}

Status GenicamDevice::raw_Grab(components::IImageBuffer* buffer) {
  if (!buffer) return Fail(E_POINTER, imaging::kDeviceNullArgument, "no buffer");
  if (Status s = NeedCamera(); s != S_OK) return s;
  std::int32_t want_w = 0, want_h = 0;
  ImageSize(&want_w, &want_h);
  if (want_w == 0) return Fail(E_FAIL, imaging::kDeviceGrabNoWindow, "CHUNK mode with no WOI window enabled");
  components::PixelSpan px;
  if (platform::Failed(buffer->raw_GetPixels(&px)) || !px.data || px.width != want_w || px.height != want_h ||
      px.stride < px.width) {
    return Fail(E_INVALIDARG, imaging::kDeviceBufferMismatch,
                "the buffer is not set up for an image of " + std::to_string(want_w) + " x " +
                    std::to_string(want_h));
  }
  if (const Region wanted = WantedReadout(); !(wanted == readout_)) {
    if (LinkError e = link_->SetRegion(wanted)) return Fail(e);
    readout_ = wanted;
  }

  const std::int64_t timeout_us = std::int64_t{settings_.timeout_ms} * 1000;
  std::string why;
  for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
    // Frames that came before this call are not this grab's.
    link_->Drain();
    if (trigger_mode_ == 1) {
      if (LinkError e = link_->SoftwareTrigger()) return Fail(e);
    }
    Frame frame;
    switch (link_->Wait(timeout_us, &frame, &why)) {
      case WaitResult::kFrame:
        break;
      case WaitResult::kIncomplete:
        ++damaged_frames_;
        continue;
      case WaitResult::kLost:
        return Fail(E_FAIL, kGenicamCameraLost, kLostText);
      case WaitResult::kTimeout:
        if (trigger_mode_ == 2)
          return Fail(E_FAIL, imaging::kDeviceTriggerTimeout, "no external trigger came");
        return Fail(E_FAIL, kGenicamGrabTimeout,
                    "no frame came within " + std::to_string(settings_.timeout_ms) + " ms");
    }
    if (!frame.mono8 || frame.width != readout_.width || frame.height != readout_.height || !frame.data ||
        frame.size < static_cast<std::size_t>(frame.width) * frame.height) {
      link_->GiveBack();
      return Fail(E_FAIL, kGenicamFrameMismatch,
                  "the camera sent a frame of " + std::to_string(frame.width) + " x " +
                      std::to_string(frame.height) + (frame.mono8 ? "" : " not in Mono8") + " instead of " +
                      std::to_string(readout_.width) + " x " + std::to_string(readout_.height));
    }
    CopyFrame(frame, px);
    last_frame_ = frame.id;
    link_->GiveBack();
    buffer->raw_MarkChanged();
    return S_OK;
  }
  return Fail(E_FAIL, kGenicamIncomplete,
              "only damaged frames came (" + std::to_string(kGrabAttempts) + " tries; last: " + why + ")");
}

Status GenicamDevice::raw_SetExposureTime(std::int32_t us) {
  if (Status s = NeedCamera(); s != S_OK) return s;
  // Aravis takes values below the camera's minimum without a word.
  const double lo = std::ceil(exposure_min_us_);
  const double hi = std::floor(exposure_max_us_);
  if (us < lo || us > hi) {
    return Fail(E_INVALIDARG, imaging::kDeviceExposureRange,
                std::to_string(us) + " us is outside the camera's " +
                    std::to_string(static_cast<long long>(lo)) + " to " +
                    std::to_string(static_cast<long long>(hi)) + " us");
  }
  if (LinkError e = link_->SetExposure(us)) return Fail(e);
  return S_OK;
}

Status GenicamDevice::raw_GetExposureTime(std::int32_t* us) {
  if (!us) return Fail(E_POINTER, imaging::kDeviceNullArgument, "no result");
  if (Status s = NeedCamera(); s != S_OK) return s;
  double value = 0;
  if (LinkError e = link_->GetExposure(&value)) return Fail(e);
  // Float features come back a hair off the value written.
  *us = static_cast<std::int32_t>(std::clamp(std::llround(value), 0LL, 2147483647LL));
  return S_OK;
}

Status GenicamDevice::raw_SetupBuffer(components::IImageBuffer* buffer) {
  if (!buffer) return Fail(E_POINTER, imaging::kDeviceNullArgument, "no buffer");
  if (Status s = NeedCamera(); s != S_OK) return s;
  std::int32_t w = 0, h = 0;
  ImageSize(&w, &h);
  if (w == 0) return Fail(E_FAIL, imaging::kDeviceSetupNoWindow, "CHUNK mode with no WOI window enabled");
  if (Status s = buffer->raw_SetFormat(w, h); platform::Failed(s)) {
    return Fail(s, imaging::kDeviceSetupFailed,
                "the buffer cannot hold " + std::to_string(w) + " x " + std::to_string(h));
  }
  return S_OK;
}

Status GenicamDevice::raw_SetTriggerMode(std::int32_t mode) {
  if (Status s = NeedCamera(); s != S_OK) return s;
  if (mode < 0 || mode > 2) {
    return Fail(E_INVALIDARG, imaging::kDeviceBadTriggerMode, "trigger mode " + std::to_string(mode));
  }
  if (mode == 2 && !has_line_) {
    return Fail(E_INVALIDARG, imaging::kDeviceNoExternalTrigger,
                "the camera has no trigger input " + settings_.trigger_line);
  }
  const TriggerKind kind = mode == 0   ? TriggerKind::kOff
                           : mode == 1 ? TriggerKind::kSoftware
                                       : TriggerKind::kLine;
  if (LinkError e = link_->SetTrigger(kind, settings_.trigger_line)) return Fail(e);
  trigger_mode_ = mode;
  return S_OK;
}

Status GenicamDevice::raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) {
  if (Status s = NeedCamera(); s != S_OK) return s;
  if (mode != components::kWoiModeNormal && mode != components::kWoiModeChunk) {
    return Fail(E_INVALIDARG, imaging::kDeviceBadWoiMode, "WOI mode " + std::to_string(mode));
  }
  if (reserved != components::kWoiModeReserved) {
    return Fail(E_INVALIDARG, imaging::kDeviceBadWoiModeArg, "the second argument must be 0");
  }
  if (mode == components::kWoiModeChunk && !settings_.common.woi_usable) {
    return Fail(E_FAIL, imaging::kDeviceWoiNotUsable, "the settings file does not allow WOI");
  }
  woi_mode_ = mode;
  return S_OK;
}

Status GenicamDevice::raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect, std::int32_t flags) {
  if (!rect) return Fail(E_POINTER, imaging::kDeviceNullArgument, "no rectangle");
  if (Status s = NeedCamera(); s != S_OK) return s;
  if (Status s = CheckWindowNumber(window); s != S_OK) return s;
  if (flags != components::kWoiWindowWriteAll) {
    return Fail(E_INVALIDARG, imaging::kDeviceBadWindowFlags, "the third argument must be 17");
  }
  double edges[4] = {};
  if (platform::Failed(rect->raw_GetXs(&edges[0])) || platform::Failed(rect->raw_GetYs(&edges[1])) ||
      platform::Failed(rect->raw_GetXe(&edges[2])) || platform::Failed(rect->raw_GetYe(&edges[3]))) {
    return Fail(E_FAIL, imaging::kDeviceRectAccess, "the rectangle cannot be read");
  }
  std::int32_t whole[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(edges[i]) || edges[i] != std::floor(edges[i]) || std::fabs(edges[i]) > 1e9) {
      return Fail(E_INVALIDARG, imaging::kDeviceWindowOffGrid, "the edges must be whole pixels");
    }
    whole[i] = static_cast<std::int32_t>(edges[i]);
  }
  const imaging::WoiWindow w{whole[0], whole[1], whole[2], whole[3], windows_[window].enabled};
  switch (CheckWindow(w, grid_, frame_width_, frame_height_)) {
    case imaging::WindowFault::kNone:
      break;
    case imaging::WindowFault::kEmpty:
      return Fail(E_INVALIDARG, imaging::kDeviceWindowEmpty, "the window has no width or no height");
    case imaging::WindowFault::kOutside:
      return Fail(E_INVALIDARG, imaging::kDeviceWindowOutside, "the window lies outside the frame");
    case imaging::WindowFault::kOffGrid:
      return Fail(E_INVALIDARG, imaging::kDeviceWindowOffGrid,
                  "the window is off the camera's grid of " + std::to_string(grid_.column_step) + " x " +
                      std::to_string(grid_.row_step) + " (at least " + std::to_string(grid_.min_width) +
                      " x " + std::to_string(grid_.min_height) + ")");
  }
  windows_[window] = w;
  return S_OK;
}

Status GenicamDevice::raw_GetWoiWindow(std::int32_t window, components::IRectObj* rect) {
  if (!rect) return Fail(E_POINTER, imaging::kDeviceNullArgument, "no rectangle");
  if (Status s = NeedCamera(); s != S_OK) return s;
  if (Status s = CheckWindowNumber(window); s != S_OK) return s;
  const imaging::WoiWindow& w = windows_[window];
  if (platform::Failed(rect->raw_PutXs(w.xs)) || platform::Failed(rect->raw_PutYs(w.ys)) ||
      platform::Failed(rect->raw_PutXe(w.xe)) || platform::Failed(rect->raw_PutYe(w.ye))) {
    return Fail(E_FAIL, imaging::kDeviceRectAccess, "the rectangle cannot be written");
  }
  return S_OK;
}

Status GenicamDevice::raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) {
  if (Status s = NeedCamera(); s != S_OK) return s;
  if (Status s = CheckWindowNumber(window); s != S_OK) return s;
  if (on != 0 && on != 1) return Fail(E_INVALIDARG, imaging::kDeviceBadEnableValue, "on must be 1 or 0");
  if (flags != components::kWoiEnableAtOnce) {
    return Fail(E_INVALIDARG, imaging::kDeviceBadEnableFlags, "the third argument must be 1");
  }
  windows_[window].enabled = on == 1;
  return S_OK;
}

Status GenicamDevice::raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) {
  if (!on) return Fail(E_POINTER, imaging::kDeviceNullArgument, "no result");
  if (Status s = NeedCamera(); s != S_OK) return s;
  if (Status s = CheckWindowNumber(window); s != S_OK) return s;
  *on = windows_[window].enabled ? 1 : 0;
  return S_OK;
}

Status GenicamDevice::raw_GetWoiGrid(components::WoiGrid* grid) {
  if (!grid) return Fail(E_POINTER, imaging::kDeviceNullArgument, "no result");
  if (!link_) return Fail(E_FAIL, imaging::kDeviceNotOpen, "the camera is not open");
  *grid = grid_;
  return S_OK;
}

}  // namespace genicam
