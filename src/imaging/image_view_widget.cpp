#include "imaging/image_view_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "components/image_view.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZC9_VIEW_AVX2 1
#endif

namespace imaging {
namespace {

using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;

// Products of coordinates and zoom are compared with this much slack, so that
// a zoom computed as view / image (the fitting zoom) does not round a whole
// number of screen pixels up by one.
constexpr double kEps = 1e-6;
// Coordinates far outside any image are held here before they become integers.
constexpr double kFar = 1e12;
constexpr int kScrollStep = 20;

QColor ToColor(ViewColor c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

long long FloorPx(double v) { return static_cast<long long>(std::floor(std::clamp(v, -kFar, kFar) + kEps)); }
long long CeilPx(double v) { return static_cast<long long>(std::ceil(std::clamp(v, -kFar, kFar) - kEps)); }

bool Finite(const ViewRect& r) {
  return std::isfinite(r.xs) && std::isfinite(r.ys) && std::isfinite(r.xe) && std::isfinite(r.ye);
}

ViewRect Normalized(const ViewRect& r) {
  return ViewRect{std::min(r.xs, r.xe), std::min(r.ys, r.ye), std::max(r.xs, r.xe), std::max(r.ys, r.ye)};
}

// An inclusive pixel rectangle that may lie far outside the widget.
struct LRect {
  long long l, t, r, b;
  bool Empty() const { return r < l || b < t; }
};

LRect Intersect(const LRect& a, const LRect& b) {
  return LRect{std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
}

QRect ToQRect(const LRect& r) {
  return QRect(QPoint(static_cast<int>(r.l), static_cast<int>(r.t)),
               QPoint(static_cast<int>(r.r), static_cast<int>(r.b)));
}

// One screen row from one image row: grey to opaque RGB32, pixel by pixel.
void GatherRow(const uchar* in, const int* column, quint32* out, int from, int to) {
  for (int x = from; x < to; ++x) out[x] = 0xFF000000u | (in[column[x]] * 0x010101u);
}

#ifdef ZC9_VIEW_AVX2
// The same, eight pixels at a time: the eight greys are packed into one word,
// which one shuffle spreads into eight opaque pixels.
__attribute__((target("avx2"))) void GatherRowAvx2(const uchar* in, const int* column, quint32* out, int width) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1,  //
                                          4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const int* c = column + x;
    const std::uint64_t lo = in[c[0]] | (in[c[1]] << 8) | (in[c[2]] << 16) | (static_cast<std::uint32_t>(in[c[3]]) << 24);
    const std::uint64_t hi = in[c[4]] | (in[c[5]] << 8) | (in[c[6]] << 16) | (static_cast<std::uint32_t>(in[c[7]]) << 24);
    const __m256i words = _mm256_set1_epi64x(static_cast<long long>(lo | (hi << 32)));
    const __m256i grey = _mm256_or_si256(_mm256_shuffle_epi8(words, spread), alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), grey);
  }
  GatherRow(in, column, out, x, width);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

ImageViewWidget::ImageViewWidget(const ImageViewOptions& options, QWidget* parent)
    : QWidget(parent), options_(options) {
  zoom_ = ClampZoom(options.zoom);
  aScope_ = options.aScope;
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  hbar_ = new QScrollBar(Qt::Horizontal, this);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {hbar_, vbar_}) {
    bar->hide();
    bar->setSingleStep(kScrollStep);
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
  }
  LayoutScrollBars();
}

ImageViewWidget::~ImageViewWidget() = default;

// ---- Image and zoom ----------------------------------------------------------

Status ImageViewWidget::ShowPixels(const components::PixelSpan& px) {
  if (px.width < 0 || px.height < 0 || (px.width == 0) != (px.height == 0)) return E_INVALIDARG;
  if (px.width > 0) {
    if (!px.data) return E_POINTER;
    if (px.stride < px.width) return E_INVALIDARG;
    if (frame_.width() != px.width || frame_.height() != px.height) {
      QImage fresh(px.width, px.height, QImage::Format_Grayscale8);
      if (fresh.isNull()) return E_OUTOFMEMORY;
      frame_ = std::move(fresh);
    }
  }
  const bool sizeChanged = px.width != imageWidth_ || px.height != imageHeight_;
  imageWidth_ = px.width;
  imageHeight_ = px.height;
  ++frameVersion_;
  if (sizeChanged) LayoutScrollBars();
  if (px.width > 0) {
    // The screen image is made while each row is still in the cache from its
    // copy; the next paint then only has to put it on the screen.
    const QRect area = smooth_ ? QRect() : ImageArea();
    const bool scaling = !area.isEmpty() && PrepareScaled(area);
    const std::size_t width = static_cast<std::size_t>(px.width);
    int next = 0;  // the next screen row to make
    for (int y = 0; y < px.height; ++y) {
      std::memcpy(frame_.scanLine(y), px.data + static_cast<std::size_t>(y) * px.stride, width);
      if (!scaling) continue;
      for (; next < area.height() && rows_[next] == y; ++next) ScaleRow(next);
    }
    if (scaling) scaledKey_ = ScaledKey{frameVersion_, zoom_, ScrollOffset(), area};
  }
  update();
  return S_OK;
}

double ImageViewWidget::ClampZoom(double zoom) {
  if (std::isnan(zoom) || zoom < kMinZoom) return kMinZoom;
  if (zoom > kMaxZoom) return kMaxZoom;
  return zoom;
}

void ImageViewWidget::SetZoom(double zoom) {
  zoom = ClampZoom(zoom);
  const QRect before = Viewport();
  const QPoint scroll = ScrollOffset();
  // The image point at the centre of the view stays there.
  const double cx = (scroll.x() + before.width() / 2.0) / zoom_;
  const double cy = (scroll.y() + before.height() / 2.0) / zoom_;
  zoom_ = zoom;
  LayoutScrollBars();
  const QRect after = Viewport();
  ScrollTo(cx * zoom_ - after.width() / 2.0, cy * zoom_ - after.height() / 2.0);
  update();
}

void ImageViewWidget::SetAScope(bool on) {
  aScope_ = on;
  update();
}

Status ImageViewWidget::SetDisplayOption(std::int32_t option, std::int32_t value) {
  if (option != components::kDisplayOptionSampling ||
      (value != components::kSamplingNearest && value != components::kSamplingSmooth)) {
    return E_INVALIDARG;
  }
  smooth_ = value == components::kSamplingSmooth;
  update();
  return S_OK;
}

Status ImageViewWidget::SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth) {
  if (pixelHeight < 4 || pixelHeight > 256 || minBoxWidth < 0 || minBoxWidth > 1024) return E_INVALIDARG;
  labelHeight_ = pixelHeight;
  labelMinWidth_ = minBoxWidth;
  update();
  return S_OK;
}

