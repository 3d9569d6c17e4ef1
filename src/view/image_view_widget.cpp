#include "view/image_view_widget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/frame_counts.h"
#include "components/image_view.h"
#include "components/view_info.h"
#include "pixels/screen_rows.h"
#include "pixels/view_frame.h"

namespace imaging {
namespace {

using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;

constexpr int kScrollStep = 20;

QColor ToColor(ViewColor c) {
  return QColor::fromRgb(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                         static_cast<int>(c & 0xFF));
}

bool Empty(const ScreenSpan& s) { return s.right < s.left || s.bottom < s.top; }

ScreenSpan Intersect(const ScreenSpan& a, const ScreenSpan& b) {
  return ScreenSpan{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

// Whether `rect` lies wholly inside a paint's clip (empty: no clip). A clip
// of one rectangle, the usual one, is checked without region arithmetic.
bool ClipCovers(const QRegion& clip, const QRect& rect) {
  if (clip.isEmpty()) return true;
  if (clip.rectCount() == 1) return clip.boundingRect().contains(rect);
  return (QRegion(rect) - clip).isEmpty();
}

// The image a painter draws into as it is (the raster engine, no scaling nor
// rotation, whole device pixels), or null.
const QImage* ScreenImage(QPainter& p) {
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  const auto* image = static_cast<const QImage*>(device);
  if (image->devicePixelRatio() != 1.0) return nullptr;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
    return nullptr;
  return image;
}

QRect ToQRect(const ScreenSpan& s) {
  return QRect(QPoint(static_cast<int>(s.left), static_cast<int>(s.top)),
               QPoint(static_cast<int>(s.right), static_cast<int>(s.bottom)));
}

}  // namespace

ImageViewWidget::ImageViewWidget(const ImageViewOptions& options, QWidget* parent,
                                 std::shared_ptr<Clock> clock)
    : QAbstractScrollArea(parent), options_(options), clock_(clock ? std::move(clock) : DefaultClock()) {
  geometry_.SetZoom(options.zoom);
  aScope_ = options.aScope;
  setFrameStyle(QFrame::NoFrame);
  // The view paints every pixel of its viewport itself.
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setMouseTracking(true);
  // The corner between the two bars is plain, like the dialog around it.
  auto* corner = new QWidget(this);
  corner->setAutoFillBackground(true);
  setCornerWidget(corner);
  horizontalScrollBar()->setSingleStep(kScrollStep);
  verticalScrollBar()->setSingleStep(kScrollStep);
  labelFont_ = font();
  labelFont_.setPixelSize(labelHeight_);
  labelPen_ = QPen(ToColor(options_.labelColor));
  selectedLabelPen_ = QPen(ToColor(options_.selectedColor));
  LayoutScrollBars();
}

ImageViewWidget::~ImageViewWidget() = default;

// ---- Image and zoom ----------------------------------------------------------

Status ImageViewWidget::ShowPixels(const components::PixelSpan& px, std::shared_ptr<const void> held) {
  using components::PixelType;
  if (px.width < 0 || px.height < 0 || (px.width == 0) != (px.height == 0)) return E_INVALIDARG;
  if (!components::ValidPixelFormat(px.type, px.bits)) return E_INVALIDARG;
  components::PixelSpan shown{};
  if (px.width > 0) {
    if (!px.data) return E_POINTER;
    const int rowBytes = px.width * components::BytesPerPixel(px.type);
    if (px.stride < rowBytes) return E_INVALIDARG;
    shown = px;
    if (held) {
      frameHeld_ = std::move(held);
    } else {
      // Pixels nobody keeps for the view are copied, into memory reused while
      // the size stays. The allocation comes first: a failure leaves the last
      // frame whole.
      const std::size_t bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(px.height);
      if (bytes != frameCopyBytes_ || frameCopy_.use_count() > 1 || !frameCopy_) {
        std::shared_ptr<std::uint8_t[]> fresh(new (std::nothrow) std::uint8_t[bytes]);
        if (!fresh) return E_OUTOFMEMORY;
        frameCopy_ = std::move(fresh);
        frameCopyBytes_ = bytes;
      }
      for (int y = 0; y < px.height; ++y) {
        std::memcpy(frameCopy_.get() + static_cast<std::size_t>(y) * rowBytes,
                    px.data + static_cast<std::size_t>(y) * px.stride, static_cast<std::size_t>(rowBytes));
      }
      shown.data = frameCopy_.get();
      shown.stride = rowBytes;
      frameHeld_ = frameCopy_;
    }
  } else {
    frameHeld_.reset();
    frameCopy_.reset();
    frameCopyBytes_ = 0;
    shown.type = PixelType::kGray8;
    shown.bits = 8;
  }
  frame_ = shown;
  smoothSource_ = QImage();
  const bool sizeChanged = px.width != geometry_.ImageWidth() || px.height != geometry_.ImageHeight();
  geometry_.SetImageSize(px.width, px.height);
  ++frameVersion_;
  if (px.width > 0) platform::CountFrame(platform::FrameCount::kGiven);
  if (sizeChanged) LayoutScrollBars();
  const QRect area = geometry_.ImageArea();
  const Clock::Duration now = clock_->Now();
  rate_.Frame(now);
  // In free run the histogram is counted again at most four times a second,
  // the way a user can read it, and for the last frame when free run ends
  // (SetFreeRun): counting every frame would cost more than the rest of the
  // frame's way to the screen. A single frame is counted at once.
  const bool countNow = histogramShown_ && (!freeRun_ || sizeChanged || px.width == 0 ||
                                            now - histogramCounted_ >= std::chrono::milliseconds(250));
  if (countNow) {
    if (px.width > 0) {
      histogramCounter_.Begin(px.width, px.height, px.type, px.bits, histogram_);
      for (int y = 0; y < px.height; ++y)
        histogramCounter_.AddRow(frame_.data + static_cast<std::size_t>(y) * frame_.stride, y);
      histogramCounter_.Finish();
    } else {
      histogram_ = Histogram{};
    }
    DrawHistogramGraph();
    histogramCounted_ = now;
  }
  histogramStale_ = histogramShown_ && !countNow;
  // A new frame of the same size changes only the pixels under the image
  // (and the line and the histogram over it): the background, the scroll
  // bars and graphics beyond it stay as they are.
  if (sizeChanged) {
    Repaint();
  } else {
    viewport()->update(area);
    if (countNow) viewport()->update(HistogramBox());
  }
  // The rate is read four times a second, the way a user can read it; laying
  // the line out again for every frame would cost more than the rest of it.
  if (infoLine_ && (sizeChanged || now - infoRefreshed_ >= std::chrono::milliseconds(250))) RefreshInfoLine();
  return S_OK;
}

void ImageViewWidget::SetZoom(double zoom) {
  // The image point at the centre of the view stays there.
  const QPointF centre = geometry_.CentrePoint();
  geometry_.SetZoom(zoom);
  LayoutScrollBars();
  ScrollTo(geometry_.ScrollCentring(centre));
  Repaint();
  if (infoLine_) RefreshInfoLine();
}

void ImageViewWidget::ZoomAt(double zoom, QPoint at) {
  // The middle of the screen pixel under the cursor.
  const QPointF point = geometry_.ViewToImage(at) + QPointF(0.5, 0.5) / geometry_.Zoom();
  geometry_.SetZoom(zoom);
  LayoutScrollBars();
  ScrollTo(geometry_.ScrollKeeping(point, QPointF(at) + QPointF(0.5, 0.5)));
  Repaint();
  if (infoLine_) RefreshInfoLine();
}

void ImageViewWidget::SetAScope(bool on) {
  aScope_ = on;
  Repaint();
}

Status ImageViewWidget::SetDisplayOption(std::int32_t option, std::int32_t value) {
  if (option != components::kDisplayOptionSampling ||
      (value != components::kSamplingNearest && value != components::kSamplingSmooth)) {
    return E_INVALIDARG;
  }
  smooth_ = value == components::kSamplingSmooth;
  Repaint();
  return S_OK;
}

Status ImageViewWidget::SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth) {
  if (pixelHeight < 4 || pixelHeight > 256 || minBoxWidth < 0 || minBoxWidth > 1024) return E_INVALIDARG;
  const bool changed = pixelHeight != labelHeight_ || minBoxWidth != labelMinWidth_;
  labelHeight_ = pixelHeight;
  labelMinWidth_ = minBoxWidth;
  if (changed) LayOutLabels();
  Repaint();
  return S_OK;
}

Status ImageViewWidget::SetHandleStyle(std::int32_t size, std::int32_t shape) {
  if (size < 4 || size > 64 || (shape != 0 && shape != 1)) return E_INVALIDARG;
  handleSize_ = size;
  handleShape_ = shape;
  Repaint();
  return S_OK;
}

Status ImageViewWidget::SetLineStyle(std::int32_t style) {
  if (style < 0 || style > 2) return E_INVALIDARG;
  lineStyle_ = style;
  Repaint();
  return S_OK;
}

Status ImageViewWidget::SetLineWidth(std::int32_t width) {
  if (width < 1 || width > 16) return E_INVALIDARG;
  lineWidth_ = width;
  Repaint();
  return S_OK;
}

Status ImageViewWidget::SetOverlayOpacity(std::int32_t alpha) {
  if (alpha < 0 || alpha > 255) return E_INVALIDARG;
  opacity_ = alpha;
  Repaint();
  return S_OK;
}

void ImageViewWidget::Repaint() const { viewport()->update(); }

// ---- Graphics ----------------------------------------------------------------

void ImageViewWidget::SetEditMode(bool on) {
  editMode_ = on;
  if (!on) drag_ = Drag{};
  if (!on) viewport()->unsetCursor();
  Repaint();
}

void ImageViewWidget::SetLayerEditable(std::int32_t layer, bool on) {
  PutLayerIn(editableLayers_, layer, on);
}

void ImageViewWidget::SetLayerVisible(std::int32_t layer, bool on) { PutLayerIn(hiddenLayers_, layer, !on); }

void ImageViewWidget::PutLayerIn(std::set<std::int32_t>& layers, std::int32_t layer, bool in) {
  if (in)
    layers.insert(layer);
  else
    layers.erase(layer);
  // A rectangle no longer editable or no longer shown is let go.
  CancelDragIfGone();
  Repaint();
}

Status ImageViewWidget::Insert(Graphic g, std::int32_t* id) {
  if (!id) return E_POINTER;
  if (nextId_ <= 0) return E_OUTOFMEMORY;  // every id has been given out once
  *id = nextId_;
  graphics_.emplace(nextId_, std::move(g));
  nextId_ = nextId_ == std::numeric_limits<std::int32_t>::max() ? 0 : nextId_ + 1;
  Repaint();
  return S_OK;
}

Status ImageViewWidget::AddRect(const ViewRect& rect, std::int32_t layer, std::int32_t* id) {
  Graphic g;
  g.layer = layer;
  g.rect = rect;
  return Insert(std::move(g), id);
}

Status ImageViewWidget::AddText(std::int32_t layer, double x, double y, const QString& text,
                                std::int32_t* id) {
  Graphic g;
  g.text = true;
  g.layer = layer;
  g.x = x;
  g.y = y;
  g.label = text;
  LayOutLabel(g);
  return Insert(std::move(g), id);
}

Status ImageViewWidget::SetText(std::int32_t id, double x, double y, const QString& text) {
  const auto it = graphics_.find(id);
  if (it == graphics_.end() || !it->second.text) return E_INVALIDARG;
  Graphic& g = it->second;
  g.x = x;
  g.y = y;
  if (g.label != text) {
    g.label = text;
    LayOutLabel(g);
  }
  Repaint();
  return S_OK;
}

Status ImageViewWidget::Select(std::int32_t id, bool select) {
  if (graphics_.find(id) == graphics_.end()) return E_INVALIDARG;
  if (select)
    selected_ = id;
  else if (selected_ == id)
    selected_ = 0;
  Repaint();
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
  Repaint();
  return S_OK;
}

Status ImageViewWidget::Remove(std::int32_t id) {
  if (graphics_.erase(id) == 0) return E_INVALIDARG;
  if (selected_ == id) selected_ = 0;
  CancelDragIfGone();
  Repaint();
  return S_OK;
}

void ImageViewWidget::RemoveLayer(std::int32_t layer) {
  std::erase_if(graphics_, [layer](const auto& entry) { return entry.second.layer == layer; });
  if (graphics_.find(selected_) == graphics_.end()) selected_ = 0;
  CancelDragIfGone();
  Repaint();
}

bool ImageViewWidget::Editable(const Graphic& g) const {
  return editMode_ && !g.text && editableLayers_.count(g.layer) != 0 && LayerVisible(g.layer);
}

void ImageViewWidget::CancelDragIfGone() {
  if (!drag_.active) return;
  const auto it = graphics_.find(drag_.id);
  if (it == graphics_.end() || !Editable(it->second)) drag_ = Drag{};
}

void ImageViewWidget::LayOutLabel(Graphic& g) const {
  // The box is the line height plus 2 high and the text plus 4 wide, at
  // least the smallest box width.
  const QFontMetrics metrics(labelFont_);
  g.laidOut.setText(g.label);
  g.laidOut.setTextFormat(Qt::PlainText);
  g.laidOut.prepare(QTransform(), labelFont_);
  g.box = QSize(std::max(labelMinWidth_, metrics.horizontalAdvance(g.label) + 4), metrics.height() + 2);
  g.drawn = QImage();
}

void ImageViewWidget::LayOutLabels() {
  labelFont_ = font();
  labelFont_.setPixelSize(labelHeight_);
  for (auto& [id, g] : graphics_)
    if (g.text) LayOutLabel(g);
}

void ImageViewWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    LayOutLabels();
    Repaint();
  }
  QAbstractScrollArea::changeEvent(event);
}

