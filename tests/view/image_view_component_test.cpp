// The view as the capture dialog meets it: made as the hosted control kind,
// asked for its interfaces, called through IImageView, advised an event sink.
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "components/class_ids.h"
#include "components/image_view.h"
#include "platform/hosted_control.h"
#include "support/view_probe.h"
#include "values/image_buffer.h"
#include "values/point_obj.h"
#include "values/rect_obj.h"
#include "view/image_view.h"
#include "view/image_view_registration.h"
#include "view/view_fixture.h"

namespace viewtest {
namespace {

using components::IImageView;
using platform::E_INVALIDARG;
using platform::E_POINTER;
using platform::Ref;
using platform::S_OK;

// Taken from the widget, so the expected values follow its limits.
constexpr double kMin = imaging::ImageViewWidget::kMinZoom;
constexpr double kMax = imaging::ImageViewWidget::kMaxZoom;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Holds the view from both sides: the interface references to call it as the dialog does, and the
// widget to grab what is drawn and to send it mouse input. Members are destroyed in reverse order,
// so the references go before parent, which deletes the widgets, and kinds goes last.
class ComponentTest : public ::testing::Test {
 protected:
  // At zoom 1 an image pixel is one view pixel, so positions in the tests serve for both. The grey
  // background differs from the black and white test images, so an uncovered area can be told from
  // them.
  void SetUp() override { Create("zoom=1\nbackground=#404040\n"); }

  // May be called again within a test: view, source and widget then mean the newest control, while
  // the earlier widget stays a child of parent until the fixture goes. A failed ASSERT leaves only
  // this function, not the test that called it.
  void Create(std::string_view initData) {
    imaging::RegisterImageViewControl();
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(initData.data()),
                                             initData.size());
    platform::HostedControl made;
    ASSERT_EQ(platform::CreateHostedControl(components::kImageViewControlKind, &parent, data, &made), S_OK);
    ASSERT_NE(made.widget, nullptr);
    EXPECT_EQ(made.widget->parent(), &parent);
    // The cast relies on the registered kind making an ImageViewWidget.
    widget = static_cast<imaging::ImageViewWidget*>(made.widget);
    widget->resize(400, 300);
    ASSERT_EQ(made.object.QueryInto(view), S_OK);
    ASSERT_EQ(made.object.QueryInto(source), S_OK);
  }

  // A one-value image. The fill covers stride times height, so any row padding is set as well, and
  // a buffer without pixels, as for 0 by 0, is left alone.
  Ref<components::IImageBuffer> Buffer(int w, int h, std::uint8_t grey) {
    auto buffer = platform::MakeComponent<imaging::ImageBuffer, components::IImageBuffer>();
    buffer->SetFormat(w, h);
    const components::PixelSpan px = buffer->GetPixels();
    if (px.data) std::fill(px.data, px.data + static_cast<std::size_t>(px.stride) * h, grey);
    return buffer;
  }

  Ref<components::IRectObj> Rect(double xs, double ys, double xe, double ye) {
    auto r = platform::MakeComponent<imaging::RectObj, components::IRectObj>();
    r->PutXs(xs);
    r->PutYs(ys);
    r->PutXe(xe);
    r->PutYe(ye);
    return r;
  }

  Ref<components::IPointObj> Point(double x, double y) {
    auto p = platform::MakeComponent<imaging::PointObj, components::IPointObj>();
    p->PutX(x);
    p->PutY(y);
    return p;
  }