Status ImageViewWidget::SetHandleStyle(std::int32_t size, std::int32_t shape) {
  if (size < 4 || size > 64 || (shape != 0 && shape != 1)) return E_INVALIDARG;
  handleSize_ = size;
  handleShape_ = shape;
  update();
  return S_OK;
}

Status ImageViewWidget::SetLineStyle(std::int32_t style) {
  if (style < 0 || style > 2) return E_INVALIDARG;
  lineStyle_ = style;
  update();
  return S_OK;
}

Status ImageViewWidget::SetLineWidth(std::int32_t width) {
  if (width < 1 || width > 16) return E_INVALIDARG;
  lineWidth_ = width;
  update();
  return S_OK;
}

Status ImageViewWidget::SetOverlayOpacity(std::int32_t alpha) {
  if (alpha < 0 || alpha > 255) return E_INVALIDARG;
  opacity_ = alpha;
  update();
  return S_OK;
}

// ---- Graphics ----------------------------------------------------------------

void ImageViewWidget::SetEditMode(bool on) {
  editMode_ = on;
  if (!on) drag_ = Drag{};
  if (!on) unsetCursor();
  update();
}

void ImageViewWidget::SetLayerEditable(std::int32_t layer, bool on) {
  if (on) {
    editableLayers_.insert(layer);
  } else {
    editableLayers_.erase(layer);
    CancelDragIfGone();
  }
  update();
}

void ImageViewWidget::SetLayerVisible(std::int32_t layer, bool on) {
  if (on) {
    hiddenLayers_.erase(layer);
  } else {
    hiddenLayers_.insert(layer);
    CancelDragIfGone();
  }
  update();
}

Status ImageViewWidget::Insert(Graphic g, std::int32_t* id) {
  if (!id) return E_POINTER;
  if (nextId_ <= 0) return E_OUTOFMEMORY;  // every id has been given out once
  *id = nextId_;
  graphics_.emplace(nextId_, std::move(g));
  nextId_ = nextId_ == std::numeric_limits<std::int32_t>::max() ? 0 : nextId_ + 1;
  update();
  return S_OK;
}

