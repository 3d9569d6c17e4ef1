#pragma once

#include <QAbstractScrollArea>
#include <QBrush>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/status.h"
#include "components/image_buffer.h"
#include "pixels/screen_rows.h"
#include "values/clock.h"
#include "view/image_view_geometry.h"
#include "view/image_view_info.h"
#include "view/image_view_options.h"

class QPainter;

namespace imaging {

// The image view: shows a copy of the last image at a zoom, scrolled when it
// is larger than the view, rectangle and label graphics over it in image
// pixel coordinates, mouse editing of rectangles and the AScope profile.
// docs/image-view.md describes what every setting means. The image and the
// graphics are drawn on the scroll area's viewport; ViewGeometry does the
// arithmetic.
class ImageViewWidget final : public QAbstractScrollArea {
 public:
  static constexpr double kMinZoom = ViewGeometry::kMinZoom;
  static constexpr double kMaxZoom = ViewGeometry::kMaxZoom;
  // The AScope's traces of a colour image's red, green and blue: light enough
  // to stand out on a dark image.
  static constexpr ViewColor kAScopeChannelColors[3] = {0xFF5050, 0x50FF50, 0x50A0FF};

  // The event number and its five arguments: layer, edges, step, id, drag number.
  using EventHandler = std::function<void(std::int32_t eventId, const std::array<std::int32_t, 5>& args)>;

  // The clock times the frames of free run (DefaultClock() when none is given).
  explicit ImageViewWidget(const ImageViewOptions& options, QWidget* parent = nullptr,
                           std::shared_ptr<Clock> clock = nullptr);
  ~ImageViewWidget() override;

  void SetEventHandler(EventHandler handler) { onEvent_ = std::move(handler); }

  // Shows pixels of any pixel type; a span of 0 x 0 shows an empty view.
  // 16-bit grey is shown by its top eight significant bits, colour in colour.
  // With `held`, a hold that keeps the pixels as they are (the buffer's
  // store), the view keeps that hold until the next frame instead of a copy;
  // without it, it copies them.
  platform::Status ShowPixels(const components::PixelSpan& pixels,
                              std::shared_ptr<const void> held = nullptr);

  double Zoom() const { return geometry_.Zoom(); }
  void SetZoom(double zoom);

  void SetAScope(bool on);

  platform::Status SetDisplayOption(std::int32_t option, std::int32_t value);
  platform::Status SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth);
  platform::Status SetHandleStyle(std::int32_t size, std::int32_t shape);
  platform::Status SetLineStyle(std::int32_t style);
  platform::Status SetLineWidth(std::int32_t width);
  platform::Status SetOverlayOpacity(std::int32_t alpha);

  void SetEditMode(bool on);
  void SetLayerEditable(std::int32_t layer, bool on);
  void SetLayerVisible(std::int32_t layer, bool on);
  bool LayerVisible(std::int32_t layer) const { return hiddenLayers_.count(layer) == 0; }

  // The information line over the image's bottom edge and the histogram in
  // the top-right corner (docs/image-view.md); both off at first.
  void SetInfoLine(bool on);
  void SetHistogram(bool on);
  // A click on the histogram switches it between the two.
  void SetHistogramLog(bool on);
  // Free run started with ticks `periodMs` apart, or stopped (0).
  void SetFreeRun(int periodMs);
  // The open settings file (a path: the line shows its name).
  void SetSettingsFile(const QString& path);
  // An extra text of the information line under `key`; empty takes it off.
  void SetInfoText(std::int32_t key, const QString& text);
  // The zoom as SetZoom sets it, keeping the image point under viewport pixel
  // `at` there wherever the scroll range allows.
  void ZoomAt(double zoom, QPoint at);

  platform::Status AddRect(const ViewRect& rect, std::int32_t layer, std::int32_t* id);
  platform::Status AddText(std::int32_t layer, double x, double y, const QString& text, std::int32_t* id);
  platform::Status SetText(std::int32_t id, double x, double y, const QString& text);
  platform::Status Select(std::int32_t id, bool select);
  platform::Status GetRect(std::int32_t id, ViewRect* rect) const;
  platform::Status SetRect(std::int32_t id, const ViewRect& rect);
  platform::Status Remove(std::int32_t id);
  void RemoveLayer(std::int32_t layer);

