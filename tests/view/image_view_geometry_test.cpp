// The view's geometry without a widget: spans of rectangles, grab zones,
// scroll bars, centring on a zoom change, the pixel under each screen pixel
// and the profiled row.
#include "view/image_view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "view/view_fixture.h"

namespace imaging {
inline void PrintTo(const ScreenSpan& s, std::ostream* os) {
  *os << "{" << s.left << "," << s.top << "," << s.right << "," << s.bottom << "}";
}
inline void PrintTo(const ScrollLayout& l, std::ostream* os) {
  *os << "{h=" << l.horizontal << " v=" << l.vertical << " viewport=" << l.viewport.width() << "x"
      << l.viewport.height() << " max=" << l.maximumScroll.x() << "," << l.maximumScroll.y() << "}";
}
}  // namespace imaging

namespace viewtest {
namespace {

using imaging::ScreenSpan;
using imaging::ScrollLayout;
using imaging::ViewGeometry;
using imaging::ViewRect;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 200 x 150 image in a 400 x 300 viewport at `zoom`, scrolled by `scroll`.
ViewGeometry Geometry(double zoom, QPoint scroll = {}, QSize image = {200, 150}) {
  ViewGeometry g;
  g.SetImageSize(image.width(), image.height());
  g.SetZoom(zoom);
  g.SetViewportSize(QSize(400, 300));
  g.SetScroll(scroll);
  return g;
}

struct SpanCase {
  const char* name;
  double zoom;
  QPoint scroll;
  ViewRect rect;
  std::optional<ScreenSpan> span;
};
void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class Spans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(Spans, CoverEveryScreenPixelOfTheImagePixels) {
  const SpanCase& c = GetParam();
  EXPECT_EQ(Geometry(c.zoom, c.scroll).SpanOf(c.rect), c.span);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spans,
    ::testing::Values(
        SpanCase{"Zoom1", 1, {}, {0, 0, 63, 9}, ScreenSpan{0, 0, 63, 9}},
        SpanCase{"Zoom2", 2, {}, {10, 5, 19, 5}, ScreenSpan{20, 10, 39, 11}},
        // At 1.5 image column 1 covers screen 1.5 .. 3: columns 1 and 2.
        SpanCase{"ZoomOneAndAHalf", 1.5, {}, {1, 1, 1, 1}, ScreenSpan{1, 1, 2, 2}},
        // Two image pixels on one screen pixel still give one screen pixel.
        SpanCase{"ZoomHalf", 0.5, {}, {4, 4, 4, 4}, ScreenSpan{2, 2, 2, 2}},
        // 2048 columns at 530 / 2048 end exactly on screen column 529.
        SpanCase{"FittingZoom", 530.0 / 2048, {}, {0, 0, 2047, 0}, ScreenSpan{0, 0, 529, 0}},
        SpanCase{"Scrolled", 2, {30, 8}, {20, 10, 29, 19}, ScreenSpan{10, 12, 29, 31}},
        SpanCase{"WrongWayRound", 1, {}, {63, 9, 0, 0}, ScreenSpan{0, 0, 63, 9}},
        SpanCase{
            "FarOutside", 1, {}, {-1e300, 0, 1e300, 0}, ScreenSpan{-1000000000000LL, 0, 999999999999LL, 0}},
        SpanCase{"NotANumber", 1, {}, {kNaN, 0, 10, 10}, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

struct GrabCase {
  const char* name;
  QPoint at;
  std::optional<std::int32_t> edges;
};
void PrintTo(const GrabCase& c, std::ostream* os) { *os << c.name; }

class GrabZones : public ::testing::TestWithParam<GrabCase> {};

// The rectangle (20, 20)-(83, 59) at zoom 1 with handles of 16: 8 pixels
// outside the outline and 8 inside.
TEST_P(GrabZones, NameWhatAPressTakesHoldOf) {
  const GrabCase& c = GetParam();
  EXPECT_EQ(Geometry(1).EdgesAt(ViewRect{20, 20, 83, 59}, c.at, 16), c.edges);
}

using imaging::kEdgeBottom;
using imaging::kEdgeLeft;
using imaging::kEdgeRight;
using imaging::kEdgeTop;

INSTANTIATE_TEST_SUITE_P(Cases, GrabZones,
                         ::testing::Values(GrabCase{"Middle", {50, 40}, 0},
                                           GrabCase{"LeftJustOutside", {12, 40}, kEdgeLeft},
                                           GrabCase{"LeftTooFarOutside", {11, 40}, std::nullopt},
                                           GrabCase{"LeftInside", {27, 40}, kEdgeLeft},
                                           GrabCase{"PastTheLeftZone", {28, 40}, 0},
                                           GrabCase{"Right", {90, 40}, kEdgeRight},
                                           GrabCase{"TopLeft", {20, 20}, kEdgeLeft | kEdgeTop},
                                           GrabCase{"BottomRight", {83, 59}, kEdgeRight | kEdgeBottom},
                                           GrabCase{"Away", {150, 120}, std::nullopt}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ViewGeometry, SmallRectangleKeepsAMiddleThatMoves) {
  const ViewGeometry g = Geometry(1);
  // 6 x 6 pixels: the zone inside is cut to 2, so the middle two pixels move it.
  EXPECT_EQ(g.EdgesAt(ViewRect{120, 100, 125, 105}, QPoint(122, 102), 16), 0);
  EXPECT_EQ(g.EdgesAt(ViewRect{120, 100, 125, 105}, QPoint(121, 102), 16), kEdgeLeft);
  EXPECT_EQ(g.EdgesAt(ViewRect{kNaN, 100, 125, 105}, QPoint(121, 102), 16), std::nullopt);
}

struct BarsCase {
  const char* name;
  double zoom;
  QSize image;
  QSize area;
  ScrollLayout layout;
};
void PrintTo(const BarsCase& c, std::ostream* os) { *os << c.name; }

class Bars : public ::testing::TestWithParam<BarsCase> {};

// Bars 16 pixels thick.
TEST_P(Bars, AppearOnlyWhereTheImageDoesNotFit) {
  const BarsCase& c = GetParam();
  EXPECT_EQ(Geometry(c.zoom, {}, c.image).LayoutFor(c.area, 16), c.layout);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bars,
    ::testing::Values(
        BarsCase{"Fits", 1, {200, 150}, {400, 300}, {false, false, {400, 300}, {0, 0}}},
        BarsCase{"ExactlyFits", 2, {200, 150}, {400, 300}, {false, false, {400, 300}, {0, 0}}},
        // The fitting zoom of a 2048 x 1088 frame in 530 x 660 leaves none for a rounding error.
        BarsCase{"FittingZoom", 530.0 / 2048, {2048, 1088}, {530, 660}, {false, false, {530, 660}, {0, 0}}},
        BarsCase{"TooWide", 1, {500, 100}, {400, 300}, {true, false, {400, 284}, {100, 0}}},
        BarsCase{"TooHigh", 1, {100, 400}, {400, 300}, {false, true, {384, 300}, {0, 100}}},
        // Fits in height only without the horizontal bar, which takes 16 rows.
        BarsCase{"TooWideSoTooHigh", 1, {500, 290}, {400, 300}, {true, true, {384, 284}, {116, 6}}},
        BarsCase{"Both", 4, {200, 150}, {400, 300}, {true, true, {384, 284}, {416, 316}}},
        BarsCase{"NoImage", 1, {0, 0}, {400, 300}, {false, false, {400, 300}, {0, 0}}},
        BarsCase{"NoRoom", 1, {200, 150}, {0, 0}, {true, true, {0, 0}, {200, 150}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ViewGeometry, ZoomChangeKeepsTheCentreWhereTheScrollRangeAllows) {
  ViewGeometry g = Geometry(2, QPoint(0, 0), QSize(400, 300));
  const QPointF centre = g.CentrePoint();
  EXPECT_EQ(centre, QPointF(100, 75));
  g.SetZoom(4);
  EXPECT_EQ(g.ScrollCentring(centre), QPoint(200, 150));
  // Near the image's corners the scroll position stops at the range's ends.
  EXPECT_EQ(g.ScrollCentring(QPointF(1, 1)), QPoint(0, 0));
  EXPECT_EQ(g.ScrollCentring(QPointF(399, 299)), QPoint(1600 - 400, 1200 - 300));
  g.SetZoom(1);
  EXPECT_EQ(g.ScrollCentring(centre), QPoint(0, 0)) << "an image smaller than the view does not scroll";
}

TEST(ViewGeometry, EachScreenPixelShowsTheImagePixelUnderItsCentre) {
  // At 1.5: screen column 0 shows 0 (centre 0.33), 1 shows 1 (1.0), 2 shows 1 (1.67), 3 shows 2.
  const ViewGeometry g = Geometry(1.5);
  EXPECT_EQ(g.ImageColumnAt(0), 0);
  EXPECT_EQ(g.ImageColumnAt(1), 1);
  EXPECT_EQ(g.ImageColumnAt(2), 1);
  EXPECT_EQ(g.ImageColumnAt(3), 2);
  EXPECT_EQ(g.ImageColumnAt(10000), 199) << "beyond the image: its last column";
  EXPECT_EQ(g.ImageRowAt(-5), 0);
  EXPECT_EQ(Geometry(2, QPoint(10, 20)).ImageRowAt(0), 10);
}

TEST(ViewGeometry, ProfiledRowIsTheOneUnderTheMouseOverTheImage) {
  const ViewGeometry g = Geometry(2);  // the image covers 400 x 300, the whole viewport
  EXPECT_EQ(g.ProfiledRow(std::nullopt), 75);
  EXPECT_EQ(g.ProfiledRow(QPoint(10, 41)), 20);
  EXPECT_EQ(Geometry(1).ProfiledRow(QPoint(10, 200)), 75) << "below the image";
  EXPECT_EQ(Geometry(1, {}, {0, 0}).ProfiledRow(QPoint(10, 10)), -1) << "no image";
}

TEST(ViewGeometry, LabelCornerIsTheTopLeftOfItsPixelAndNothingWhereNoBoxCanShow) {
  const ViewGeometry g = Geometry(2, QPoint(4, 0));
  EXPECT_EQ(g.LabelCorner(30, 40), QPoint(56, 80));
  EXPECT_EQ(g.LabelCorner(30.9, 40.2), QPoint(57, 80));
  EXPECT_EQ(g.LabelCorner(kNaN, 0), std::nullopt);
  EXPECT_EQ(g.LabelCorner(1e300, 0), std::nullopt);
  EXPECT_EQ(g.LabelCorner(-1e6, 0), std::nullopt);
}

}  // namespace
}  // namespace viewtest