Status ImageViewWidget::AddRect(const ViewRect& rect, std::int32_t layer, std::int32_t* id) {
  Graphic g;
  g.layer = layer;
  // Stored as given; mousePressEvent passes it through Normalized when a drag starts.
  g.rect = rect;
  return Insert(std::move(g), id);
}

Status ImageViewWidget::AddText(std::int32_t layer, double x, double y, const QString& text, std::int32_t* id) {
  Graphic g;
  g.text = true;
  g.layer = layer;
  g.x = x;
  g.y = y;
  g.label = text;
  return Insert(std::move(g), id);
}

Status ImageViewWidget::SetText(std::int32_t id, double x, double y, const QString& text) {
  const auto it = graphics_.find(id);
  if (it == graphics_.end() || !it->second.text) return E_INVALIDARG;
  it->second.x = x;
  it->second.y = y;
  it->second.label = text;
  update();
  return S_OK;
}

Status ImageViewWidget::Select(std::int32_t id, bool select) {
  if (graphics_.find(id) == graphics_.end()) return E_INVALIDARG;
  if (select) selected_ = id;
  else if (selected_ == id) selected_ = 0;
  update();
  return S_OK;
}

Status ImageViewWidget::GetRect(std::int32_t id, ViewRect* rect) const {
  if (!rect) return E_POINTER;
  const auto it = graphics_.find(id);
  if (it == graphics_.end() || it->second.text) return E_INVALIDARG;
  *rect = it->second.rect;
  return S_OK;
}

Status ImageViewWidget::SetRect(std::int32_t id, const ViewRect& rect) {
  const auto it = graphics_.find(id);
  if (it == graphics_.end() || it->second.text) return E_INVALIDARG;
  it->second.rect = rect;
  update();
  return S_OK;
}

Status ImageViewWidget::Remove(std::int32_t id) {
  if (graphics_.erase(id) == 0) return E_INVALIDARG;
  if (selected_ == id) selected_ = 0;
  CancelDragIfGone();
  update();
  return S_OK;
}

void ImageViewWidget::RemoveLayer(std::int32_t layer) {
  std::erase_if(graphics_, [layer](const auto& entry) { return entry.second.layer == layer; });
  if (graphics_.find(selected_) == graphics_.end()) selected_ = 0;
  CancelDragIfGone();
  update();
}

bool ImageViewWidget::Editable(const Graphic& g) const {
  return editMode_ && !g.text && editableLayers_.count(g.layer) != 0 && LayerVisible(g.layer);
}

// Ends a drag whose graphic was removed, hidden or made uneditable, without raising an event. It
// runs after such changes and again at each mouse move and release, so that graphics_.at(drag_.id)
// finds its entry there.
void ImageViewWidget::CancelDragIfGone() {
  if (!drag_.active) return;
  const auto it = graphics_.find(drag_.id);
  if (it == graphics_.end() || !Editable(it->second)) drag_ = Drag{};
}

// ---- Geometry ----------------------------------------------------------------

QPoint ImageViewWidget::ScrollOffset() const {
  return QPoint(hbar_->isHidden() ? 0 : hbar_->value(), vbar_->isHidden() ? 0 : vbar_->value());
}

QRect ImageViewWidget::Viewport() const {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int w = width() - (vbar_->isHidden() ? 0 : extent);
  const int h = height() - (hbar_->isHidden() ? 0 : extent);
  return QRect(0, 0, std::max(0, w), std::max(0, h));
}

bool ImageViewWidget::HorizontalBarShown() const { return !hbar_->isHidden(); }
bool ImageViewWidget::VerticalBarShown() const { return !vbar_->isHidden(); }