  // The tests read what the view shows and where through this.
  friend struct ImageViewProbe;
  // The image row the AScope profiles now.
  int ProfiledRow() const { return geometry_.ProfiledRow(mouse_); }
  // The information line's text as it is drawn now, and where (viewport
  // coordinates); the histogram's box.
  QString InfoLineText();
  QRect InfoBand() const;
  QRect HistogramBox() const;

 protected:
  // Those of the viewport: Qt's scroll area hands them on.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Graphic {
    bool text = false;
    std::int32_t layer = 0;
    ViewRect rect;
    double x = 0, y = 0;
    QString label;
    // The label laid out in the label font, made again only when the text or the font changes.
    QStaticText laidOut;
    QSize box;
    // The box with its text as drawn last, put on the screen as it is while
    // the text, its colour and the screen's format stay.
    mutable QImage drawn;
    mutable bool drawnSelected = false;
  };
  struct Drag {
    bool active = false;
    std::int32_t id = 0;
    DragStart start;
    std::int32_t steps = 0;
    std::int32_t number = 0;
  };
  // The graphic a press would take hold of, and its edges.
  struct Grab {
    std::int32_t id = 0;
    std::int32_t edges = 0;
  };

  Grab GrabAt(QPoint pos) const;
  bool Editable(const Graphic& g) const;
  // Adds the layer to a set of layers or takes it out.
  void PutLayerIn(std::set<std::int32_t>& layers, std::int32_t layer, bool in);
  void UpdateCursor(QPoint pos);
  void CancelDragIfGone();
  // Gives the graphic the next id and keeps it.
  platform::Status Insert(Graphic g, std::int32_t* id);
  void Raise(std::int32_t eventId, const Drag& drag, std::int32_t layer);
  void LayOutLabel(Graphic& g) const;
  void LayOutLabels();
  void LayoutScrollBars();
  void ScrollTo(QPoint scroll);
  void Repaint() const;
  void PaintBackground(QPainter& p, const QRect& area) const;
  void PaintImage(QPainter& p, const QRect& area);
  void PaintGraphics(QPainter& p, const QRect& area) const;
  // The bands of a rectangle's outline (dashes apart), cut to `clip`, onto `out`.
  void DrawRect(const Graphic& g, bool selected, const QRect& clip, std::vector<QRect>& out) const;
  void DrawBand(const QRect& band, bool horizontal, const QRect& clip, std::vector<QRect>& out) const;
  // Fills bands_ in `color` and empties it.
  void FillBands(QPainter& p, const QColor& color) const;
  void DrawHandles(QPainter& p, const ScreenSpan& s) const;
  void DrawLabel(QPainter& p, const Graphic& g, bool selected) const;
  void PaintLabel(QPainter& p, const QRect& box, const Graphic& g, bool selected) const;
  void DrawAScope(QPainter& p, const QRect& imageArea) const;
  void DrawInfoLine(QPainter& p);
  void DrawHistogram(QPainter& p);
  // A number (digits, ",", "R", "G", "B", blanks) from glyphs found once per font.
  void DrawNumber(QPainter& p, QPointF topLeft, const QString& text);
  // Lays the line out again when its text changed; repaints where it was and is.
  void RefreshInfoLine();
  void RefreshHistogram(const components::PixelSpan& pixels);
  // The graph and the counts' text from the histogram counted last.
  void DrawHistogramGraph();
  // The kept frame as pixels of its type.
  const components::PixelSpan& KeptPixels() const { return frame_; }
  void RaiseZoomWheel(int steps, QPoint at);
  // The frame's raw value at an image pixel: grey, or one channel of colour (0 red, 1 green, 2 blue).
  int Sample(int row, int column, int channel) const;
  void UpdateScaled(const QRect& area);
  bool PrepareScaled(const QRect& area);
  bool PaintStraight(QPainter& p, const QRect& area);
  void PrepareTables(const QRect& area);
  // Screen row y of the image area into `out`; `above` is the row made just
  // before (a copy when both show the same image row), or null.
  void ScaleRow(int y, quint32* out, const quint32* above);
  static constexpr int kPrefetchRows = 4;
  void PrefetchRow(int y) const;

  ImageViewOptions options_;
  EventHandler onEvent_;
  ViewGeometry geometry_;
  ScrollLayout scrollLayout_;

  // The frame shown, its pixels as they came: the buffer's store, held
  // until the next frame (a grab fills the buffer's other one meanwhile), or
  // the view's own copy of pixels it could not hold. Screen rows are made
  // from them at paint, for the visible part only.
  components::PixelSpan frame_;
  std::shared_ptr<const void> frameHeld_;
  std::shared_ptr<std::uint8_t[]> frameCopy_;  // the copy, reused while its size stays
  std::size_t frameCopyBytes_ = 0;
  std::vector<std::uint8_t> grey8_;  // a screen row's 16-bit samples as 8-bit grey
  std::vector<quint32> words_;       // a screen row's colour as screen words
  // The frame as an image for smooth sampling: over the frame's own pixels
  // where Qt can read them, 16-bit grey made 8-bit once per frame.
  const QImage& SmoothSource();
  QImage smoothSource_;
  std::uint64_t smoothVersion_ = 0;
  std::uint64_t frameVersion_ = 0;
  std::uint64_t paintedVersion_ = 0;  // the last frame a paint put on the screen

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
  // The tables below are made again only when these change.
  struct TableKey {
    double zoom = 0;
    QPoint scroll;
    QRect area;
    int width = 0, height = 0;
    bool operator==(const TableKey&) const = default;
  };
  TableKey tableKey_;
  std::vector<int> columns_;     // image column of each screen column
  std::vector<int> rows_;        // image row of each screen row
  bool columnsInOrder_ = false;  // screen column x shows image column columns_[0] + x
  GreyRowPlan greyPlan_;         // the grey rows of a table not in order

  bool aScope_ = false;
  bool smooth_ = false;
  int labelHeight_ = 16;
  int labelMinWidth_ = 16;
  QFont labelFont_;
  QPen labelPen_, selectedLabelPen_;       // a label's text, made once
  mutable std::vector<QRect> bands_;       // the outlines' bands of one paint, kept for their memory
  mutable QBrush bandBrush_{Qt::NoBrush};  // the colour they are filled in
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
  std::int32_t dragCount_ = 0;

  // Where the mouse is over the viewport; nothing when it has left.
  std::optional<QPoint> mouse_;

  std::shared_ptr<Clock> clock_;
  bool infoLine_ = false;
  FrameRateMeter rate_;
  QString settingsFile_;
  std::map<std::int32_t, QString> infoExtras_;
  QString infoText_;
  QStaticText infoLaidOut_;
  int infoWidth_ = -1;               // the width it was laid out for
  QRect infoBandDrawn_;              // where the line was last drawn
  QImage infoImage_;                 // the band with its text, as it is put over the image
  bool infoImageStale_ = true;       // the text changed since infoImage_ was drawn
  Clock::Duration infoRefreshed_{};  // when its text was last made
  bool histogramShown_ = false;
  bool freeRun_ = false;                // SetFreeRun with a period
  Clock::Duration histogramCounted_{};  // when the histogram was last counted
  bool histogramStale_ = false;         // it is of an earlier frame than the one shown
  bool histogramLog_ = false;
  Histogram histogram_;
  HistogramCounter histogramCounter_;
  QImage histogramGraph_;
  std::array<QStaticText, 2> histogramLines_;  // the words of the counts at 0 and at the maximum
  std::array<QString, 2> histogramNumbers_;    // and the counts
  struct NumberGlyphs {
    QFont font;
    QRawFont raw;
    QHash<QChar, std::pair<quint32, double>> glyphs;  // glyph and advance of each character
  } numberGlyphs_;
  int wheelRest_ = 0;  // Ctrl+wheel turns short of a whole notch
};

}  // namespace imaging