  platform::ControlKindScope kinds;
  QWidget parent;
  imaging::ImageViewWidget* widget = nullptr;
  Ref<IImageView> view;
  Ref<platform::IEventSource> source;
  RecordingSink sink;
};

// One row of the zoom table: the value asked for and the value the view must then report.
// GoogleTest finds PrintTo by argument-dependent lookup and prints the name instead of the raw
// bytes.
struct ZoomCase {
  friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  double asked;
  double kept;
};

// WithParamInterface is used because ComponentTest already derives from Test; TestWithParam would
// bring in a second Test base.
class ZoomClamp : public ComponentTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomClamp, GetZoomReturnsTheViewsValue) {
  // The comparisons are exact, so a zoom within the limits must be kept without rounding, through
  // the interface and in the widget alike.
  view->SetZoom(GetParam().asked);
  EXPECT_EQ(view->GetZoom(), GetParam().kept);
  // Whatever was asked, the view still shows an image.
  EXPECT_EQ(widget->Zoom(), GetParam().kept);
}

// NaN needs its own row because each ordered comparison with it is false, so an ordinary clamp
// would let it through. TinyPositive shows that testing for more than zero isn't enough: 1e-300
// must still be raised to kMin.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomClamp,
                         ::testing::Values(ZoomCase{"One", 1.0, 1.0}, ZoomCase{"Step", 10.5, 10.5},
                                           ZoomCase{"Fitted", 0.2587890625, 0.2587890625},
                                           ZoomCase{"Minimum", kMin, kMin}, ZoomCase{"Maximum", kMax, kMax},
                                           ZoomCase{"Zero", 0.0, kMin}, ZoomCase{"Negative", -0.5, kMin},
                                           ZoomCase{"TinyPositive", 1e-300, kMin},
                                           ZoomCase{"NotANumber", std::nan(""), kMin},
                                           ZoomCase{"MinusInfinity", -kInf, kMin},
                                           ZoomCase{"Huge", 1e12, kMax}, ZoomCase{"Infinity", kInf, kMax}),
                         [](const auto& param) { return std::string(param.param.name); });

// The starting zoom bypasses SetZoom, yet must obey the same limits: 2.5 is kept, 0 becomes kMin
// and 1e9 becomes kMax.
TEST_F(ComponentTest, StartingZoomComesFromThePropertyDataAndIsClamped) {
  Create("zoom=2.5\n");
  EXPECT_EQ(view->GetZoom(), 2.5);
  Create("zoom=0\n");
  EXPECT_EQ(view->GetZoom(), kMin);
  Create("zoom=1e9\n");
  EXPECT_EQ(view->GetZoom(), kMax);
}

// The view shows the buffer's store without a copy, and the next capture,
// filled while the window may paint, cannot tear it: the capture fills the
// buffer's other store, and the view moves on only at the next ShowImage.
TEST_F(ComponentTest, ShowImageSharesTheStoreSoALaterCaptureCannotTearIt) {
  auto buffer = Buffer(200, 150, 255);
  view->ShowImage(buffer.get());
  components::PixelSpan fill;
  ASSERT_EQ(buffer->raw_GetPixelsToFill(&fill), platform::S_OK);
  EXPECT_NE(fill.data, buffer->GetPixels().data);
  std::fill(fill.data, fill.data + 200 * 150, 0);  // the next capture
  EXPECT_EQ(widget->grab().toImage().pixel(100, 75) & 0xFFFFFF, 0xFFFFFFu);
  buffer->raw_MarkChanged();
  EXPECT_EQ(buffer->GetPixels().data, fill.data);
  EXPECT_EQ(widget->grab().toImage().pixel(100, 75) & 0xFFFFFF, 0xFFFFFFu) << "not shown yet";
  view->ShowImage(buffer.get());
  EXPECT_EQ(widget->grab().toImage().pixel(100, 75) & 0xFFFFFF, 0u);
}