void ImageViewWidget::LayoutScrollBars() {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const long long contentW = imageWidth_ > 0 ? CeilPx(imageWidth_ * zoom_) : 0;
  const long long contentH = imageHeight_ > 0 ? CeilPx(imageHeight_ * zoom_) : 0;
  bool needH = contentW > width();
  bool needV = contentH > height();
  if (needH && !needV) needV = contentH > height() - extent;
  if (needV && !needH) needH = contentW > width() - extent;
  const int viewW = std::max(0, width() - (needV ? extent : 0));
  const int viewH = std::max(0, height() - (needH ? extent : 0));

  hbar_->setGeometry(0, viewH, viewW, extent);
  hbar_->setRange(0, static_cast<int>(std::max(0LL, contentW - viewW)));
  hbar_->setPageStep(std::max(1, viewW));
  if (!needH) hbar_->setValue(0);
  hbar_->setVisible(needH);

  vbar_->setGeometry(viewW, 0, extent, viewH);
  vbar_->setRange(0, static_cast<int>(std::max(0LL, contentH - viewH)));
  vbar_->setPageStep(std::max(1, viewH));
  if (!needV) vbar_->setValue(0);
  vbar_->setVisible(needV);
}

void ImageViewWidget::ScrollTo(double x, double y) {
  hbar_->setValue(static_cast<int>(std::lround(std::clamp(x, 0.0, static_cast<double>(hbar_->maximum())))));
  vbar_->setValue(static_cast<int>(std::lround(std::clamp(y, 0.0, static_cast<double>(vbar_->maximum())))));
}

QPoint ImageViewWidget::ImageToWidget(double x, double y) const {
  const QPoint s = ScrollOffset();
  return QPoint(static_cast<int>(FloorPx(x * zoom_) - s.x()), static_cast<int>(FloorPx(y * zoom_) - s.y()));
}

double ImageViewWidget::WidgetToImageX(int x) const { return (x + ScrollOffset().x()) / zoom_; }
double ImageViewWidget::WidgetToImageY(int y) const { return (y + ScrollOffset().y()) / zoom_; }

ImageViewWidget::Span ImageViewWidget::SpanOf(const ViewRect& rect) const {
  Span s;
  if (!Finite(rect)) return s;
  const ViewRect r = Normalized(rect);
  const QPoint scroll = ScrollOffset();
  // Image columns lo .. hi cover the image interval [lo, hi + 1): on screen the
  // columns floor(lo * zoom) to ceil((hi + 1) * zoom) - 1.
  s.left = FloorPx(r.xs * zoom_) - scroll.x();
  s.top = FloorPx(r.ys * zoom_) - scroll.y();
  s.right = std::max(s.left, CeilPx((r.xe + 1) * zoom_) - 1 - scroll.x());
  s.bottom = std::max(s.top, CeilPx((r.ye + 1) * zoom_) - 1 - scroll.y());
  s.valid = true;
  return s;
}

QRect ImageViewWidget::ImageArea() const {
  if (imageWidth_ <= 0) return QRect();
  const QPoint s = ScrollOffset();
  const QRect content(-s.x(), -s.y(), static_cast<int>(CeilPx(imageWidth_ * zoom_)),
                      static_cast<int>(CeilPx(imageHeight_ * zoom_)));
  return content.intersected(Viewport());
}

int ImageViewWidget::ProfiledRow() const {
  if (imageHeight_ <= 0) return -1;
  if (mouseInside_ && ImageArea().contains(mouse_)) {
    const double y = (mouse_.y() + 0.5 + ScrollOffset().y()) / zoom_;
    return std::clamp(static_cast<int>(std::floor(y)), 0, imageHeight_ - 1);
  }
  return imageHeight_ / 2;
}

// ---- Painting ----------------------------------------------------------------

void ImageViewWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect view = Viewport();
  const QRect area = ImageArea();
  // The background only where the image does not cover it (the image sits
  // at the top-left corner): right of it and below it.
  const QColor background = ToColor(options_.background);
  if (area.isEmpty()) {
    p.fillRect(view, background);
  } else {
    p.fillRect(QRect(QPoint(area.right() + 1, 0), QPoint(view.right(), view.bottom())), background);
    p.fillRect(QRect(QPoint(0, area.bottom() + 1), QPoint(area.right(), view.bottom())), background);
  }
  if (!hbar_->isHidden() && !vbar_->isHidden())
    p.fillRect(QRect(view.width(), view.height(), width() - view.width(), height() - view.height()),
               palette().window());

  if (!area.isEmpty() && !smooth_) {
    UpdateScaled(area);
    if (scaledKey_.area == area) p.drawImage(area.topLeft(), scaled_, QRect(QPoint(0, 0), area.size()));
    else p.fillRect(area, background);  // no memory for the screen image
  } else if (!area.isEmpty()) {
    // Only the visible part is scaled.
    const QPoint s = ScrollOffset();
    const QRectF source((area.x() + s.x()) / zoom_, (area.y() + s.y()) / zoom_, area.width() / zoom_,
                        area.height() / zoom_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    p.drawImage(QRectF(area), frame_, source);
  }

  p.setClipRect(view);
  p.setOpacity(opacity_ / 255.0);
  const Graphic* selected = nullptr;
  for (const auto& [id, g] : graphics_) {
    if (g.text || !LayerVisible(g.layer)) continue;
    if (id == selected_) selected = &g;
    else DrawRect(p, g, false, view);
  }
  if (selected) {
    DrawRect(p, *selected, true, view);
    if (Editable(*selected)) {
      const Span s = SpanOf(selected->rect);
      if (s.valid) DrawHandles(p, s);
    }
  }
  for (const auto& [id, g] : graphics_)
    if (g.text && LayerVisible(g.layer)) DrawLabel(p, g, id == selected_);
  if (aScope_ && !area.isEmpty()) DrawAScope(p, area);
}

