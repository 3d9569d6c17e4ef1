#include "view/image_view_geometry.h"

#include <algorithm>
#include <cmath>

namespace imaging {
namespace {

// Products of coordinates and zoom are compared with this much slack, so that
// a zoom computed as view / image (the fitting zoom) does not round a whole
// number of screen pixels up by one.
constexpr double kEps = 1e-6;
// Coordinates far outside any image are held here before they become integers.
constexpr double kFar = 1e12;

long long FloorPx(double v) { return static_cast<long long>(std::floor(std::clamp(v, -kFar, kFar) + kEps)); }
long long CeilPx(double v) { return static_cast<long long>(std::ceil(std::clamp(v, -kFar, kFar) - kEps)); }

bool AllFinite(const ViewRect& r) {
  return std::isfinite(r.xs) && std::isfinite(r.ys) && std::isfinite(r.xe) && std::isfinite(r.ye);
}

int ScrollWithin(double value, int maximum) {
  return static_cast<int>(std::lround(std::clamp(value, 0.0, static_cast<double>(maximum))));
}

}  // namespace

ViewRect Normalized(const ViewRect& r) {
  return ViewRect{std::min(r.xs, r.xe), std::min(r.ys, r.ye), std::max(r.xs, r.xe), std::max(r.ys, r.ye)};
}

double ViewGeometry::ClampZoom(double zoom) {
  if (std::isnan(zoom) || zoom < kMinZoom) return kMinZoom;
  if (zoom > kMaxZoom) return kMaxZoom;
  return zoom;
}

void ViewGeometry::SetImageSize(int width, int height) {
  imageWidth_ = std::max(0, width);
  imageHeight_ = std::max(0, height);
}

QSize ViewGeometry::ContentSize() const {
  if (!HasImage()) return QSize(0, 0);
  return QSize(static_cast<int>(CeilPx(imageWidth_ * zoom_)), static_cast<int>(CeilPx(imageHeight_ * zoom_)));
}

ScrollLayout ViewGeometry::LayoutFor(QSize area, int barExtent) const {
  const QSize content = ContentSize();
  ScrollLayout layout;
  layout.horizontal = content.width() > area.width();
  layout.vertical = content.height() > area.height();
  if (layout.horizontal && !layout.vertical) layout.vertical = content.height() > area.height() - barExtent;
  if (layout.vertical && !layout.horizontal) layout.horizontal = content.width() > area.width() - barExtent;
  layout.viewport = QSize(std::max(0, area.width() - (layout.vertical ? barExtent : 0)),
                          std::max(0, area.height() - (layout.horizontal ? barExtent : 0)));
  layout.maximumScroll = QPoint(std::max(0, content.width() - layout.viewport.width()),
                                std::max(0, content.height() - layout.viewport.height()));
  return layout;
}

QPointF ViewGeometry::CentrePoint() const {
  return QPointF((scroll_.x() + viewportSize_.width() / 2.0) / zoom_,
                 (scroll_.y() + viewportSize_.height() / 2.0) / zoom_);
}

QPoint ViewGeometry::ScrollCentring(QPointF centre) const {
  const QSize content = ContentSize();
  return QPoint(ScrollWithin(centre.x() * zoom_ - viewportSize_.width() / 2.0,
                             std::max(0, content.width() - viewportSize_.width())),
                ScrollWithin(centre.y() * zoom_ - viewportSize_.height() / 2.0,
                             std::max(0, content.height() - viewportSize_.height())));
}

QPoint ViewGeometry::ScrollKeeping(QPointF point, QPointF at) const {
  const QSize content = ContentSize();
  return QPoint(
      ScrollWithin(point.x() * zoom_ - at.x(), std::max(0, content.width() - viewportSize_.width())),
      ScrollWithin(point.y() * zoom_ - at.y(), std::max(0, content.height() - viewportSize_.height())));
}

QRect ViewGeometry::ImageArea() const {
  if (!HasImage()) return QRect();
  const QRect content(-scroll_, ContentSize());
  return content.intersected(QRect(QPoint(0, 0), viewportSize_));
}

QPoint ViewGeometry::ImageToView(double x, double y) const {
  return QPoint(static_cast<int>(FloorPx(x * zoom_) - scroll_.x()),
                static_cast<int>(FloorPx(y * zoom_) - scroll_.y()));
}

QPointF ViewGeometry::ViewToImage(QPoint pos) const {
  return QPointF((pos.x() + scroll_.x()) / zoom_, (pos.y() + scroll_.y()) / zoom_);
}

int ViewGeometry::ImageColumnAt(int viewX) const {
  return std::clamp(static_cast<int>(std::floor((viewX + 0.5 + scroll_.x()) / zoom_)), 0,
                    std::max(0, imageWidth_ - 1));
}

int ViewGeometry::ImageRowAt(int viewY) const {
  return std::clamp(static_cast<int>(std::floor((viewY + 0.5 + scroll_.y()) / zoom_)), 0,
                    std::max(0, imageHeight_ - 1));
}

std::optional<QPoint> ViewGeometry::PixelAt(QPoint pos) const {
  if (!ImageArea().contains(pos)) return std::nullopt;
  return QPoint(ImageColumnAt(pos.x()), ImageRowAt(pos.y()));
}

std::optional<QPoint> ViewGeometry::LabelCorner(double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  const long long left = FloorPx(x * zoom_) - scroll_.x();
  const long long top = FloorPx(y * zoom_) - scroll_.y();
  if (left > viewportSize_.width() || top > viewportSize_.height() || left < -4096 || top < -4096)
    return std::nullopt;
  return QPoint(static_cast<int>(left), static_cast<int>(top));
}

std::optional<ScreenSpan> ViewGeometry::SpanOf(const ViewRect& rect) const {
  if (!AllFinite(rect)) return std::nullopt;
  const ViewRect r = Normalized(rect);
  // Image columns lo .. hi cover the image interval [lo, hi + 1): on screen the
  // columns floor(lo * zoom) to ceil((hi + 1) * zoom) - 1.
  ScreenSpan s;
  s.left = FloorPx(r.xs * zoom_) - scroll_.x();
  s.top = FloorPx(r.ys * zoom_) - scroll_.y();
  s.right = std::max(s.left, CeilPx((r.xe + 1) * zoom_) - 1 - scroll_.x());
  s.bottom = std::max(s.top, CeilPx((r.ye + 1) * zoom_) - 1 - scroll_.y());
  return s;
}

std::optional<std::int32_t> ViewGeometry::EdgesAt(const ViewRect& rect, QPoint pos, int handleSize) const {
  const std::optional<ScreenSpan> span = SpanOf(rect);
  if (!span) return std::nullopt;
  const ScreenSpan& s = *span;
  const long long outer = handleSize / 2;
  const long long px = pos.x(), py = pos.y();
  if (px < s.left - outer || px > s.right + outer || py < s.top - outer || py > s.bottom + outer)
    return std::nullopt;
  const long long innerX = std::min(outer, (s.right - s.left + 1) / 3);
  const long long innerY = std::min(outer, (s.bottom - s.top + 1) / 3);
  std::int32_t edges = 0;
  if (px < s.left + innerX)
    edges |= kEdgeLeft;
  else if (px > s.right - innerX)
    edges |= kEdgeRight;
  if (py < s.top + innerY)
    edges |= kEdgeTop;
  else if (py > s.bottom - innerY)
    edges |= kEdgeBottom;
  return edges;
}

int ViewGeometry::ProfiledRow(std::optional<QPoint> mouse) const {
  if (!HasImage()) return -1;
  if (mouse && ImageArea().contains(*mouse)) return ImageRowAt(mouse->y());
  return imageHeight_ / 2;
}

ViewRect ViewGeometry::Dragged(const DragStart& start, QPointF mouse) const {
  // A dragged rectangle stays wholly on the image (the camera cannot read a
  // window off its sensor): every edge within 0 .. size - 1. An empty view
  // has nothing to hold the rectangle to.
  const bool bounded = HasImage();
  const double minX = bounded ? 0.0 : -kFar;
  const double minY = bounded ? 0.0 : -kFar;
  const double maxX = bounded ? imageWidth_ - 1.0 : kFar;
  const double maxY = bounded ? imageHeight_ - 1.0 : kFar;
  const ViewRect& s = start.rect;
  if (start.edges == 0) {
    // A move keeps the size; one larger than the image is cut to it.
    const double sizeX = std::round(s.xe - s.xs);
    const double sizeY = std::round(s.ye - s.ys);
    ViewRect r;
    r.xs = std::clamp(std::round(s.xs) + std::round(mouse.x() - start.mouse.x()), minX,
                      std::max(minX, maxX - sizeX));
    r.ys = std::clamp(std::round(s.ys) + std::round(mouse.y() - start.mouse.y()), minY,
                      std::max(minY, maxY - sizeY));
    r.xe = std::min(r.xs + sizeX, maxX);
    r.ye = std::min(r.ys + sizeY, maxY);
    return r;
  }
  // The edges not grabbed come onto the image; the grabbed edge lands on the
  // pixel boundary nearest the mouse, and at least one pixel stays.
  ViewRect r{std::clamp(s.xs, minX, maxX), std::clamp(s.ys, minY, maxY), std::clamp(s.xe, minX, maxX),
             std::clamp(s.ye, minY, maxY)};
  const double bx = std::round(mouse.x());
  const double by = std::round(mouse.y());
  if (start.edges & kEdgeLeft) r.xs = std::min(std::clamp(bx, minX, maxX), std::floor(r.xe));
  if (start.edges & kEdgeRight) r.xe = std::max(std::clamp(bx - 1, minX, maxX), std::ceil(r.xs));
  if (start.edges & kEdgeTop) r.ys = std::min(std::clamp(by, minY, maxY), std::floor(r.ye));
  if (start.edges & kEdgeBottom) r.ye = std::max(std::clamp(by - 1, minY, maxY), std::ceil(r.ys));
  return r;
}

}  // namespace imaging
