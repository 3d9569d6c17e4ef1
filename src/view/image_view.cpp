#include "view/image_view.h"

#include <algorithm>
#include <new>

namespace imaging {

using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::E_UNEXPECTED;
using platform::S_FALSE;
using platform::S_OK;
using platform::Status;

namespace {

Status ReadRect(components::IRectObj* rect, ViewRect* out) {
  if (!rect) return E_POINTER;
  Status s;
  if (platform::Failed(s = rect->raw_GetXs(&out->xs))) return s;
  if (platform::Failed(s = rect->raw_GetYs(&out->ys))) return s;
  if (platform::Failed(s = rect->raw_GetXe(&out->xe))) return s;
  return rect->raw_GetYe(&out->ye);
}

Status ReadPoint(components::IPointObj* point, double* x, double* y) {
  if (!point) return E_POINTER;
  const Status s = point->raw_GetX(x);
  if (platform::Failed(s)) return s;
  return point->raw_GetY(y);
}

QString ToQString(const platform::CountedString& text) { return QString::fromStdU16String(text.utf16()); }

}  // namespace

#define VIEW_OR_FAIL                 \
  if (!widget_) return E_UNEXPECTED; \
  ImageViewWidget& view = *widget_

ImageView::ImageView(ImageViewWidget* widget) : widget_(widget) {
  widget_->SetEventHandler(
      [this](std::int32_t eventId, const std::array<std::int32_t, 5>& args) { Fire(eventId, args); });
}

ImageView::~ImageView() {
  if (widget_) widget_->SetEventHandler(nullptr);
}

void ImageView::Fire(std::int32_t eventId, const std::array<std::int32_t, 5>& args) {
  // A sink may unadvise itself or another one, or drop the last reference to
  // the view, while it handles the event.
  AddRef();
  const std::vector<platform::IEventSink*> sinks = sinks_;
  for (platform::IEventSink* sink : sinks) {
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) continue;
    sink->OnControlEvent(eventId, std::span<const std::int32_t>(args));
  }
  Release();
}

Status ImageView::raw_ShowImage(components::IImageBuffer* buffer) {
  VIEW_OR_FAIL;
  if (!buffer) return E_POINTER;
  components::PixelSpan pixels;
  const Status s = buffer->raw_GetPixels(&pixels);
  if (platform::Failed(s)) return s;
  // The buffer's own store where it lends it: shown without a copy.
  return view.ShowPixels(pixels, buffer->HoldPixels());
}

Status ImageView::raw_GetZoom(double* zoom) {
  VIEW_OR_FAIL;
  if (!zoom) return E_POINTER;
  *zoom = view.Zoom();
  return S_OK;
}

Status ImageView::raw_SetZoom(double zoom) {
  VIEW_OR_FAIL;
  view.SetZoom(zoom);
  return S_OK;
}

Status ImageView::raw_SetAScope(std::int32_t on) {
  VIEW_OR_FAIL;
  view.SetAScope(on != 0);
  return S_OK;
}

Status ImageView::raw_SetDisplayOption(std::int32_t option, std::int32_t value) {
  VIEW_OR_FAIL;
  return view.SetDisplayOption(option, value);
}

Status ImageView::raw_SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth) {
  VIEW_OR_FAIL;
  return view.SetLabelFont(pixelHeight, minBoxWidth);
}

Status ImageView::raw_SetHandleStyle(std::int32_t size, std::int32_t shape) {
  VIEW_OR_FAIL;
  return view.SetHandleStyle(size, shape);
}

Status ImageView::raw_SetLineStyle(std::int32_t style) {
  VIEW_OR_FAIL;
  return view.SetLineStyle(style);
}

Status ImageView::raw_SetLineWidth(std::int32_t width) {
  VIEW_OR_FAIL;
  return view.SetLineWidth(width);
}

Status ImageView::raw_SetOverlayOpacity(std::int32_t alpha) {
  VIEW_OR_FAIL;
  return view.SetOverlayOpacity(alpha);
}

Status ImageView::raw_SetEditMode(std::int32_t on) {
  VIEW_OR_FAIL;
  view.SetEditMode(on != 0);
  return S_OK;
}

Status ImageView::raw_SetLayerEditable(std::int32_t layer, std::int32_t on) {
  VIEW_OR_FAIL;
  view.SetLayerEditable(layer, on != 0);
  return S_OK;
}

Status ImageView::raw_SetLayerVisible(std::int32_t layer, std::int32_t on) {
  VIEW_OR_FAIL;
  view.SetLayerVisible(layer, on != 0);
  return S_OK;
}

Status ImageView::raw_AddRectGraphic(components::IRectObj* rect, std::int32_t layer, std::int32_t* id) {
  VIEW_OR_FAIL;
  if (!id) return E_POINTER;
  ViewRect r;
  const Status s = ReadRect(rect, &r);
  if (platform::Failed(s)) return s;
  return view.AddRect(r, layer, id);
}