bool ImageViewWidget::PrepareScaled(const QRect& area) {
  if (scaled_.width() < area.width() || scaled_.height() < area.height()) {
    QImage fresh(std::max(scaled_.width(), area.width()), std::max(scaled_.height(), area.height()),
                 QImage::Format_RGB32);
    if (fresh.isNull()) return false;
    scaled_ = std::move(fresh);
  }
  scaledKey_ = ScaledKey{};
  // Each screen pixel shows the image pixel under its centre.
  const QPoint s = ScrollOffset();
  rows_.resize(static_cast<std::size_t>(area.height()));
  for (int y = 0; y < area.height(); ++y)
    rows_[y] = std::clamp(static_cast<int>(std::floor((area.y() + y + 0.5 + s.y()) / zoom_)), 0, imageHeight_ - 1);
  const double sx = s.x();
  columns_.resize(static_cast<std::size_t>(area.width()));
  for (int x = 0; x < area.width(); ++x)
    columns_[x] = std::clamp(static_cast<int>(std::floor((area.x() + x + 0.5 + sx) / zoom_)), 0, imageWidth_ - 1);
  return true;
}

void ImageViewWidget::ScaleRow(int y) {
  auto* out = reinterpret_cast<quint32*>(scaled_.scanLine(y));
  const int width = static_cast<int>(columns_.size());
  const int sourceRow = rows_[y];
  if (y > 0 && rows_[y - 1] == sourceRow) {
    std::memcpy(out, scaled_.constScanLine(y - 1), static_cast<std::size_t>(width) * 4);
    return;
  }
  const uchar* in = frame_.constScanLine(sourceRow);
#ifdef ZC9_VIEW_AVX2
  if (HasAvx2()) {
    GatherRowAvx2(in, columns_.data(), out, width);
    return;
  }
#endif
  GatherRow(in, columns_.data(), out, 0, width);
}

void ImageViewWidget::UpdateScaled(const QRect& area) {
  const ScaledKey key{frameVersion_, zoom_, ScrollOffset(), area};
  if (key == scaledKey_) return;
  if (!PrepareScaled(area)) return;
  for (int y = 0; y < area.height(); ++y) ScaleRow(y);
  scaledKey_ = key;
}

void ImageViewWidget::DrawBand(QPainter& p, const QRect& band, bool horizontal, const QColor& color,
                               const QRect& clip) const {
  const QRect c = band.intersected(clip);
  if (c.isEmpty()) return;
  if (lineStyle_ == 0) {
    p.fillRect(c, color);
    return;
  }
  const int on = lineStyle_ == 1 ? 6 * lineWidth_ : lineWidth_;
  const int off = lineStyle_ == 1 ? 4 * lineWidth_ : 2 * lineWidth_;
  const int period = on + off;
  const int bandStart = horizontal ? band.left() : band.top();
  const int clipStart = horizontal ? c.left() : c.top();
  const int clipEnd = horizontal ? c.right() : c.bottom();
  // The pattern keeps its phase from the band's start, wherever the clip begins.
  for (long long pos = bandStart + static_cast<long long>((clipStart - bandStart) / period) * period;
       pos <= clipEnd; pos += period) {
    const int a = static_cast<int>(std::max<long long>(pos, clipStart));
    const int b = static_cast<int>(std::min<long long>(pos + on - 1, clipEnd));
    if (b < a) continue;
    if (horizontal) p.fillRect(QRect(QPoint(a, c.top()), QPoint(b, c.bottom())), color);
    else p.fillRect(QRect(QPoint(c.left(), a), QPoint(c.right(), b)), color);
  }
}