// ---- Geometry ----------------------------------------------------------------

void ImageViewWidget::LayoutScrollBars() {
  // The bars' ranges decide whether Qt shows them: a range of 0 hides one.
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const ScrollLayout layout = geometry_.LayoutFor(maximumViewportSize(), extent);
  scrollLayout_ = layout;
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  h->setRange(0, layout.maximumScroll.x());
  h->setPageStep(std::max(1, layout.viewport.width()));
  v->setRange(0, layout.maximumScroll.y());
  v->setPageStep(std::max(1, layout.viewport.height()));
  geometry_.SetViewportSize(layout.viewport);
  geometry_.SetScroll(QPoint(h->value(), v->value()));
}

void ImageViewWidget::ScrollTo(QPoint scroll) {
  horizontalScrollBar()->setValue(scroll.x());
  verticalScrollBar()->setValue(scroll.y());
  geometry_.SetScroll(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void ImageViewWidget::scrollContentsBy(int, int) {
  geometry_.SetScroll(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
  Repaint();
}

// ---- Painting ----------------------------------------------------------------

void ImageViewWidget::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect area = geometry_.ImageArea();
  // A frame counts as shown once a paint reaches its pixels.
  if (paintedVersion_ != frameVersion_ && frame_.width > 0 && event->region().intersects(area)) {
    paintedVersion_ = frameVersion_;
    platform::CountFrame(platform::FrameCount::kShown);
  }
  PaintBackground(p, area);
  PaintImage(p, area);
  PaintGraphics(p, area);
  p.setOpacity(1.0);
  p.setClipping(false);
  if (histogramShown_) DrawHistogram(p);
  if (infoLine_) DrawInfoLine(p);
}

void ImageViewWidget::PaintBackground(QPainter& p, const QRect& area) const {
  // The background only where the image does not cover it (the image sits
  // at the top-left corner): right of it and below it.
  const QRect view(QPoint(0, 0), geometry_.ViewportSize());
  const QColor background = ToColor(options_.background);
  if (area.isEmpty()) {
    p.fillRect(view, background);
    return;
  }
  p.fillRect(QRect(QPoint(area.right() + 1, 0), QPoint(view.right(), view.bottom())), background);
  p.fillRect(QRect(QPoint(0, area.bottom() + 1), QPoint(area.right(), view.bottom())), background);
}

void ImageViewWidget::PaintImage(QPainter& p, const QRect& area) {
  if (area.isEmpty()) return;
  if (!smooth_) {
    if (PaintStraight(p, area)) return;
    UpdateScaled(area);
    if (scaledKey_.area == area)
      p.drawImage(area.topLeft(), scaled_, QRect(QPoint(0, 0), area.size()));
    else
      p.fillRect(area, ToColor(options_.background));  // no memory for the screen image
    return;
  }
  // Only the visible part is scaled.
  const QPoint s = geometry_.Scroll();
  const double zoom = geometry_.Zoom();
  const QRectF source((area.x() + s.x()) / zoom, (area.y() + s.y()) / zoom, area.width() / zoom,
                      area.height() / zoom);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  p.drawImage(QRectF(area), SmoothSource(), source);
}

void ImageViewWidget::PaintGraphics(QPainter& p, const QRect& area) const {
  const QRect view(QPoint(0, 0), geometry_.ViewportSize());
  // A paint is kept inside the viewport already; a clip of its own only
  // while the layout has not yet given the viewport its size.
  if (!view.contains(viewport()->rect())) p.setClipRect(view, Qt::IntersectClip);
  p.setOpacity(opacity_ / 255.0);
  // The outlines of one colour go to the painter in one call: a fill each
  // costs more in setting up than in pixels.
  bands_.clear();
  const Graphic* selected = nullptr;
  bool labels = false;
  for (const auto& [id, g] : graphics_) {
    if (!LayerVisible(g.layer)) continue;
    if (g.text)
      labels = true;
    else if (id == selected_)
      selected = &g;
    else
      DrawRect(g, false, view, bands_);
  }
  FillBands(p, ToColor(options_.rectColor));
  if (selected) {
    DrawRect(*selected, true, view, bands_);
    FillBands(p, ToColor(options_.selectedColor));
    if (Editable(*selected)) {
      if (const std::optional<ScreenSpan> s = geometry_.SpanOf(selected->rect)) DrawHandles(p, *s);
    }
  }
  if (labels) {
    for (const auto& [id, g] : graphics_)
      if (g.text && LayerVisible(g.layer)) DrawLabel(p, g, id == selected_);
  }
  if (aScope_ && !area.isEmpty()) DrawAScope(p, area);
}

void ImageViewWidget::FillBands(QPainter& p, const QColor& color) const {
  if (bands_.empty()) return;
  if (bandBrush_.color() != color) bandBrush_ = QBrush(color);
  p.setPen(Qt::NoPen);
  p.setBrush(bandBrush_);
  p.drawRects(bands_.data(), static_cast<int>(bands_.size()));
  bands_.clear();
}

// The screen rows go straight into the window's own image where the painter
// draws into one as it is (no scaling of the device, the whole image area to
// be painted, nothing else holding the image): no screen image of our own to
// make and then copy. Anything else goes through the screen image.
bool ImageViewWidget::PaintStraight(QPainter& p, const QRect& area) {
  if (p.hasClipping() || p.opacity() != 1.0) return false;
  const QImage* target = ScreenImage(p);
  if (!target ||
      (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied) ||
      !target->isDetached()) {
    return false;
  }
  const QTransform t = p.deviceTransform();
  const QRect onDevice = area.translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  if (!target->rect().contains(onDevice) || !ClipCovers(p.paintEngine()->systemClip(), onDevice))
    return false;
  PrepareTables(area);
  // constBits: the image is this painter's alone (detached), so writing to
  // it is what the painter itself does; bits() would copy it if it were not.
  auto* base = const_cast<uchar*>(target->constBits());
  const auto line = static_cast<std::size_t>(target->bytesPerLine());
  const quint32* above = nullptr;
  for (int y = 0; y < area.height(); ++y) {
    auto* out =
        reinterpret_cast<quint32*>(base + line * static_cast<std::size_t>(onDevice.y() + y)) + onDevice.x();
    PrefetchRow(y + kPrefetchRows);
    ScaleRow(y, out, above);
    above = out;
  }
  return true;
}

// A large frame's rows lie far apart and, just written by the grab, mostly
// outside the caches: the row a few screen rows ahead is asked for early.
void ImageViewWidget::PrefetchRow(int y) const {
  if (y >= static_cast<int>(rows_.size()) || columns_.empty()) return;
  const auto bytes = static_cast<std::size_t>(components::BytesPerPixel(frame_.type));
  const std::uint8_t* row = frame_.data + static_cast<std::size_t>(rows_[y]) * frame_.stride;
  const std::uint8_t* from = row + static_cast<std::size_t>(columns_.front()) * bytes;
  const std::uint8_t* to = row + static_cast<std::size_t>(columns_.back()) * bytes;
  for (const std::uint8_t* at = from; at <= to; at += 64) __builtin_prefetch(at);
}

void ImageViewWidget::PrepareTables(const QRect& area) {
  const TableKey key{geometry_.Zoom(), geometry_.Scroll(), area, geometry_.ImageWidth(),
                     geometry_.ImageHeight()};
  if (key == tableKey_) return;
  rows_.resize(static_cast<std::size_t>(area.height()));
  for (int y = 0; y < area.height(); ++y) rows_[y] = geometry_.ImageRowAt(area.y() + y);
  columns_.resize(static_cast<std::size_t>(area.width()));
  for (int x = 0; x < area.width(); ++x) columns_[x] = geometry_.ImageColumnAt(area.x() + x);
  columnsInOrder_ = ColumnsInOrder(columns_.data(), area.width());
  if (!columnsInOrder_) greyPlan_.Prepare(columns_.data(), area.width(), geometry_.ImageWidth());
  tableKey_ = key;
}

bool ImageViewWidget::PrepareScaled(const QRect& area) {
  if (scaled_.width() < area.width() || scaled_.height() < area.height()) {
    QImage fresh(std::max(scaled_.width(), area.width()), std::max(scaled_.height(), area.height()),
                 QImage::Format_RGB32);
    if (fresh.isNull()) return false;
    scaled_ = std::move(fresh);
  }
  scaledKey_ = ScaledKey{};
  PrepareTables(area);
  return true;
}

void ImageViewWidget::ScaleRow(int y, quint32* out, const quint32* above) {
  const int width = static_cast<int>(columns_.size());
  const int sourceRow = rows_[y];
  if (above && rows_[y - 1] == sourceRow) {
    std::memcpy(out, above, static_cast<std::size_t>(width) * 4);
    return;
  }
  const std::uint8_t* in = frame_.data + static_cast<std::size_t>(sourceRow) * frame_.stride;
  switch (frame_.type) {
    case components::PixelType::kGray8:
      if (columnsInOrder_)
        GreyToScreenRow(in, columns_.data(), width, true, out);
      else
        greyPlan_.Row(in, out);
      return;
    case components::PixelType::kGray16:
    case components::PixelType::kRgb8: {
      // Only the samples the row shows are turned into screen values, in
      // their own places (the columns grow from left to right).
      const int first = columns_[0];
      const int count = columns_[width - 1] - first + 1;
      const std::size_t w = static_cast<std::size_t>(frame_.width);
      if (frame_.type == components::PixelType::kGray16) {
        grey8_.resize(w);
        Gray16RowToGray8(in + 2 * static_cast<std::size_t>(first), grey8_.data() + first, count, frame_.bits);
        if (columnsInOrder_)
          GreyToScreenRow(grey8_.data(), columns_.data(), width, true, out);
        else
          greyPlan_.Row(grey8_.data(), out);
      } else {
        words_.resize(w);
        Rgb8RowToRgb32(in + 3 * static_cast<std::size_t>(first), words_.data() + first, count);
        WordsToScreenRow(words_.data(), columns_.data(), width, columnsInOrder_, out);
      }
      return;
    }
  }
}

const QImage& ImageViewWidget::SmoothSource() {
  if (!smoothSource_.isNull() && smoothVersion_ == frameVersion_) return smoothSource_;
  smoothVersion_ = frameVersion_;
  const int w = frame_.width;
  const int h = frame_.height;
  switch (frame_.type) {
    case components::PixelType::kGray8:
      // Over the pixels themselves, read only: the frame keeps them meanwhile.
      smoothSource_ = QImage(frame_.data, w, h, frame_.stride, QImage::Format_Grayscale8);
      break;
    case components::PixelType::kRgb8:
      smoothSource_ = QImage(frame_.data, w, h, frame_.stride, QImage::Format_RGB888);
      break;
    case components::PixelType::kGray16:
      smoothSource_ = QImage(w, h, QImage::Format_Grayscale8);
      for (int y = 0; y < h && !smoothSource_.isNull(); ++y) {
        Gray16RowToGray8(frame_.data + static_cast<std::size_t>(y) * frame_.stride, smoothSource_.scanLine(y),
                         w, frame_.bits);
      }
      break;
  }
  return smoothSource_;
}

void ImageViewWidget::UpdateScaled(const QRect& area) {
  const ScaledKey key{frameVersion_, geometry_.Zoom(), geometry_.Scroll(), area};
  if (key == scaledKey_) return;
  if (!PrepareScaled(area)) return;
  const quint32* above = nullptr;
  for (int y = 0; y < area.height(); ++y) {
    auto* out = reinterpret_cast<quint32*>(scaled_.scanLine(y));
    ScaleRow(y, out, above);
    above = out;
  }
  scaledKey_ = key;
}

void ImageViewWidget::DrawBand(const QRect& band, bool horizontal, const QRect& clip,
                               std::vector<QRect>& out) const {
  const QRect c = band.intersected(clip);
  if (c.isEmpty()) return;
  if (lineStyle_ == 0) {
    out.push_back(c);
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
    if (horizontal)
      out.emplace_back(QPoint(a, c.top()), QPoint(b, c.bottom()));
    else
      out.emplace_back(QPoint(c.left(), a), QPoint(c.right(), b));
  }
}

void ImageViewWidget::DrawRect(const Graphic& g, bool selected, const QRect& clip,
                               std::vector<QRect>& out) const {
  const std::optional<ScreenSpan> span = geometry_.SpanOf(g.rect);
  if (!span) return;
  const ScreenSpan& s = *span;
  // Bands are worked out in wide integers and cut to a little more than the
  // clip, so a rectangle far outside the image costs nothing.
  const ScreenSpan near{clip.left() - 64LL, clip.top() - 64LL, clip.right() + 64LL, clip.bottom() + 64LL};
  if (Empty(Intersect(s, near))) return;
  const long long w = lineWidth_ + (selected ? 1 : 0);
  const ScreenSpan top{s.left, s.top, s.right, std::min(s.bottom, s.top + w - 1)};
  const ScreenSpan bottom{s.left, std::max(top.bottom + 1, s.bottom - w + 1), s.right, s.bottom};
  const ScreenSpan left{s.left, top.bottom + 1, std::min(s.right, s.left + w - 1), bottom.top - 1};
  const ScreenSpan right{std::max(left.right + 1, s.right - w + 1), top.bottom + 1, s.right, bottom.top - 1};
  // Horizontal bands keep their true start for the dash phase unless far away.
  const auto draw = [&](const ScreenSpan& band, bool horizontal) {
    if (Empty(band)) return;
    const ScreenSpan cut = Intersect(band, near);
    if (Empty(cut)) return;
    ScreenSpan phased = cut;
    if (horizontal && band.left >= near.left) phased.left = band.left;
    if (!horizontal && band.top >= near.top) phased.top = band.top;
    DrawBand(ToQRect(phased), horizontal, clip, out);
  };
  draw(top, true);
  draw(bottom, true);
  draw(left, false);
  draw(right, false);
}

void ImageViewWidget::DrawHandles(QPainter& p, const ScreenSpan& s) const {
  const int size = std::max(3, handleSize_ / 2);
  const long long xs[3] = {s.left, (s.left + s.right + 1) / 2, s.right + 1};
  const long long ys[3] = {s.top, (s.top + s.bottom + 1) / 2, s.bottom + 1};
  const QColor fill = ToColor(options_.selectedColor);
  const QRect reach = viewport()->rect().adjusted(-size, -size, size, size);
  p.save();
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(fill);
  if (handleShape_ == 1) p.setRenderHint(QPainter::Antialiasing, true);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;
      if (xs[i] < reach.left() || xs[i] > reach.right() || ys[j] < reach.top() || ys[j] > reach.bottom())
        continue;
      const QRect box(static_cast<int>(xs[i]) - size / 2, static_cast<int>(ys[j]) - size / 2, size - 1,
                      size - 1);
      if (handleShape_ == 1)
        p.drawEllipse(box);
      else
        p.drawRect(box);
    }
  }
  p.restore();
}

