#pragma once

#include <QPoint>
#include <QRect>
#include <cstddef>
#include <cstdint>

#include "view/image_view_widget.h"

namespace imaging {

// What the tests read of the image view that the view interface does not
// give: what it shows and where. The widget befriends it, so the program
// carries no getters for them. Use as Probe(*view).SelectedId().
struct ImageViewProbe {
  const ImageViewWidget& v;

  int ImageWidth() const { return v.geometry_.ImageWidth(); }
  int ImageHeight() const { return v.geometry_.ImageHeight(); }
  std::int32_t SelectedId() const { return v.selected_; }
  std::size_t GraphicCount() const { return v.graphics_.size(); }
  QPoint ScrollOffset() const { return v.geometry_.Scroll(); }
  // The part of the widget where the image and graphics are drawn (without
  // scroll bars). Qt lays the bars and the viewport out when the widget is
  // shown or resized while shown; these answer at once, from the ranges just set.
  QRect Viewport() const { return QRect(v.viewport()->pos(), v.geometry_.ViewportSize()); }
  bool HorizontalBarShown() const { return v.scrollLayout_.horizontal; }
  bool VerticalBarShown() const { return v.scrollLayout_.vertical; }
  // Widget position of the top-left corner of image pixel (x, y).
  QPoint ImageToWidget(double x, double y) const {
    return v.geometry_.ImageToView(x, y) + v.viewport()->pos();
  }
  // The histogram of the image shown.
  const Histogram& ShownHistogram() const { return v.histogram_; }

  bool AScope() const { return v.aScope_; }
  bool EditMode() const { return v.editMode_; }
  bool InfoLine() const { return v.infoLine_; }
  bool HistogramShown() const { return v.histogramShown_; }
  bool HistogramLog() const { return v.histogramLog_; }
};

inline ImageViewProbe Probe(const ImageViewWidget& v) { return {v}; }

}  // namespace imaging