void ImageViewWidget::DrawRect(QPainter& p, const Graphic& g, bool selected, const QRect& clip) const {
  const Span s = SpanOf(g.rect);
  if (!s.valid) return;
  // Bands are worked out in wide integers and cut to a little more than the
  // clip, so a rectangle far outside the image costs nothing.
  const LRect near{clip.left() - 64LL, clip.top() - 64LL, clip.right() + 64LL, clip.bottom() + 64LL};
  const LRect all{s.left, s.top, s.right, s.bottom};
  if (Intersect(all, near).Empty()) return;
  const long long w = lineWidth_ + (selected ? 1 : 0);
  const QColor color = ToColor(selected ? options_.selectedColor : options_.rectColor);
  const LRect top{s.left, s.top, s.right, std::min(s.bottom, s.top + w - 1)};
  const LRect bottom{s.left, std::max(top.b + 1, s.bottom - w + 1), s.right, s.bottom};
  const LRect left{s.left, top.b + 1, std::min(s.right, s.left + w - 1), bottom.t - 1};
  const LRect right{std::max(left.r + 1, s.right - w + 1), top.b + 1, s.right, bottom.t - 1};
  // Horizontal bands keep their true start for the dash phase unless far away.
  const auto draw = [&](const LRect& band, bool horizontal) {
    if (band.Empty()) return;
    const LRect cut = Intersect(band, near);
    if (cut.Empty()) return;
    LRect phased = cut;
    if (horizontal && band.l >= near.l) phased.l = band.l;
    if (!horizontal && band.t >= near.t) phased.t = band.t;
    DrawBand(p, ToQRect(phased), horizontal, color, clip);
  };
  draw(top, true);
  draw(bottom, true);
  draw(left, false);
  draw(right, false);
}

void ImageViewWidget::DrawHandles(QPainter& p, const Span& s) const {
  const int size = std::max(3, handleSize_ / 2);
  const long long xs[3] = {s.left, (s.left + s.right + 1) / 2, s.right + 1};
  const long long ys[3] = {s.top, (s.top + s.bottom + 1) / 2, s.bottom + 1};
  const QColor fill = ToColor(options_.selectedColor);
  const QRect reach = rect().adjusted(-size, -size, size, size);
  p.save();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(fill);
  if (handleShape_ == 1) p.setRenderHint(QPainter::Antialiasing, true);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;
      if (xs[i] < reach.left() || xs[i] > reach.right() || ys[j] < reach.top() || ys[j] > reach.bottom())
        continue;
      const QRect box(static_cast<int>(xs[i]) - size / 2, static_cast<int>(ys[j]) - size / 2, size - 1, size - 1);
      if (handleShape_ == 1) p.drawEllipse(box);
      else p.drawRect(box);
    }
  }
  p.restore();
}

void ImageViewWidget::DrawLabel(QPainter& p, const Graphic& g, bool selected) const {
  if (!std::isfinite(g.x) || !std::isfinite(g.y)) return;
  const QPoint s = ScrollOffset();
  const long long x = FloorPx(g.x * zoom_) - s.x();
  const long long y = FloorPx(g.y * zoom_) - s.y();
  if (x > width() || y > height() || x < -4096 || y < -4096) return;
  QFont font = p.font();
  font.setPixelSize(labelHeight_);
  const QFontMetrics metrics(font);
  const int boxW = std::max(labelMinWidth_, metrics.horizontalAdvance(g.label) + 4);
  const int boxH = metrics.height() + 2;
  const QRect box(static_cast<int>(x), static_cast<int>(y), boxW, boxH);
  p.fillRect(box, ToColor(options_.labelBackground));
  p.save();
  p.setFont(font);
  p.setPen(ToColor(selected ? options_.selectedColor : options_.labelColor));
  p.drawText(box, Qt::AlignCenter, g.label);
  p.restore();
}