void ImageViewWidget::DrawLabel(QPainter& p, const Graphic& g, bool selected) const {
  const std::optional<QPoint> corner = geometry_.LabelCorner(g.x, g.y);
  if (!corner) return;
  const QRect box(*corner, g.box);
  // Drawn once into an image of the screen's own format, then put there as
  // it is: the same pixels as drawing it there, without laying the glyphs
  // out at every frame. Only where nothing is blended over the screen.
  const QImage* screen = ScreenImage(p);
  if (screen && p.opacity() == 1.0 && !box.isEmpty()) {
    if (g.drawn.isNull() || g.drawnSelected != selected || g.drawn.format() != screen->format()) {
      QImage image(g.box, screen->format());
      if (!image.isNull()) {
        QPainter q(&image);
        q.setFont(labelFont_);
        PaintLabel(q, QRect(QPoint(0, 0), g.box), g, selected);
      }
      g.drawn = std::move(image);
      g.drawnSelected = selected;
    }
    if (!g.drawn.isNull()) {
      p.drawImage(box.topLeft(), g.drawn);
      return;
    }
  }
  if (p.font() != labelFont_) p.setFont(labelFont_);
  PaintLabel(p, box, g, selected);
}

void ImageViewWidget::PaintLabel(QPainter& p, const QRect& box, const Graphic& g, bool selected) const {
  p.fillRect(box, ToColor(options_.labelBackground));
  // The text centred in its box, as it was laid out; the painter holds the label font.
  const QSizeF text = g.laidOut.size();
  const QPointF at(box.x() + (box.width() - text.width()) / 2, box.y() + (box.height() - text.height()) / 2);
  p.setPen(selected ? selectedLabelPen_ : labelPen_);
  p.drawStaticText(at, g.laidOut);
}

