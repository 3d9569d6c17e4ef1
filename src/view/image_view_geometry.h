#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>

namespace imaging {

// A rectangle graphic's edges in image pixels; right and bottom inclusive.
struct ViewRect {
  double xs = 0, ys = 0, xe = 0, ye = 0;
  bool operator==(const ViewRect&) const = default;
};

// Edges a drag takes hold of (the second event argument); 0 is a move.
enum : std::int32_t { kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8 };

// A rectangle's screen pixels in viewport coordinates, inclusive. Wide
// integers: a rectangle may lie far outside the viewport.
struct ScreenSpan {
  long long left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScreenSpan&) const = default;
};

// The scroll bars a view needs and what is left for the image.
struct ScrollLayout {
  bool horizontal = false;
  bool vertical = false;
  QSize viewport;        // the area without the bars shown
  QPoint maximumScroll;  // the bars' ranges start at 0
  bool operator==(const ScrollLayout&) const = default;
};

// What a press holds on to and where it was, for working out each drag step.
struct DragStart {
  std::int32_t edges = 0;  // 0 moves, else a mask of kEdge* values
  QPointF mouse;           // image coordinates of the press
  ViewRect rect;           // the rectangle at the press, xs <= xe and ys <= ye
};

// The image view's geometry without a widget: how image pixels map onto the
// viewport at the zoom and scroll position, which scroll bars are needed,
// which part of a rectangle a mouse position grabs, and where a drag takes
// it. Screen columns floor(x * zoom) to ceil((x + 1) * zoom) - 1 show image
// column x; each screen pixel shows the image pixel under its centre.
class ViewGeometry {
 public:
  static constexpr double kMinZoom = 1.0 / 64;
  static constexpr double kMaxZoom = 64.0;
  // NaN and anything below the minimum give the minimum; above the maximum, the maximum.
  static double ClampZoom(double zoom);

  // 0 x 0 is no image.
  void SetImageSize(int width, int height);
  void SetZoom(double zoom) { zoom_ = ClampZoom(zoom); }
  void SetScroll(QPoint scroll) { scroll_ = scroll; }
  void SetViewportSize(QSize size) { viewportSize_ = size; }

  int ImageWidth() const { return imageWidth_; }
  int ImageHeight() const { return imageHeight_; }
  bool HasImage() const { return imageWidth_ > 0 && imageHeight_ > 0; }
  double Zoom() const { return zoom_; }
  QPoint Scroll() const { return scroll_; }
  QSize ViewportSize() const { return viewportSize_; }

  // The zoomed image in screen pixels; 0 x 0 without an image.
  QSize ContentSize() const;
  // The bars for a widget of `area` whose bars are `barExtent` thick: a bar
  // where the image does not fit, also where the other bar takes the room.
  ScrollLayout LayoutFor(QSize area, int barExtent) const;
  // The scroll position that puts image point `centre` at the viewport's
  // centre, kept within the scroll range.
  QPoint ScrollCentring(QPointF centre) const;
  // The image point at the viewport's centre.
  QPointF CentrePoint() const;
  // The scroll position that puts image point `point` at viewport position
  // `at`, kept within the scroll range.
  QPoint ScrollKeeping(QPointF point, QPointF at) const;

  // The visible part of the image, in viewport coordinates; empty without an image.
  QRect ImageArea() const;
  // The viewport position of the top-left corner of image pixel (x, y).
  QPoint ImageToView(double x, double y) const;
  QPointF ViewToImage(QPoint pos) const;
  // The image column (row) that screen column (row) `pos` of the viewport shows.
  int ImageColumnAt(int viewX) const;
  int ImageRowAt(int viewY) const;
  // The image pixel that viewport pixel `pos` shows; nothing off the image.
  std::optional<QPoint> PixelAt(QPoint pos) const;
  // Where a label's box starts: the top-left corner of its pixel. Nothing
  // when the point is not a finite number or the box could not reach the
  // viewport (boxes are at most 4096 pixels wide and high).
  std::optional<QPoint> LabelCorner(double x, double y) const;
  // Nothing when an edge is not a finite number.
  std::optional<ScreenSpan> SpanOf(const ViewRect& rect) const;
  // What a press at `pos` takes hold of, or nothing outside the grab zone:
  // handleSize / 2 around the outline, inside never more than a third of the
  // rectangle, so the middle of a small one still moves it.
  std::optional<std::int32_t> EdgesAt(const ViewRect& rect, QPoint pos, int handleSize) const;
  // The image row the profile shows: the one under the mouse when it is over
  // the image, else the middle one; -1 without an image.
  int ProfiledRow(std::optional<QPoint> mouse) const;
  // The rectangle after a drag from `start` to image point `mouse`: moves go
  // in whole pixels and keep the size, grabbed edges land on the nearest pixel
  // boundary, at least one pixel stays, and the result lies wholly on the image.
  ViewRect Dragged(const DragStart& start, QPointF mouse) const;

 private:
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  double zoom_ = 1.0;
  QPoint scroll_;
  QSize viewportSize_;
};

// Puts edges reported the wrong way round (xs > xe or ys > ye) the right way round.
ViewRect Normalized(const ViewRect& rect);

}  // namespace imaging
