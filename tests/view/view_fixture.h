#pragma once

// Shared by the view tests: a widget of a known size with an image in it,
// pixel reading, and an event sink that records what the view raises.

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "platform/event_source.h"
#include "view/image_view_widget.h"

namespace imaging {
inline void PrintTo(const ViewRect& r, std::ostream* os) {
  *os << "{" << r.xs << "," << r.ys << "," << r.xe << "," << r.ye << "}";
}
}  // namespace imaging

namespace viewtest {

struct RaisedEvent {
  std::int32_t id = 0;
  std::array<std::int32_t, 5> args{};
  std::int32_t GraphicId() const { return args[3]; }
};

// Records every event; `during` runs inside the event (a sink calling back).
class RecordingSink final : public platform::IEventSink {
 public:
  void OnControlEvent(std::int32_t eventId, std::span<const std::int32_t> args) override {
    RaisedEvent e;
    e.id = eventId;
    for (std::size_t i = 0; i < args.size() && i < e.args.size(); ++i) e.args[i] = args[i];
    argCount = args.size();
    events.push_back(e);
    if (during) during(e);
  }
  int Count(std::int32_t eventId) const {
    int n = 0;
    for (const RaisedEvent& e : events) n += e.id == eventId;
    return n;
  }
  std::vector<RaisedEvent> events;
  std::size_t argCount = 0;
  std::function<void(const RaisedEvent&)> during;
};

// An 8-bit image filled with one grey value, with helpers to draw into it.
struct Pixels {
  Pixels(int w, int h, std::uint8_t grey)
      : width(w), height(h), data(static_cast<std::size_t>(w) * h, grey) {}
  components::PixelSpan Span() { return components::PixelSpan{data.data(), width, height, width}; }
  std::uint8_t& At(int x, int y) { return data[static_cast<std::size_t>(y) * width + x]; }
  int width, height;
  std::vector<std::uint8_t> data;
};

class ViewTest : public ::testing::Test {
 protected:
  // A view of 400 x 300 showing a black 200 x 150 image; the overlay style
  // the capture dialog writes.
  void SetUp() override { Make(imaging::ImageViewOptions{}); }

  void Make(const imaging::ImageViewOptions& options, int w = 400, int h = 300) {
    view = std::make_unique<imaging::ImageViewWidget>(options);
    view->resize(w, h);
    view->SetEventHandler(
        [this](std::int32_t id, const std::array<std::int32_t, 5>& args) { sink.OnControlEvent(id, args); });
    Pixels black(200, 150, 0);
    ASSERT_EQ(view->ShowPixels(black.Span()), platform::S_OK);
    ASSERT_EQ(view->SetLabelFont(16, 16), platform::S_OK);
    ASSERT_EQ(view->SetHandleStyle(16, 0), platform::S_OK);
    ASSERT_EQ(view->SetLineStyle(0), platform::S_OK);
    ASSERT_EQ(view->SetLineWidth(1), platform::S_OK);
    ASSERT_EQ(view->SetOverlayOpacity(255), platform::S_OK);
  }

  QImage Render() const { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  std::int32_t AddRect(double xs, double ys, double xe, double ye, std::int32_t layer = 1) {
    std::int32_t id = 0;
    EXPECT_EQ(view->AddRect(imaging::ViewRect{xs, ys, xe, ye}, layer, &id), platform::S_OK);
    return id;
  }

  imaging::ViewRect RectOf(std::int32_t id) const {
    imaging::ViewRect r;
    EXPECT_EQ(view->GetRect(id, &r), platform::S_OK);
    return r;
  }

  std::unique_ptr<imaging::ImageViewWidget> view;
  RecordingSink sink;
};

inline QRgb Rgb(imaging::ViewColor c) { return qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The columns of row y whose colour is c, as [first, last] runs.
std::vector<std::pair<int, int>> RunsInRow(const QImage& image, int y, QRgb c);
std::vector<std::pair<int, int>> RunsInColumn(const QImage& image, int x, QRgb c);

}  // namespace viewtest