void ImageViewWidget::DrawAScope(QPainter& p, const QRect& area) const {
  const int row = ProfiledRow();
  if (row < 0) return;
  const QColor color = ToColor(options_.aScopeColor);
  // A faint line on the profiled row.
  const int rowY = geometry_.ImageToView(0, row).y();
  if (rowY >= area.top() && rowY <= area.bottom()) {
    p.save();
    p.setOpacity(p.opacity() * 0.35);
    p.fillRect(QRect(area.left(), rowY, area.width(), 1), color);
    p.restore();
  }
  // Raw values on the full range of the frame's type; colour as its three
  // channels, each in its own colour.
  const int top = frame_.type == components::PixelType::kGray16 ? (1 << frame_.bits) - 1 : 255;
  const int span = area.height() - 1;
  const auto trace = [&](const QColor& traceColor, int channel) {
    int previous = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
      const int v = std::min(Sample(row, geometry_.ImageColumnAt(x), channel), top);
      const int y = area.bottom() - static_cast<int>((static_cast<long long>(v) * span + top / 2) / top);
      const int a = x == area.left() ? y : std::min(previous, y);
      const int b = x == area.left() ? y : std::max(previous, y);
      p.fillRect(QRect(x, a, 1, b - a + 1), traceColor);
      previous = y;
    }
  };
  if (frame_.type == components::PixelType::kRgb8) {
    for (int channel = 0; channel < 3; ++channel) trace(ToColor(kAScopeChannelColors[channel]), channel);
  } else {
    trace(color, 0);
  }
}

