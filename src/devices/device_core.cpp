#include "devices/device_core.h"

#include <algorithm>
#include <cmath>

#include "base/error_text.h"
#include "values/image_buffer.h"

namespace imaging {

static_assert(kMaxChunkRows == ImageBuffer::kMaxSide, "a CHUNK image is one image of the buffer");

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;

Status DeviceCore::Fail(Status status, std::int32_t code, std::string text) {
  error_ = code;
  errorText_ = std::move(text);
  return status;
}

Status DeviceCore::NeedResult(const void* result) {
  return result ? S_OK : Fail(E_POINTER, kDeviceNullArgument, "結果の置き場所がありません");
}

Status DeviceCore::CheckWindowNumber(std::int32_t window) {
  if (window < 0 || window >= kWoiWindowCount) {
    return Fail(E_INVALIDARG, kDeviceBadWindowNumber,
                "ウィンドウ " + std::to_string(window) + " はありません");
  }
  return S_OK;
}

void DeviceCore::ImageSize(std::int32_t* width, std::int32_t* height) const {
  if (woiMode_ == components::kWoiModeNormal) {
    *width = frameWidth_;
    *height = frameHeight_;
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

Status DeviceCore::raw_SetVideoFile(const platform::CountedString& path) {
  try {
    const std::string text = path.ToText();
    path_ = std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (...) {
    return Fail(E_OUTOFMEMORY, kSettingsNoFile, "このパスは使えません");
  }
  pathSet_ = true;
  return S_OK;
}

Status DeviceCore::raw_GetErrorCode(std::int32_t* code) {
  if (!code) return E_POINTER;
  *code = error_;
  return S_OK;
}

Status DeviceCore::raw_GetErrorText(platform::CountedString* text) { return GiveErrorText(errorText_, text); }

Status DeviceCore::CheckGrabBuffer(components::IImageBuffer* buffer, components::PixelSpan* px) {
  if (!buffer) return Fail(E_POINTER, kDeviceNullArgument, "バッファがありません");
  if (Status s = NeedOpen(); s != S_OK) return s;
  std::int32_t w = 0, h = 0;
  ImageSize(&w, &h);
  if (w == 0)
    return Fail(E_FAIL, kDeviceGrabNoWindow, "CHUNK モードですが、有効な WOI ウィンドウがありません");
  if (platform::Failed(buffer->raw_GetPixelsToFill(px)) || !px->data || px->width != w || px->height != h ||
      px->type != pixelType_ || px->bits != pixelBits_ ||
      px->stride < px->width * components::BytesPerPixel(px->type)) {
    return Fail(
        E_INVALIDARG, kDeviceBufferMismatch,
        "バッファが " + std::to_string(w) + " x " + std::to_string(h) + " の画像用に用意されていません");
  }
  return S_OK;
}

Status DeviceCore::raw_SetupBuffer(components::IImageBuffer* buffer) {
  if (!buffer) return Fail(E_POINTER, kDeviceNullArgument, "バッファがありません");
  if (Status s = NeedOpen(); s != S_OK) return s;
  std::int32_t w = 0, h = 0;
  ImageSize(&w, &h);
  if (w == 0)
    return Fail(E_FAIL, kDeviceSetupNoWindow, "CHUNK モードですが、有効な WOI ウィンドウがありません");
  if (Status s = buffer->raw_SetFormatOf(w, h, pixelType_, pixelBits_); platform::Failed(s)) {
    return Fail(s, kDeviceSetupFailed,
                "バッファに " + std::to_string(w) + " x " + std::to_string(h) + " の画像が入りません");
  }
  return S_OK;
}

Status DeviceCore::raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (mode != components::kWoiModeNormal && mode != components::kWoiModeChunk) {
    return Fail(E_INVALIDARG, kDeviceBadWoiMode, "WOI モード " + std::to_string(mode) + " はありません");
  }
  if (reserved != components::kWoiModeReserved) {
    return Fail(E_INVALIDARG, kDeviceBadWoiModeArg,
                "2 番目の引数は " + std::to_string(components::kWoiModeReserved) + " にしてください");
  }
  if (mode == components::kWoiModeChunk && !woiUsable_) {
    return Fail(E_FAIL, kDeviceWoiNotUsable, "設定ファイルで WOI が許されていません");
  }
  woiMode_ = mode;
  return S_OK;
}

Status DeviceCore::ReadWindow(std::int32_t window, components::IRectObj* rect, std::int32_t flags,
                              WoiWindow* w) {
  if (!rect) return Fail(E_POINTER, kDeviceNullArgument, "矩形がありません");
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (Status s = CheckWindowNumber(window); s != S_OK) return s;
  if (flags != components::kWoiWindowWriteAll) {
    return Fail(E_INVALIDARG, kDeviceBadWindowFlags,
                "3 番目の引数は " + std::to_string(components::kWoiWindowWriteAll) + " にしてください");
  }
  double edges[4] = {};
  if (platform::Failed(rect->raw_GetXs(&edges[0])) || platform::Failed(rect->raw_GetYs(&edges[1])) ||
      platform::Failed(rect->raw_GetXe(&edges[2])) || platform::Failed(rect->raw_GetYe(&edges[3]))) {
    return Fail(E_FAIL, kDeviceRectAccess, "矩形を読めません");
  }
  std::int32_t whole[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Whole pixels only; the range keeps the arithmetic of the checks exact.
    if (!std::isfinite(edges[i]) || edges[i] != std::floor(edges[i]) || std::fabs(edges[i]) > 1e9) {
      return Fail(E_INVALIDARG, kDeviceWindowOffGrid, "辺は整数の画素位置にしてください");
    }
    whole[i] = static_cast<std::int32_t>(edges[i]);
  }
  *w = {whole[0], whole[1], whole[2], whole[3], windows_[window].enabled};
  return S_OK;
}

Status DeviceCore::CheckChunkFits(const std::array<WoiWindow, kWoiWindowCount>& windows,
                                  components::PixelType type) {
  std::int64_t rows = 0, width = 0;
  for (const WoiWindow& w : windows) {
    if (!w.enabled) continue;
    rows += w.Height();
    width = std::max<std::int64_t>(width, w.Width());
  }
  if (rows > kMaxChunkRows) {
    return Fail(E_INVALIDARG, kDeviceChunkTooLarge,
                "有効なウィンドウが合わせて " + std::to_string(rows) + " 行あります。CHUNK 画像は " +
                    std::to_string(kMaxChunkRows) + " 行までです");
  }
  const std::int64_t bytes = rows * width * components::BytesPerPixel(type);
  if (bytes > static_cast<std::int64_t>(ImageBuffer::kMaxBytes)) {
    return Fail(E_INVALIDARG, kDeviceChunkTooLarge,
                "有効なウィンドウの CHUNK 画像は " + std::to_string(width) + " x " + std::to_string(rows) +
                    " 画素で、画像 1 枚の上限 " + std::to_string(ImageBuffer::kMaxBytes >> 20) +
                    " MiB を超えます");
  }
  return S_OK;
}

Status DeviceCore::CheckChunkFitsWith(std::int32_t window, const WoiWindow& w) {
  std::array<WoiWindow, kWoiWindowCount> windows = windows_;
  windows[window] = w;
  return CheckChunkFits(windows, pixelType_);
}

Status DeviceCore::raw_GetWoiWindow(std::int32_t window, components::IRectObj* rect) {
  if (!rect) return Fail(E_POINTER, kDeviceNullArgument, "矩形がありません");
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (Status s = CheckWindowNumber(window); s != S_OK) return s;
  const WoiWindow& w = windows_[window];
  if (platform::Failed(rect->raw_PutXs(w.xs)) || platform::Failed(rect->raw_PutYs(w.ys)) ||
      platform::Failed(rect->raw_PutXe(w.xe)) || platform::Failed(rect->raw_PutYe(w.ye))) {
    return Fail(E_FAIL, kDeviceRectAccess, "矩形に書き込めません");
  }
  return S_OK;
}

Status DeviceCore::raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) {
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (Status s = CheckWindowNumber(window); s != S_OK) return s;
  if (on != 0 && on != 1) return Fail(E_INVALIDARG, kDeviceBadEnableValue, "on は 1 か 0 にしてください");
  if (flags != components::kWoiEnableAtOnce) {
    return Fail(E_INVALIDARG, kDeviceBadEnableFlags,
                "3 番目の引数は " + std::to_string(components::kWoiEnableAtOnce) + " にしてください");
  }
  if (on == 1) {
    WoiWindow w = windows_[window];
    w.enabled = true;
    if (Status s = CheckChunkFitsWith(window, w); s != S_OK) return s;
  }
  windows_[window].enabled = on == 1;
  return S_OK;
}

Status DeviceCore::raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) {
  if (Status s = NeedResult(on); s != S_OK) return s;
  if (Status s = NeedOpen(); s != S_OK) return s;
  if (Status s = CheckWindowNumber(window); s != S_OK) return s;
  *on = windows_[window].enabled ? 1 : 0;
  return S_OK;
}

}  // namespace imaging