void ImageViewWidget::DrawAScope(QPainter& p, const QRect& area) const {
  const int row = ProfiledRow();
  if (row < 0) return;
  const QColor color = ToColor(options_.aScopeColor);
  const QPoint s = ScrollOffset();
  // A faint line on the profiled row.
  const int rowY = ImageToWidget(0, row).y();
  if (rowY >= area.top() && rowY <= area.bottom()) {
    p.save();
    p.setOpacity(p.opacity() * 0.35);
    p.fillRect(QRect(area.left(), rowY, area.width(), 1), color);
    p.restore();
  }
  const uchar* line = frame_.constScanLine(row);
  const int span = area.height() - 1;
  int previous = 0;
  for (int x = area.left(); x <= area.right(); ++x) {
    const int column = std::clamp(static_cast<int>(std::floor((x + 0.5 + s.x()) / zoom_)), 0, imageWidth_ - 1);
    const int y = area.bottom() - (line[column] * span + 127) / 255;
    const int a = x == area.left() ? y : std::min(previous, y);
    const int b = x == area.left() ? y : std::max(previous, y);
    p.fillRect(QRect(x, a, 1, b - a + 1), color);
    previous = y;
  }
}

// ---- Mouse -------------------------------------------------------------------

ImageViewWidget::Hit ImageViewWidget::HitTest(QPoint pos) const {
  const int outer = handleSize_ / 2;
  const auto test = [&](std::int32_t id, const Graphic& g) -> Hit {
    if (!Editable(g)) return {};
    const Span s = SpanOf(g.rect);
    if (!s.valid) return {};
    const long long px = pos.x(), py = pos.y();
    if (px < s.left - outer || px > s.right + outer || py < s.top - outer || py > s.bottom + outer) return {};
    // Inside, the grab zone is cut down on small rectangles so their middle still moves them.
    const long long innerX = std::min<long long>(outer, (s.right - s.left + 1) / 3);
    const long long innerY = std::min<long long>(outer, (s.bottom - s.top + 1) / 3);
    std::int32_t edges = 0;
    if (px < s.left + innerX) edges |= kEdgeLeft;
    else if (px > s.right - innerX) edges |= kEdgeRight;
    if (py < s.top + innerY) edges |= kEdgeTop;
    else if (py > s.bottom - innerY) edges |= kEdgeBottom;
    return Hit{id, edges};
  };
  if (selected_ != 0) {
    const auto it = graphics_.find(selected_);
    if (it != graphics_.end()) {
      const Hit h = test(it->first, it->second);
      if (h.id) return h;
    }
  }
  for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) {
    if (it->first == selected_) continue;
    const Hit h = test(it->first, it->second);
    if (h.id) return h;
  }
  return {};
}

void ImageViewWidget::UpdateCursor(QPoint pos) {
  if (!editMode_) {
    unsetCursor();
    return;
  }
  const std::int32_t edges = drag_.active ? drag_.edges : HitTest(pos).edges;
  const bool hit = drag_.active || HitTest(pos).id != 0;
  if (!hit) {
    unsetCursor();
    return;
  }
  const bool horizontal = edges & (kEdgeLeft | kEdgeRight);
  const bool vertical = edges & (kEdgeTop | kEdgeBottom);
  if (edges == 0) setCursor(Qt::SizeAllCursor);
  else if (horizontal && !vertical) setCursor(Qt::SizeHorCursor);
  else if (vertical && !horizontal) setCursor(Qt::SizeVerCursor);
  else if (edges == (kEdgeLeft | kEdgeTop) || edges == (kEdgeRight | kEdgeBottom)) setCursor(Qt::SizeFDiagCursor);
  else setCursor(Qt::SizeBDiagCursor);
}