int ImageViewWidget::Sample(int row, int column, int channel) const {
  const std::uint8_t* in = frame_.data + static_cast<std::size_t>(row) * frame_.stride;
  switch (frame_.type) {
    case components::PixelType::kGray8:
      return in[column];
    case components::PixelType::kGray16: {
      std::uint16_t v = 0;
      std::memcpy(&v, in + 2 * static_cast<std::size_t>(column), sizeof v);
      return v;
    }
    case components::PixelType::kRgb8:
      return in[3 * static_cast<std::size_t>(column) + channel];
  }
  return 0;
}

// ---- Mouse -------------------------------------------------------------------

ImageViewWidget::Grab ImageViewWidget::GrabAt(QPoint pos) const {
  const auto test = [&](std::int32_t id, const Graphic& g) -> Grab {
    if (!Editable(g)) return {};
    const std::optional<std::int32_t> edges = geometry_.EdgesAt(g.rect, pos, handleSize_);
    return edges ? Grab{id, *edges} : Grab{};
  };
  // The selected rectangle first, then the one added last.
  if (selected_ != 0) {
    const auto it = graphics_.find(selected_);
    if (it != graphics_.end()) {
      const Grab grab = test(it->first, it->second);
      if (grab.id) return grab;
    }
  }
  for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) {
    if (it->first == selected_) continue;
    const Grab grab = test(it->first, it->second);
    if (grab.id) return grab;
  }
  return {};
}