// Pixels given without a hold (memory of the caller's) are copied.
TEST_F(ComponentTest, ShowPixelsCopiesWhatNobodyHoldsForIt) {
  std::vector<std::uint8_t> grey(200 * 150, 255);
  ASSERT_EQ(widget->ShowPixels(components::PixelSpan{grey.data(), 200, 150, 200}), platform::S_OK);
  std::fill(grey.begin(), grey.end(), 0);
  EXPECT_EQ(widget->grab().toImage().pixel(100, 75) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ComponentTest, ShowImageOfAnEmptyBufferShowsAnEmptyView) {
  view->ShowImage(Buffer(200, 150, 255).get());
  view->ShowImage(Buffer(0, 0, 0).get());
  EXPECT_EQ(Probe(*widget).ImageWidth(), 0);
  EXPECT_EQ(widget->grab().toImage().pixel(100, 75) & 0xFFFFFF, 0x404040u);
}

// The image buffer's own pixels of each type, as a capture leaves them,
// reach the screen through the component.
TEST_F(ComponentTest, ShowImageShowsEachTypeOfBuffer) {
  using components::PixelType;
  // The sample as raw bytes, the number of significant bits, and the colour expected on screen.
  // Types with fewer than three bytes per pixel leave the rest of the array unused.
  struct Case {
    PixelType type;
    std::int32_t bits;
    std::array<std::uint8_t, 3> bytes;  // of the pixel at (3, 2)
    QRgb shown;
  };
  // The 16-bit rows show that bits sets the scale: 0x0FFF is full scale at 12 bits and shows as
  // 255, whereas 0x4000 at 16 bits is a quarter of the range and shows as 64.
  for (const Case c :
       {Case{PixelType::kGray8, 8, {200, 0, 0}, qRgb(200, 200, 200)},
        Case{PixelType::kGray16, 12, {0xFF, 0x0F, 0}, qRgb(255, 255, 255)},  // 4095, little-endian
        Case{PixelType::kGray16, 16, {0x00, 0x40, 0}, qRgb(64, 64, 64)},
        Case{PixelType::kRgb8, 8, {10, 120, 250}, qRgb(10, 120, 250)}}) {
    auto buffer = platform::MakeComponent<imaging::ImageBuffer, components::IImageBuffer>();
    buffer->SetFormatOf(8, 5, c.type, c.bits);
    const components::PixelSpan px = buffer->GetPixels();
    const int size = components::BytesPerPixel(c.type);
    // Skips two rows by stride and three pixels by size, so for kRgb8 the sample starts 9 bytes
    // into its row. Only size bytes are copied, which keeps the unused array bytes out of the next
    // pixel.
    std::copy_n(c.bytes.begin(), size, px.data + 2 * px.stride + 3 * size);
    // At zoom 10 the pixel (3, 2) covers x 30 to 39 and y 20 to 29, so (35, 25) is inside it and
    // (45, 25) falls in its right neighbour (4, 2).
    view->SetZoom(10);
    view->ShowImage(buffer.get());
    const QImage shown = widget->grab().toImage();
    EXPECT_EQ(shown.pixel(35, 25) & 0xFFFFFF, c.shown & 0xFFFFFF)
        << static_cast<int>(c.type) << " " << c.bits;
    EXPECT_EQ(shown.pixel(45, 25) & 0xFFFFFF, 0u) << "its neighbour stays black";
  }
}

// The raw_ form is called because it returns the status to compare.
TEST_F(ComponentTest, ShowImageWithoutBufferFails) { EXPECT_EQ(view->raw_ShowImage(nullptr), E_POINTER); }

TEST_F(ComponentTest, GraphicRectanglesComeBackExactlyAsSet) {
  // A fraction, a negative and a very large coordinate, with no image shown: the view must neither
  // round a rectangle nor clip it to an image.
  const std::int32_t id = view->AddRectGraphic(Rect(10.25, -3.5, 1e9, 7).get(), 1);
  auto out = Rect(0, 0, 0, 0);
  view->GetGraphicRect(id, out.get());
  EXPECT_EQ(out->GetXs(), 10.25);
  EXPECT_EQ(out->GetYs(), -3.5);
  EXPECT_EQ(out->GetXe(), 1e9);
  EXPECT_EQ(out->GetYe(), 7);
  view->SetGraphicRect(id, Rect(32, 10, 95, 11).get());
  view->GetGraphicRect(id, out.get());
  EXPECT_EQ(out->GetXs(), 32);
  EXPECT_EQ(out->GetYe(), 11);
}

// Removes one graphic by id and the other through its layer, so the view is empty when the third
// is added; it must still get 3, not a freed number.
TEST_F(ComponentTest, IdsAreNeverReused) {
  const std::int32_t a = view->AddRectGraphic(Rect(0, 0, 63, 1).get(), 1);
  const std::int32_t b = view->AddTextGraphic(1, Point(5, 5).get(), platform::CountedString::FromText("0"));
  view->RemoveGraphic(b);
  view->RemoveLayerGraphics(1);
  const std::int32_t c = view->AddRectGraphic(Rect(0, 0, 63, 1).get(), 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
}

TEST_F(ComponentTest, RemoveLayerGraphicsLeavesOtherLayers) {
  view->AddRectGraphic(Rect(0, 0, 63, 1).get(), 1);
  view->AddTextGraphic(1, Point(5, 5).get(), platform::CountedString::FromText("0"));
  const std::int32_t kept = view->AddRectGraphic(Rect(0, 0, 63, 1).get(), 2);
  view->RemoveLayerGraphics(1);
  view->RemoveLayerGraphics(7);  // no graphics there: not an error
  EXPECT_EQ(Probe(*widget).GraphicCount(), 1u);
  auto out = Rect(0, 0, 0, 0);
  EXPECT_EQ(view->raw_GetGraphicRect(kept, out.get()), S_OK);
}

TEST_F(ComponentTest, UnknownOrWrongKindOfGraphicIsAnInvalidArgument) {
  const std::int32_t label =
      view->AddTextGraphic(1, Point(5, 5).get(), platform::CountedString::FromText("0"));
  const std::int32_t rect = view->AddRectGraphic(Rect(0, 0, 63, 1).get(), 1);
  auto r = Rect(0, 0, 0, 0);
  auto p = Point(0, 0);
  const auto text = platform::CountedString::FromText("1");
  // Only ids 1 and 2 exist here, so zero, a negative number and a number not yet given out are all
  // unknown.
  for (std::int32_t unknown : {0, -1, 99}) {
    EXPECT_EQ(view->raw_SetTextGraphic(unknown, p.get(), text), E_INVALIDARG);
    EXPECT_EQ(view->raw_SelectGraphic(unknown, 1), E_INVALIDARG);
    EXPECT_EQ(view->raw_GetGraphicRect(unknown, r.get()), E_INVALIDARG);
    EXPECT_EQ(view->raw_SetGraphicRect(unknown, r.get()), E_INVALIDARG);
    EXPECT_EQ(view->raw_RemoveGraphic(unknown), E_INVALIDARG);
  }
  // These ids exist but name the other kind: labels and rectangles share one numbering, so a call
  // has to check the kind as well as the id.
  EXPECT_EQ(view->raw_GetGraphicRect(label, r.get()), E_INVALIDARG);
  EXPECT_EQ(view->raw_SetGraphicRect(label, r.get()), E_INVALIDARG);
  EXPECT_EQ(view->raw_SetTextGraphic(rect, p.get(), text), E_INVALIDARG);
  EXPECT_EQ(view->raw_AddRectGraphic(nullptr, 1, nullptr), E_POINTER);
  std::int32_t id = 0;
  // With a valid place for the id, the null rectangle alone must cause the failure; the call
  // before passed null for both.
  EXPECT_EQ(view->raw_AddRectGraphic(nullptr, 1, &id), E_POINTER);
  EXPECT_EQ(view->raw_AddTextGraphic(1, nullptr, text, &id), E_POINTER);
}

TEST_F(ComponentTest, SelectAndClearSelection) {
  const std::int32_t a = view->AddRectGraphic(Rect(0, 0, 63, 1).get(), 1);
  const std::int32_t b = view->AddRectGraphic(Rect(0, 0, 63, 1).get(), 1);
  view->SelectGraphic(a, 1);
  EXPECT_EQ(Probe(*widget).SelectedId(), a);
  view->SelectGraphic(b, 0);  // not the selected one: nothing changes
  EXPECT_EQ(Probe(*widget).SelectedId(), a);
  view->SelectGraphic(a, 0);
  EXPECT_EQ(Probe(*widget).SelectedId(), 0);
  view->SelectGraphic(b, 1);
  view->RemoveGraphic(b);
  EXPECT_EQ(Probe(*widget).SelectedId(), 0);
}

// One setter call with the status it must return. The call is held as a function, so a row can use
// any method of the view with any arguments.
struct StyleCase {
  friend void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<platform::Status(IImageView&)> call;
  platform::Status expected;
};

class Style : public ComponentTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(Style, RangeOfEachSetting) { EXPECT_EQ(GetParam().call(*view), GetParam().expected); }

// Wraps the call in a lambda without captures, so a table row reads like the call itself. Commas
// inside the call's own parentheses don't split the macro arguments.
#define STYLE(name, expr, status)                      \
  StyleCase {                                          \
    name, [](IImageView& v) { return v.expr; }, status \
  }

// Line width and opacity are pinned on both sides of a limit: width 1 passes and 0 fails, opacity
// 255 passes and 256 fails. Each row runs on a fresh view, so no setting depends on an earlier
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Style,
    ::testing::Values(
        // What the capture dialog writes, in its order.
        STYLE("LabelFont16x16", raw_SetLabelFont(16, 16), S_OK),
        STYLE("Handle16Square", raw_SetHandleStyle(16, 0), S_OK),
        STYLE("LineSolid", raw_SetLineStyle(0), S_OK), STYLE("LineWidth1", raw_SetLineWidth(1), S_OK),
        STYLE("Opaque", raw_SetOverlayOpacity(255), S_OK),
        STYLE("NearestNeighbour",
              raw_SetDisplayOption(components::kDisplayOptionSampling, components::kSamplingNearest), S_OK),
        STYLE("Smooth", raw_SetDisplayOption(components::kDisplayOptionSampling, components::kSamplingSmooth),
              S_OK),
        STYLE("LabelTooSmall", raw_SetLabelFont(3, 16), E_INVALIDARG),
        STYLE("LabelTooLarge", raw_SetLabelFont(257, 16), E_INVALIDARG),
        STYLE("LabelBoxNegative", raw_SetLabelFont(16, -1), E_INVALIDARG),
        STYLE("HandleTooLarge", raw_SetHandleStyle(65, 0), E_INVALIDARG),
        STYLE("HandleShape2", raw_SetHandleStyle(16, 2), E_INVALIDARG),
        STYLE("LineStyle3", raw_SetLineStyle(3), E_INVALIDARG),
        STYLE("LineWidth0", raw_SetLineWidth(0), E_INVALIDARG),
        STYLE("LineWidth17", raw_SetLineWidth(17), E_INVALIDARG),
        STYLE("Opacity256", raw_SetOverlayOpacity(256), E_INVALIDARG),
        STYLE("OpacityNegative", raw_SetOverlayOpacity(-1), E_INVALIDARG),
        STYLE("OtherOption",
              raw_SetDisplayOption(components::kDisplayOptionSampling - 1, components::kSamplingNearest),
              E_INVALIDARG),
        STYLE("OtherValue",
              raw_SetDisplayOption(components::kDisplayOptionSampling, components::kSamplingSmooth + 1),
              E_INVALIDARG)),
    [](const auto& param) { return std::string(param.param.name); });

#undef STYLE

TEST_F(ComponentTest, AdvisedSinkGetsTheDragEvents) {
  ASSERT_EQ(source->raw_Advise(&sink), S_OK);
  // The repeat is reported as S_FALSE and adds no second entry; otherwise the drag below would
  // give four events instead of two.
  EXPECT_EQ(source->raw_Advise(&sink), platform::S_FALSE);  // once only
  const std::int32_t id = view->AddRectGraphic(Rect(20, 20, 83, 59).get(), 1);
  // Edit mode and the layer's own switch are both turned on before the drag.
  view->SetEditMode(1);
  view->SetLayerEditable(1, 1);
  widget->show();
  // At zoom 1, (50, 40) lies near the middle of the rectangle from (20, 20) to (83, 59), so the
  // drag takes hold of it away from its edges. Positions are relative to the viewport, which
  // receives the mouse input.
  QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
  QTest::mouseMove(widget->viewport(), QPoint(60, 40));
  QTest::mouseRelease(widget->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
  // The single move raises the changing event and the release the changed one; the press by itself
  // raises none.
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.argCount, 5u);
  EXPECT_EQ(sink.events[0].id, components::kEventGraphicChanging);
  EXPECT_EQ(sink.events[1].id, components::kEventGraphicChanged);
  EXPECT_EQ(sink.events[1].GraphicId(), id);

  ASSERT_EQ(source->raw_Unadvise(&sink), S_OK);
  // Starts where the first drag ended, still over the rectangle, so the event count stays at 2
  // because the sink was taken off and not because the press missed.
  QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
  QTest::mouseMove(widget->viewport(), QPoint(70, 40));
  QTest::mouseRelease(widget->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 40));
  EXPECT_EQ(sink.events.size(), 2u);
  // The one Unadvise removed the only entry, so a second finds nothing to remove.
  EXPECT_EQ(source->raw_Unadvise(&sink), E_INVALIDARG);
  EXPECT_EQ(source->raw_Advise(nullptr), E_POINTER);
}