Status ImageView::raw_AddTextGraphic(std::int32_t layer, components::IPointObj* point,
                                     const platform::CountedString& text, std::int32_t* id) {
  VIEW_OR_FAIL;
  if (!id) return E_POINTER;
  double x = 0, y = 0;
  const Status s = ReadPoint(point, &x, &y);
  if (platform::Failed(s)) return s;
  return view.AddText(layer, x, y, ToQString(text), id);
}

Status ImageView::raw_SetTextGraphic(std::int32_t id, components::IPointObj* point,
                                     const platform::CountedString& text) {
  VIEW_OR_FAIL;
  double x = 0, y = 0;
  const Status s = ReadPoint(point, &x, &y);
  if (platform::Failed(s)) return s;
  return view.SetText(id, x, y, ToQString(text));
}

Status ImageView::raw_SelectGraphic(std::int32_t id, std::int32_t select) {
  VIEW_OR_FAIL;
  return view.Select(id, select != 0);
}

Status ImageView::raw_GetGraphicRect(std::int32_t id, components::IRectObj* rect) {
  VIEW_OR_FAIL;
  if (!rect) return E_POINTER;
  ViewRect r;
  Status s = view.GetRect(id, &r);
  if (platform::Failed(s)) return s;
  if (platform::Failed(s = rect->raw_PutXs(r.xs))) return s;
  if (platform::Failed(s = rect->raw_PutYs(r.ys))) return s;
  if (platform::Failed(s = rect->raw_PutXe(r.xe))) return s;
  return rect->raw_PutYe(r.ye);
}

Status ImageView::raw_SetGraphicRect(std::int32_t id, components::IRectObj* rect) {
  VIEW_OR_FAIL;
  ViewRect r;
  const Status s = ReadRect(rect, &r);
  if (platform::Failed(s)) return s;
  return view.SetRect(id, r);
}

Status ImageView::raw_RemoveGraphic(std::int32_t id) {
  VIEW_OR_FAIL;
  return view.Remove(id);
}

Status ImageView::raw_RemoveLayerGraphics(std::int32_t layer) {
  VIEW_OR_FAIL;
  view.RemoveLayer(layer);
  return S_OK;
}

Status ImageView::raw_SetInfoLine(std::int32_t on) {
  VIEW_OR_FAIL;
  view.SetInfoLine(on != 0);
  return S_OK;
}

Status ImageView::raw_SetHistogram(std::int32_t on) {
  VIEW_OR_FAIL;
  view.SetHistogram(on != 0);
  return S_OK;
}

Status ImageView::raw_SetFreeRun(std::int32_t periodMs) {
  VIEW_OR_FAIL;
  if (periodMs < 0) return E_INVALIDARG;
  view.SetFreeRun(periodMs);
  return S_OK;
}

Status ImageView::raw_SetSettingsFile(const platform::CountedString& path) {
  VIEW_OR_FAIL;
  view.SetSettingsFile(ToQString(path));
  return S_OK;
}

Status ImageView::raw_SetInfoText(std::int32_t key, const platform::CountedString& text) {
  VIEW_OR_FAIL;
  if (key <= 0) return E_INVALIDARG;
  view.SetInfoText(key, ToQString(text));
  return S_OK;
}

Status ImageView::raw_ZoomAt(double zoom, std::int32_t x, std::int32_t y) {
  VIEW_OR_FAIL;
  view.ZoomAt(zoom, QPoint(x, y));
  return S_OK;
}

Status ImageView::raw_Advise(platform::IEventSink* sink) {
  if (!sink) return E_POINTER;
  if (std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end()) return S_FALSE;
  sinks_.push_back(sink);
  return S_OK;
}

Status ImageView::raw_Unadvise(platform::IEventSink* sink) {
  if (!sink) return E_POINTER;
  const auto it = std::find(sinks_.begin(), sinks_.end(), sink);
  if (it == sinks_.end()) return E_INVALIDARG;
  sinks_.erase(it);
  return S_OK;
}

#undef VIEW_OR_FAIL

Status CreateImageViewControl(QWidget* parent, std::span<const std::uint8_t> initData,
                              platform::HostedControl* out) {
  if (!out) return E_POINTER;
  auto* widget = new (std::nothrow) ImageViewWidget(ParseImageViewOptions(initData), parent);
  if (!widget) return E_OUTOFMEMORY;
  auto* object = new (std::nothrow) ImageView(widget);
  if (!object) {
    delete widget;
    return E_OUTOFMEMORY;
  }
  out->widget = widget;
  out->object = platform::Ref<platform::IComponent>::Share(
      static_cast<platform::IComponent*>(static_cast<components::IImageView*>(object)));
  return S_OK;
}

}  // namespace imaging