void ImageViewWidget::UpdateCursor(QPoint pos) {
  QWidget* surface = viewport();
  const Grab grab = drag_.active ? Grab{drag_.id, drag_.start.edges} : (editMode_ ? GrabAt(pos) : Grab{});
  if (!grab.id) {
    surface->unsetCursor();
    return;
  }
  const std::int32_t edges = grab.edges;
  const bool horizontal = edges & (kEdgeLeft | kEdgeRight);
  const bool vertical = edges & (kEdgeTop | kEdgeBottom);
  if (edges == 0)
    surface->setCursor(Qt::SizeAllCursor);
  else if (horizontal && !vertical)
    surface->setCursor(Qt::SizeHorCursor);
  else if (vertical && !horizontal)
    surface->setCursor(Qt::SizeVerCursor);
  else if (edges == (kEdgeLeft | kEdgeTop) || edges == (kEdgeRight | kEdgeBottom))
    surface->setCursor(Qt::SizeFDiagCursor);
  else
    surface->setCursor(Qt::SizeBDiagCursor);
}

void ImageViewWidget::Raise(std::int32_t eventId, const Drag& drag, std::int32_t layer) {
  if (!onEvent_) return;
  const std::array<std::int32_t, 5> args{layer, drag.start.edges, drag.steps, drag.id, drag.number};
  // The handler may call back into the view, even remove the graphic: it gets copies only.
  const EventHandler handler = onEvent_;
  handler(eventId, args);
}

void ImageViewWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_.active) return;
  const QPoint pos = event->position().toPoint();
  const Grab grab = editMode_ ? GrabAt(pos) : Grab{};
  if (!grab.id) {
    // A rectangle under the histogram is still grabbed first.
    if (histogramShown_ && HistogramBox().contains(pos)) SetHistogramLog(!histogramLog_);
    return;
  }
  selected_ = grab.id;
  drag_ = Drag{};
  drag_.active = true;
  drag_.id = grab.id;
  drag_.start = DragStart{grab.edges, geometry_.ViewToImage(pos), Normalized(graphics_.at(grab.id).rect)};
  UpdateCursor(pos);
  Repaint();
}

void ImageViewWidget::RaiseZoomWheel(int steps, QPoint at) {
  if (!onEvent_) return;
  const std::array<std::int32_t, 5> args{steps, at.x(), at.y(), 0, 0};
  const EventHandler handler = onEvent_;
  handler(components::kEventZoomWheel, args);
}

void ImageViewWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int rowBefore = ProfiledRow();
  const std::optional<QPoint> pixelBefore = mouse_ ? geometry_.PixelAt(*mouse_) : std::nullopt;
  mouse_ = pos;
  if (aScope_ && ProfiledRow() != rowBefore) Repaint();
  if (infoLine_ && geometry_.PixelAt(pos) != pixelBefore) RefreshInfoLine();
  CancelDragIfGone();
  if (!drag_.active) {
    UpdateCursor(pos);
    return;
  }
  Graphic& g = graphics_.at(drag_.id);
  const ViewRect moved = geometry_.Dragged(drag_.start, geometry_.ViewToImage(pos));
  if (moved == g.rect) return;
  g.rect = moved;
  if (drag_.number == 0) drag_.number = ++dragCount_;
  ++drag_.steps;
  Repaint();
  const Drag step = drag_;
  Raise(components::kEventGraphicChanging, step, g.layer);
}

void ImageViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  CancelDragIfGone();
  if (!drag_.active) return;
  const Drag finished = drag_;
  drag_ = Drag{};
  // A press and release without a change only selected the rectangle.
  if (finished.steps > 0) Raise(components::kEventGraphicChanged, finished, graphics_.at(finished.id).layer);
  UpdateCursor(event->position().toPoint());
}