ViewRect ImageViewWidget::Dragged(double mouseX, double mouseY) const {
  // A dragged rectangle stays wholly on the image (the camera cannot read a
  // window off its sensor): every edge within 0 .. size - 1. An empty view
  // has nothing to hold the rectangle to.
  const bool bounded = imageWidth_ > 0 && imageHeight_ > 0;
  const double maxX = bounded ? imageWidth_ - 1.0 : kFar;
  const double maxY = bounded ? imageHeight_ - 1.0 : kFar;
  const double minX = bounded ? 0.0 : -kFar;
  const double minY = bounded ? 0.0 : -kFar;
  const ViewRect& s = drag_.start;
  if (drag_.edges == 0) {
    // A move keeps the size; one larger than the image is cut to it.
    const double sizeX = std::round(s.xe - s.xs);
    const double sizeY = std::round(s.ye - s.ys);
    ViewRect r;
    r.xs = std::clamp(std::round(s.xs) + std::round(mouseX - drag_.startX), minX, std::max(minX, maxX - sizeX));
    r.ys = std::clamp(std::round(s.ys) + std::round(mouseY - drag_.startY), minY, std::max(minY, maxY - sizeY));
    r.xe = std::min(r.xs + sizeX, maxX);
    r.ye = std::min(r.ys + sizeY, maxY);
    return r;
  }
  // The edges not grabbed come onto the image; the grabbed edge lands on the
  // pixel boundary nearest the mouse, and at least one pixel stays.
  ViewRect r{std::clamp(s.xs, minX, maxX), std::clamp(s.ys, minY, maxY), std::clamp(s.xe, minX, maxX),
             std::clamp(s.ye, minY, maxY)};
  const double bx = std::round(mouseX);
  const double by = std::round(mouseY);
  if (drag_.edges & kEdgeLeft) r.xs = std::min(std::clamp(bx, minX, maxX), std::floor(r.xe));
  if (drag_.edges & kEdgeRight) r.xe = std::max(std::clamp(bx - 1, minX, maxX), std::ceil(r.xs));
  if (drag_.edges & kEdgeTop) r.ys = std::min(std::clamp(by, minY, maxY), std::floor(r.ye));
  if (drag_.edges & kEdgeBottom) r.ye = std::max(std::clamp(by - 1, minY, maxY), std::ceil(r.ys));
  return r;
}

void ImageViewWidget::Raise(std::int32_t eventId, const Drag& drag, std::int32_t layer) {
  if (!onEvent_) return;
  const std::array<std::int32_t, 5> args{layer, drag.edges, drag.steps, drag.id, drag.number};
  // The handler may call back into the view, even remove the graphic: it gets copies only.
  const EventHandler handler = onEvent_;
  handler(eventId, args);
}

void ImageViewWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !editMode_ || drag_.active) return;
  const QPoint pos = event->position().toPoint();
  const Hit hit = HitTest(pos);
  if (!hit.id) return;
  selected_ = hit.id;
  drag_ = Drag{};
  drag_.active = true;
  drag_.id = hit.id;
  drag_.edges = hit.edges;
  drag_.startX = WidgetToImageX(pos.x());
  drag_.startY = WidgetToImageY(pos.y());
  drag_.start = Normalized(graphics_.at(hit.id).rect);
  UpdateCursor(pos);
  update();
}

void ImageViewWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int rowBefore = ProfiledRow();
  mouseInside_ = true;
  mouse_ = pos;
  if (aScope_ && ProfiledRow() != rowBefore) update();
  CancelDragIfGone();
  if (!drag_.active) {
    UpdateCursor(pos);
    return;
  }
  Graphic& g = graphics_.at(drag_.id);
  const ViewRect moved = Dragged(WidgetToImageX(pos.x()), WidgetToImageY(pos.y()));
  if (moved == g.rect) return;
  g.rect = moved;
  if (drag_.number == 0) drag_.number = ++drags_;
  ++drag_.steps;
  update();
  const Drag step = drag_;
  Raise(components::kEventGraphicChanging, step, g.layer);
}

void ImageViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  CancelDragIfGone();
  if (!drag_.active) return;
  const Drag finished = drag_;
  // Cleared before the event, so a handler that calls back finds no drag under way.
  drag_ = Drag{};
  // A press and release without a change only selected the rectangle.
  if (finished.steps > 0) Raise(components::kEventGraphicChanged, finished, graphics_.at(finished.id).layer);
  // Looked up again after the handler, which may have moved or removed what lies under the mouse.
  UpdateCursor(event->position().toPoint());
}

void ImageViewWidget::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const bool horizontal = (event->modifiers() & Qt::ShiftModifier) || (delta.y() == 0 && delta.x() != 0);
  const int amount = horizontal ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
  QScrollBar* bar = horizontal ? hbar_ : vbar_;
  if (bar->isHidden() || amount == 0) {
    event->ignore();
    return;
  }
  bar->setValue(bar->value() - amount * 3 * bar->singleStep() / 120);
  event->accept();
}

void ImageViewWidget::leaveEvent(QEvent*) {
  mouseInside_ = false;
  if (aScope_) update();
}

// A bar that appears or goes resizes the viewport and leads here again. This settles, because
// LayoutScrollBars works from the size without bars and gets the same answer.
void ImageViewWidget::resizeEvent(QResizeEvent*) { LayoutScrollBars(); }

}  // namespace imaging