// Covers a sink that changes the list of sinks and releases the view while an event is being
// delivered. The raising code must cope with both: it may not call a sink removed meanwhile, and
// the object has to last until delivery is over.
TEST_F(ComponentTest, SinkMayUnadviseAndDropTheViewDuringAnEvent) {
  ASSERT_EQ(source->raw_Advise(&sink), S_OK);
  RecordingSink second;
  // Advised after sink and taken off during sink's callback, so it must not get even the event
  // under way.
  ASSERT_EQ(source->raw_Advise(&second), S_OK);
  sink.during = [&](const RaisedEvent&) {
    // Has to come before source.Reset(), as it calls through that reference.
    source->raw_Unadvise(&second);
    view.Reset();
    source.Reset();
  };
  view->AddRectGraphic(Rect(20, 20, 83, 59).get(), 1);
  view->SetEditMode(1);
  view->SetLayerEditable(1, 1);
  widget->show();
  QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
  // This first move raises the event whose callback drops the references.
  QTest::mouseMove(widget->viewport(), QPoint(60, 40));
  EXPECT_EQ(sink.events.size(), 1u);
  EXPECT_TRUE(second.events.empty());
  // The object has gone; the widget goes on without raising anything.
  QTest::mouseMove(widget->viewport(), QPoint(70, 40));
  QTest::mouseRelease(widget->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 40));
  EXPECT_EQ(sink.events.size(), 1u);
}

// The reference in view keeps the component alive after its widget is deleted, so its calls must
// notice the loss and return E_UNEXPECTED, the getter as well as the setter.
TEST_F(ComponentTest, ObjectOutlivingItsWidgetFailsInsteadOfCrashing) {
  // Deleting a child takes it out of its parent's list, so parent won't delete it again.
  delete widget;
  widget = nullptr;
  double zoom = 0;
  EXPECT_EQ(view->raw_GetZoom(&zoom), platform::E_UNEXPECTED);
  EXPECT_EQ(view->raw_SetZoom(2), platform::E_UNEXPECTED);
}

}  // namespace
}  // namespace viewtest