// A plain widget takes the second press of a double click as a press; Qt's
// scroll area would drop it.
void ImageViewWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// Keys go on to the dialog, as they did before the view scrolled like a Qt
// scroll view: the arrows and page keys do not scroll it.
void ImageViewWidget::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void ImageViewWidget::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    // One step a notch (120); a fine wheel's smaller turns add up to one.
    wheelRest_ += delta.y() != 0 ? delta.y() : delta.x();
    const QPoint at = event->position().toPoint();
    while (wheelRest_ >= 120 || wheelRest_ <= -120) {
      const int steps = wheelRest_ > 0 ? 1 : -1;
      wheelRest_ -= steps * 120;
      RaiseZoomWheel(steps, at);
    }
    event->accept();
    return;
  }
  const bool horizontal = (event->modifiers() & Qt::ShiftModifier) || (delta.y() == 0 && delta.x() != 0);
  const int amount = horizontal ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
  QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
  if (bar->maximum() == 0 || amount == 0) {
    event->ignore();
    return;
  }
  bar->setValue(bar->value() - amount * 3 * bar->singleStep() / 120);
  event->accept();
}

bool ImageViewWidget::viewportEvent(QEvent* event) {
  // Qt's scroll area does not hand the viewport's leave on; the profile
  // goes back to the middle row when the mouse leaves.
  if (event->type() == QEvent::Leave) {
    mouse_.reset();
    if (aScope_) Repaint();
    if (infoLine_) RefreshInfoLine();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void ImageViewWidget::resizeEvent(QResizeEvent*) { LayoutScrollBars(); }

// ---- Information line and histogram -------------------------------------------

namespace {

constexpr int kInfoPadding = 4;
constexpr int kBoxMargin = 8;
// The graph's part of the histogram's box; the counts' two lines go below it.
constexpr QSize kGraphSize(Histogram::kBins + 8, 64 + 8);
const QColor kOverlayBox(0, 0, 0, 160);
const QColor kOverlayText(255, 255, 255);

QString Thousands(std::int64_t n) { return QLocale::c().toString(static_cast<qlonglong>(n)); }

}  // namespace

void ImageViewWidget::SetInfoLine(bool on) {
  if (on == infoLine_) return;
  infoLine_ = on;
  if (on) {
    infoText_.clear();
    RefreshInfoLine();
  } else {
    viewport()->update(infoBandDrawn_);
    infoBandDrawn_ = QRect();
  }
}

void ImageViewWidget::SetHistogram(bool on) {
  if (on == histogramShown_) return;
  histogramShown_ = on;
  if (on) {
    RefreshHistogram(KeptPixels());
    histogramCounted_ = clock_->Now();
  }
  histogramStale_ = false;
  viewport()->update(HistogramBox());
}

void ImageViewWidget::SetHistogramLog(bool on) {
  histogramLog_ = on;
  if (histogramShown_) DrawHistogramGraph();
  viewport()->update(HistogramBox());
}

void ImageViewWidget::SetFreeRun(int periodMs) {
  freeRun_ = periodMs > 0;
  if (periodMs > 0)
    rate_.Start(clock_->Now(), std::chrono::milliseconds(periodMs));
  else
    rate_.Stop();
  if (!freeRun_ && histogramStale_) {
    RefreshHistogram(KeptPixels());
    histogramStale_ = false;
    viewport()->update(HistogramBox());
  }
  if (infoLine_) RefreshInfoLine();
}

void ImageViewWidget::SetSettingsFile(const QString& path) {
  // The name alone: the folder would crowd the line.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  settingsFile_ = slash < 0 ? path : path.mid(slash + 1);
  if (infoLine_) RefreshInfoLine();
}

void ImageViewWidget::SetInfoText(std::int32_t key, const QString& text) {
  if (text.isEmpty())
    infoExtras_.erase(key);
  else
    infoExtras_[key] = text;
  if (infoLine_) RefreshInfoLine();
}

QString ImageViewWidget::InfoLineText() {
  InfoLineFacts f;
  f.freeRun = rate_.Running();
  f.rate = rate_.Rate(clock_->Now());
  f.missed = rate_.Missed();
  f.width = geometry_.ImageWidth();
  f.height = geometry_.ImageHeight();
  f.type = frame_.type;
  f.bits = frame_.bits;
  f.zoom = geometry_.Zoom();
  if (mouse_) f.pixel = geometry_.PixelAt(*mouse_);
  if (f.pixel) {
    std::array<int, 3> samples{};
    for (int c = 0; c < (frame_.type == components::PixelType::kRgb8 ? 3 : 1); ++c)
      samples[c] = Sample(f.pixel->y(), f.pixel->x(), c);
    f.value = PixelValueText(frame_.type, samples);
  }
  f.settingsFile = settingsFile_;
  f.extras = infoExtras_;
  return imaging::InfoLineText(f);
}

QRect ImageViewWidget::InfoBand() const {
  const QSize view = geometry_.ViewportSize();
  if (!infoLine_ || view.isEmpty()) return {};
  const int height = static_cast<int>(std::ceil(infoLaidOut_.size().height())) + 2 * kInfoPadding;
  const QRect area = geometry_.ImageArea();
  // Over the bottom edge of the image where it is seen; never above the view's top.
  const int bottom = std::max(area.isEmpty() ? view.height() - 1 : area.bottom(), height - 1);
  return QRect(0, bottom - height + 1, view.width(), height);
}

void ImageViewWidget::RefreshInfoLine() {
  infoRefreshed_ = clock_->Now();
  const QString text = InfoLineText();
  const int width = std::max(1, geometry_.ViewportSize().width() - 2 * kInfoPadding);
  if (text != infoText_ || width != infoWidth_) {
    infoText_ = text;
    infoWidth_ = width;
    // A line too long for the view goes on below, between its parts, never inside one.
    const QString separator = QStringLiteral("  |  ");
    const QFontMetrics metrics(font());
    QString laidOut;
    QString line;
    for (const QString& part : text.split(separator)) {
      const QString longer = line.isEmpty() ? part : line + separator + part;
      if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
        laidOut += line + QChar(QChar::LineSeparator);
        line = part;
      } else {
        line = longer;
      }
    }
    laidOut += line;
    infoLaidOut_.setText(laidOut);
    infoLaidOut_.setTextFormat(Qt::PlainText);
    infoLaidOut_.setTextWidth(-1);
    infoLaidOut_.prepare(QTransform(), font());
    infoImageStale_ = true;
  }
  const QRect band = InfoBand();
  if (band != infoBandDrawn_) viewport()->update(infoBandDrawn_);
  viewport()->update(band);
}

void ImageViewWidget::DrawInfoLine(QPainter& p) {
  // A size change since the last layout (the bars, the window) lays it out again.
  const int width = std::max(1, geometry_.ViewportSize().width() - 2 * kInfoPadding);
  if (width != infoWidth_) RefreshInfoLine();
  const QRect band = InfoBand();
  if (band.isEmpty()) return;
  // The band with its text is drawn once per change of either; each frame
  // puts it over the image in one go.
  if (infoImageStale_ || infoImage_.size() != band.size()) {
    infoImage_ = QImage(band.size(), QImage::Format_ARGB32_Premultiplied);
    if (!infoImage_.isNull()) {
      infoImage_.fill(kOverlayBox);
      QPainter text(&infoImage_);
      text.setPen(kOverlayText);
      text.setFont(font());
      text.drawStaticText(QPoint(kInfoPadding, kInfoPadding), infoLaidOut_);
    }
    infoImageStale_ = false;
  }
  if (infoImage_.isNull()) {
    p.fillRect(band, kOverlayBox);
  } else {
    p.drawImage(band.topLeft(), infoImage_);
  }
  infoBandDrawn_ = band;
}

QRect ImageViewWidget::HistogramBox() const {
  const QSize view = geometry_.ViewportSize();
  const int textHeight = 2 * QFontMetrics(font()).height();
  const QSize box(kGraphSize.width(), kGraphSize.height() + textHeight + kInfoPadding);
  return QRect(QPoint(std::max(0, view.width() - box.width() - kBoxMargin), kBoxMargin), box);
}

void ImageViewWidget::RefreshHistogram(const components::PixelSpan& pixels) {
  CountHistogram(pixels, histogram_);
  DrawHistogramGraph();
}

void ImageViewWidget::DrawHistogramGraph() {
  const QSize box = HistogramBox().size();
  if (histogramGraph_.size() != box) histogramGraph_ = QImage(box, QImage::Format_ARGB32_Premultiplied);
  if (!histogramGraph_.isNull())
    RenderHistogram(
        histogram_, histogramLog_, histogramGraph_,
        QRect(QPoint(kInfoPadding, kInfoPadding), kGraphSize - 2 * QSize(kInfoPadding, kInfoPadding)));
  // The counts at both ends, the words the user reads them by.
  const Histogram& h = histogram_;
  QString zeros, clipped;
  if (h.channels == 3) {
    zeros = QStringLiteral("R %1 G %2 B %3")
                .arg(Thousands(h.zeros[0]), Thousands(h.zeros[1]), Thousands(h.zeros[2]));
    clipped = QStringLiteral("R %1 G %2 B %3")
                  .arg(Thousands(h.clipped[0]), Thousands(h.clipped[1]), Thousands(h.clipped[2]));
  } else {
    zeros = Thousands(h.zeros[0]);
    clipped = Thousands(h.clipped[0]);
  }
  // The words change rarely and are laid out once; the numbers change with
  // every frame and are put together from the glyphs of their characters.
  const std::array<QString, 2> words =
      h.channels == 0
          ? std::array<QString, 2>{QStringLiteral("画像なし"), QString()}
          : std::array<QString, 2>{QStringLiteral("%1  0 の画素: ")
                                       .arg(histogramLog_ ? QStringLiteral("対数") : QStringLiteral("線形")),
                                   QStringLiteral("飽和 (%1) の画素: ").arg(h.maximum)};
  histogramNumbers_ = h.channels == 0 ? std::array<QString, 2>{} : std::array<QString, 2>{zeros, clipped};
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == histogramLines_[i].text()) continue;
    histogramLines_[i].setText(words[i]);
    histogramLines_[i].setTextFormat(Qt::PlainText);
    histogramLines_[i].prepare(QTransform(), font());
  }
  // The counts go into the box's image too: each frame puts the box over the
  // image in one go, and it is drawn again only when counted again.
  if (histogramGraph_.isNull()) return;
  QPainter p(&histogramGraph_);
  p.setPen(kOverlayText);
  p.setFont(font());
  const int lineHeight = QFontMetrics(font()).height();
  for (std::size_t i = 0; i < histogramLines_.size(); ++i) {
    const QPoint at = QPoint(kInfoPadding, kGraphSize.height() + static_cast<int>(i) * lineHeight);
    p.drawStaticText(at, histogramLines_[i]);
    DrawNumber(p, QPointF(at) + QPointF(histogramLines_[i].size().width(), 0), histogramNumbers_[i]);
  }
}

