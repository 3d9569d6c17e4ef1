#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include "components/image_buffer.h"
#include "imaging/image_view_options.h"
#include "platform/status.h"

class QPainter;
class QScrollBar;

namespace imaging {

// A rectangle graphic's edges in image pixels; right and bottom inclusive.
struct ViewRect {
  double xs = 0, ys = 0, xe = 0, ye = 0;
  bool operator==(const ViewRect&) const = default;
};

// Edges a drag takes hold of (the second event argument); 0 is a move.
enum : std::int32_t { kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8 };

// The image view: shows a copy of the last image at a zoom, with scroll bars
// when it is larger than the view, rectangle and label graphics over it in
// image pixel coordinates, mouse editing of rectangles and the AScope
// profile. docs/image-view.md describes what every setting means.
class ImageViewWidget final : public QWidget {
 public:
  static constexpr double kMinZoom = 1.0 / 64;
  static constexpr double kMaxZoom = 64.0;

  // The event number and its five arguments: layer, edges, step, id, drag number.
  using EventHandler = std::function<void(std::int32_t eventId, const std::array<std::int32_t, 5>& args)>;

  explicit ImageViewWidget(const ImageViewOptions& options, QWidget* parent = nullptr);
  ~ImageViewWidget() override;

  void SetEventHandler(EventHandler handler) { onEvent_ = std::move(handler); }

  // Copies the pixels; a span of 0 x 0 shows an empty view.
  platform::Status ShowPixels(const components::PixelSpan& pixels);

  static double ClampZoom(double zoom);
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);

  bool AScope() const { return aScope_; }
  void SetAScope(bool on);

  platform::Status SetDisplayOption(std::int32_t option, std::int32_t value);
  platform::Status SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth);
  platform::Status SetHandleStyle(std::int32_t size, std::int32_t shape);
  platform::Status SetLineStyle(std::int32_t style);
  platform::Status SetLineWidth(std::int32_t width);
  platform::Status SetOverlayOpacity(std::int32_t alpha);

  bool EditMode() const { return editMode_; }
  void SetEditMode(bool on);
  void SetLayerEditable(std::int32_t layer, bool on);
  bool LayerEditable(std::int32_t layer) const { return editableLayers_.count(layer) != 0; }
  void SetLayerVisible(std::int32_t layer, bool on);
  bool LayerVisible(std::int32_t layer) const { return hiddenLayers_.count(layer) == 0; }

  platform::Status AddRect(const ViewRect& rect, std::int32_t layer, std::int32_t* id);
  platform::Status AddText(std::int32_t layer, double x, double y, const QString& text, std::int32_t* id);
  platform::Status SetText(std::int32_t id, double x, double y, const QString& text);
  platform::Status Select(std::int32_t id, bool select);
  platform::Status GetRect(std::int32_t id, ViewRect* rect) const;
  platform::Status SetRect(std::int32_t id, const ViewRect& rect);
  platform::Status Remove(std::int32_t id);
  void RemoveLayer(std::int32_t layer);

  // For tests and tools: what the view shows and where.
  int ImageWidth() const { return imageWidth_; }
  int ImageHeight() const { return imageHeight_; }
  std::int32_t SelectedId() const { return selected_; }
  std::size_t GraphicCount() const { return graphics_.size(); }
  QPoint ScrollOffset() const;
  // The part of the widget where the image and graphics are drawn (without scroll bars).
  QRect Viewport() const;
  // Widget position of the top-left corner of image pixel (x, y).
  QPoint ImageToWidget(double x, double y) const;
  // The image row the AScope profiles now.
  int ProfiledRow() const;
  bool HorizontalBarShown() const;
  bool VerticalBarShown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Graphic {
    bool text = false;
    std::int32_t layer = 0;
    ViewRect rect;
    double x = 0, y = 0;
    QString label;
  };
  // A rectangle's pixels on the widget, inclusive; empty when not drawable.
  struct Span {
    bool valid = false;
    long long left = 0, top = 0, right = 0, bottom = 0;
  };
  struct Hit {
    std::int32_t id = 0;
    std::int32_t edges = 0;
  };
  struct Drag {
    bool active = false;
    std::int32_t id = 0;
    std::int32_t edges = 0;
    double startX = 0, startY = 0;  // image coordinates of the press
    ViewRect start;                 // the rectangle at the press, xs <= xe, ys <= ye
    std::int32_t steps = 0;
    std::int32_t number = 0;
  };

  Span SpanOf(const ViewRect& r) const;
  Hit HitTest(QPoint pos) const;
  bool Editable(const Graphic& g) const;
  ViewRect Dragged(double mouseX, double mouseY) const;
  double WidgetToImageX(int x) const;
  double WidgetToImageY(int y) const;
  void UpdateCursor(QPoint pos);
  void CancelDragIfGone();
  // Gives the graphic the next id and keeps it.
  platform::Status Insert(Graphic g, std::int32_t* id);
  void Raise(std::int32_t eventId, const Drag& drag, std::int32_t layer);
  void LayoutScrollBars();
  void ScrollTo(double x, double y);
  void DrawRect(QPainter& p, const Graphic& g, bool selected, const QRect& clip) const;
  void DrawBand(QPainter& p, const QRect& band, bool horizontal, const QColor& color,
                const QRect& clip) const;
  void DrawHandles(QPainter& p, const Span& s) const;
  void DrawLabel(QPainter& p, const Graphic& g, bool selected) const;
  void DrawAScope(QPainter& p, const QRect& imageArea) const;
  QRect ImageArea() const;
  void UpdateScaled(const QRect& area);
  bool PrepareScaled(const QRect& area);
  void ScaleRow(int y);

  ImageViewOptions options_;
  EventHandler onEvent_;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;

  // One image of the frame size, reused while the size stays.
  QImage frame_;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  std::uint64_t frameVersion_ = 0;

  // The visible part of the frame at the zoom, nearest neighbour, made again
  // only when the frame, the zoom or the scrolling changed. It only grows.
  struct ScaledKey {
    std::uint64_t frame = 0;
    double zoom = 0;
    QPoint scroll;
    QRect area;
    bool operator==(const ScaledKey&) const = default;
  };
  QImage scaled_;
  ScaledKey scaledKey_;
  std::vector<int> columns_;  // image column of each screen column
  std::vector<int> rows_;     // image row of each screen row

  double zoom_ = 1.0;
  bool aScope_ = false;
  bool smooth_ = false;
  int labelHeight_ = 16;
  int labelMinWidth_ = 16;
  int handleSize_ = 16;
  int handleShape_ = 0;
  int lineStyle_ = 0;
  int lineWidth_ = 1;
  int opacity_ = 255;

  bool editMode_ = false;
  std::set<std::int32_t> editableLayers_;
  std::set<std::int32_t> hiddenLayers_;
  std::map<std::int32_t, Graphic> graphics_;  // by id; drawn in this order
  std::int32_t nextId_ = 1;
  std::int32_t selected_ = 0;
  Drag drag_;
  std::int32_t drags_ = 0;

  bool mouseInside_ = false;
  QPoint mouse_;
};

}  // namespace imaging