void ImageViewWidget::DrawNumber(QPainter& p, QPointF topLeft, const QString& text) {
  if (text.isEmpty()) return;
  if (numberGlyphs_.font != font()) {
    // The glyphs of the characters numbers are written with, once per font.
    numberGlyphs_ = NumberGlyphs{};
    numberGlyphs_.font = font();
    numberGlyphs_.raw = QRawFont::fromFont(font());
    const QString chars = QStringLiteral("0123456789,RGB ");
    QList<quint32> ids = numberGlyphs_.raw.glyphIndexesForString(chars);
    if (ids.size() == chars.size()) {
      const QList<QPointF> advances = numberGlyphs_.raw.advancesForGlyphIndexes(ids);
      for (qsizetype i = 0; i < chars.size(); ++i)
        numberGlyphs_.glyphs.insert(chars[i], {ids[i], advances[i].x()});
    }
  }
  QList<quint32> ids;
  QList<QPointF> positions;
  double x = 0;
  const double ascent = numberGlyphs_.raw.ascent();
  for (const QChar c : text) {
    const auto it = numberGlyphs_.glyphs.constFind(c);
    if (it == numberGlyphs_.glyphs.constEnd()) {
      p.drawText(QRectF(topLeft, QSizeF(1000, 100)), Qt::AlignLeft | Qt::AlignTop, text);  // not one of ours
      return;
    }
    ids.push_back(it->first);
    positions.push_back(QPointF(x, ascent));
    x += it->second;
  }
  QGlyphRun run;
  run.setRawFont(numberGlyphs_.raw);
  run.setGlyphIndexes(ids);
  run.setPositions(positions);
  p.drawGlyphRun(topLeft, run);
}

void ImageViewWidget::DrawHistogram(QPainter& p) {
  const QRect box = HistogramBox();
  if (histogramGraph_.size() != box.size()) DrawHistogramGraph();  // the font changed
  if (histogramGraph_.isNull())
    p.fillRect(box, kOverlayBox);
  else
    p.drawImage(box.topLeft(), histogramGraph_);
}

}  // namespace imaging
