// What the view draws: rectangles on exactly the pixels they name, labels where
// they were put, the AScope profile of the right row, the empty view.
#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "base/frame_counts.h"
#include "components/video_contract.h"
#include "support/test_names.h"
#include "support/view_probe.h"
#include "view/view_fixture.h"

namespace viewtest {
namespace {

using imaging::ImageViewOptions;
using imaging::ViewRect;

// The expected colours are taken from default-constructed options, so a changed default does not
// break the drawing tests.
const QRgb kGreen = Rgb(ImageViewOptions{}.rectColor);
const QRgb kSelected = Rgb(ImageViewOptions{}.selectedColor);
const QRgb kCyan = Rgb(ImageViewOptions{}.aScopeColor);
const QRgb kBackground = Rgb(ImageViewOptions{}.background);

struct EdgeCase {
  double zoom;
  ViewRect rect;
  // Screen columns and rows of the outline, inclusive.
  int left, top, right, bottom;
  friend void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << "Zoom " << c.zoom << " rect " << c.rect.xs << " " << c.rect.ys << " " << c.rect.xe << " "
        << c.rect.ye;
  }
};

class InclusiveEdges : public ViewTest, public ::testing::WithParamInterface<EdgeCase> {};

// Reads the drawn image back as runs of one colour along a row or column, each run a pair of first
// and last pixel. Expecting exactly one run checks that the edge has no gaps and that there is no
// green elsewhere on that line.
TEST_P(InclusiveEdges, OutlineCoversExactlyTheNamedPixels) {
  const EdgeCase c = GetParam();
  ImageViewOptions options;
  options.zoom = c.zoom;
  Make(options);
  AddRect(c.rect.xs, c.rect.ys, c.rect.xe, c.rect.ye);
  const QImage image = Render();

  using Runs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(RunsInRow(image, c.top, kGreen), (Runs{{c.left, c.right}}));
  EXPECT_EQ(RunsInRow(image, c.bottom, kGreen), (Runs{{c.left, c.right}}));
  EXPECT_EQ(RunsInColumn(image, c.left, kGreen), (Runs{{c.top, c.bottom}}));
  EXPECT_EQ(RunsInColumn(image, c.right, kGreen), (Runs{{c.top, c.bottom}}));
  // Nothing spills one pixel outside.
  EXPECT_TRUE(RunsInRow(image, c.top - 1, kGreen).empty());
  EXPECT_TRUE(RunsInRow(image, c.bottom + 1, kGreen).empty());
  // In the fitting-zoom case left and top are 0, so this asks for column -1 and the check above
  // for row -1. The helpers have to answer that with an empty list.
  EXPECT_TRUE(RunsInColumn(image, c.left - 1, kGreen).empty());
  EXPECT_TRUE(RunsInColumn(image, c.right + 1, kGreen).empty());
}

INSTANTIATE_TEST_SUITE_P(Zooms, InclusiveEdges,
                         ::testing::Values(
                             // 0..63 is 64 columns: 64, 32 and 256 screen columns.
                             EdgeCase{1.0, {10, 20, 73, 40}, 10, 20, 73, 40},
                             EdgeCase{0.5, {10, 20, 73, 40}, 5, 10, 36, 20},
                             EdgeCase{4.0, {10, 20, 73, 40}, 40, 80, 295, 163},
                             // Odd edges at half zoom still cover the half-covered screen pixel.
                             EdgeCase{0.5, {3, 5, 8, 9}, 1, 2, 4, 4},
                             // Edges given the wrong way round name the same pixels.
                             EdgeCase{1.0, {73, 40, 10, 20}, 10, 20, 73, 40},
                             // The fitting zoom of a 530-pixel view to a 2048-pixel image.
                             EdgeCase{530.0 / 2048, {0, 0, 63, 63}, 0, 0, 16, 16}),
                         testsupport::PrintedName());

TEST_F(ViewTest, SelectedRectangleIsDrawnInItsColourOnePixelWider) {
  const std::int32_t id = AddRect(10, 10, 49, 49);
  ASSERT_EQ(view->Select(id, true), platform::S_OK);
  const QImage image = Render();
  using Runs = std::vector<std::pair<int, int>>;
  // Column 30 lies between the side edges and so crosses just the top and bottom lines. Both are
  // two pixels thick and grow inward: 10 and 11, 48 and 49. The outer edge stays on the named
  // pixels.
  EXPECT_EQ(RunsInColumn(image, 30, kSelected), (Runs{{10, 11}, {48, 49}}));
  // The selection colour replaces the normal one; no green line is left beneath or beside it.
  EXPECT_TRUE(RunsInColumn(image, 30, kGreen).empty());
}

TEST_F(ViewTest, WiderLinesStayInsideTheRectangle) {
  ASSERT_EQ(view->SetLineWidth(3), platform::S_OK);
  AddRect(10, 10, 49, 49);
  const QImage image = Render();
  using Runs = std::vector<std::pair<int, int>>;
  // Three pixels counted inward from the edges 10 and 49 give 10..12 and 47..49, so a wider line
  // never covers pixels outside the rectangle.
  EXPECT_EQ(RunsInColumn(image, 30, kGreen), (Runs{{10, 12}, {47, 49}}));
  EXPECT_EQ(RunsInRow(image, 30, kGreen), (Runs{{10, 12}, {47, 49}}));
}

TEST_F(ViewTest, DashedOutlineLeavesGapsOnTheEdge) {
  ASSERT_EQ(view->SetLineStyle(1), platform::S_OK);
  AddRect(10, 10, 109, 60);
  const auto runs = RunsInRow(Render(), 10, kGreen);
  // A solid edge would be a single run. The exact dash length is left open, but the first dash has
  // to begin on the corner pixel, 10.
  ASSERT_GT(runs.size(), 3u);
  EXPECT_EQ(runs.front().first, 10);
}

TEST_F(ViewTest, RectangleWithAnEdgeThatIsNotANumberIsKeptButNotDrawn) {
  const std::int32_t id = AddRect(10, 10, std::nan(""), 40);
  const QImage image = Render();
  // Steps of five rows still hit rows 10 and 40, where the horizontal edges would be if they were
  // drawn.
  for (int y = 0; y < 150; y += 5) EXPECT_TRUE(RunsInRow(image, y, kGreen).empty()) << y;
  // NaN compares unequal even to itself, so the stored edge has to be tested with isnan rather
  // than EXPECT_EQ.
  EXPECT_TRUE(std::isnan(RectOf(id).xe));
}

TEST_F(ViewTest, HugeRectangleDrawsOnlyItsVisibleEdges) {
  // The left and bottom edges are far outside the range of int, and converting such a double to
  // int is undefined in C++. They have to be limited while still floating point. What remains is
  // the top edge from column 0 to 60 and the right edge from row 20 down to 299, the last row of
  // the view.
  AddRect(-1e300, 20, 60, 1e300);
  const QImage image = Render();
  using Runs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(RunsInRow(image, 20, kGreen), (Runs{{0, 60}}));
  EXPECT_EQ(RunsInColumn(image, 60, kGreen), (Runs{{20, 299}}));
}

TEST_F(ViewTest, LabelBoxStartsAtTheTopLeftCornerOfItsPixel) {
  ImageViewOptions options;
  options.zoom = 2;
  Make(options);
  // A flat grey of 128 shows as 0x808080, so any pixel not covered by the label box can be told
  // from the box colour.
  Pixels grey(200, 150, 128);
  ASSERT_EQ(view->ShowPixels(grey.Span()), platform::S_OK);
  std::int32_t id = 0;
  ASSERT_EQ(view->AddText(1, 30, 40, "7", &id), platform::S_OK);
  QImage image = Render();
  const QRgb box = Rgb(options.labelBackground);
  // Image point (30, 40) at zoom 2 is screen pixel (60, 80). The mask drops the alpha byte. The
  // neighbours to the left and above must still be grey, which fixes the corner exactly.
  EXPECT_EQ(image.pixel(60, 80) & 0xFFFFFF, box & 0xFFFFFF);
  EXPECT_EQ(image.pixel(59, 80) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(image.pixel(60, 79) & 0xFFFFFF, 0x808080u);
  // The smallest box width holds for a one-digit label.
  EXPECT_EQ(image.pixel(60 + 15, 81) & 0xFFFFFF, box & 0xFFFFFF);

  // Moved: the box follows, the old place shows the image again.
  ASSERT_EQ(view->SetText(id, 5.0, 5.0, "12"), platform::S_OK);
  image = Render();
  // Image point (5, 5) at zoom 2 is screen pixel (10, 10). The old corner must turn grey again, so
  // moving a label has to clear what was drawn before.
  EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, box & 0xFFFFFF);
  EXPECT_EQ(image.pixel(60, 80) & 0xFFFFFF, 0x808080u);
}

TEST_F(ViewTest, HiddenLayerDrawsNothingUntilShownAgain) {
  Pixels grey(200, 150, 128);
  ASSERT_EQ(view->ShowPixels(grey.Span()), platform::S_OK);
  // The last argument is the layer: this rectangle and the label are on layer 1, the next
  // rectangle on layer 2. Their top edges, rows 10 and 100, are what the checks below look at.
  AddRect(10, 10, 49, 49, 1);
  AddRect(10, 100, 49, 139, 2);
  std::int32_t label = 0;
  ASSERT_EQ(view->AddText(1, 60, 60, "3", &label), platform::S_OK);
  const QRgb box = Rgb(ImageViewOptions{}.labelBackground) & 0xFFFFFF;

  view->SetLayerVisible(1, false);
  QImage image = Render();
  EXPECT_TRUE(RunsInRow(image, 10, kGreen).empty());
  // Pixel (62, 62) is just inside the box of the label put at (60, 60), so it shows grey while the
  // layer is hidden and the box colour when it is back.
  EXPECT_EQ(image.pixel(62, 62) & 0xFFFFFF, 0x808080u);
  EXPECT_FALSE(RunsInRow(image, 100, kGreen).empty()) << "another layer is still drawn";

  // Nothing is added again before this call: hiding a layer has to keep its rectangles and labels.
  view->SetLayerVisible(1, true);
  image = Render();
  EXPECT_FALSE(RunsInRow(image, 10, kGreen).empty());
  EXPECT_EQ(image.pixel(62, 62) & 0xFFFFFF, box);
}

TEST_F(ViewTest, LabelBoxFollowsItsTextAndTheLabelFont) {
  Pixels grey(200, 150, 128);
  ASSERT_EQ(view->ShowPixels(grey.Span()), platform::S_OK);
  std::int32_t id = 0;
  ASSERT_EQ(view->AddText(1, 10, 10, "7", &id), platform::S_OK);
  const QRgb box = Rgb(ImageViewOptions{}.labelBackground);
  // The box's top row and left column hold no text.
  const auto boxSize = [&](const QImage& image) {
    // The box starts at pixel 10, so the end of the first run minus 9 is its size: a run of 10..25
    // gives 16. Reading along the top row and left column matters, since glyphs further inside
    // would break the run.
    const auto row = RunsInRow(image, 10, box);
    const auto column = RunsInColumn(image, 10, box);
    return (row.empty() || column.empty()) ? QSize()
                                           : QSize(row.front().second - 9, column.front().second - 9);
  };
  const QSize small = boxSize(Render());
  // Text changed on an existing label has to be measured again. More digits widen the box, while
  // the height depends on the font and stays the same.
  ASSERT_EQ(view->SetText(id, 10, 10, "7777777777"), platform::S_OK);
  const QSize longer = boxSize(Render());
  EXPECT_GT(longer.width(), small.width());
  EXPECT_EQ(longer.height(), small.height());
  // The font is changed while the label already exists, so sizes worked out for the earlier font
  // must not be kept.
  ASSERT_EQ(view->SetLabelFont(32, 16), platform::S_OK);
  const QSize larger = boxSize(Render());
  EXPECT_GT(larger.width(), longer.width());
  EXPECT_GT(larger.height(), longer.height());

  // The same as a label first laid out in the larger font.
  ViewTest::Make(ImageViewOptions{});
  ASSERT_EQ(view->ShowPixels(grey.Span()), platform::S_OK);
  ASSERT_EQ(view->SetLabelFont(32, 16), platform::S_OK);
  ASSERT_EQ(view->AddText(1, 10, 10, "7777777777", &id), platform::S_OK);
  // Both ways must end at the same size: changing text and font step by step, or setting the font
  // first and adding the final text afterwards.
  EXPECT_EQ(boxSize(Render()), larger);
}

TEST_F(ViewTest, OverlayOpacityZeroHidesGraphics) {
  ASSERT_EQ(view->SetOverlayOpacity(0), platform::S_OK);
  AddRect(10, 10, 49, 49);
  EXPECT_TRUE(RunsInRow(Render(), 10, kGreen).empty());
}

TEST_F(ViewTest, EmptyImageShowsOnlyTheBackground) {
  AddRect(10, 10, 49, 49);
  Pixels none(0, 0, 0);
  // A frame of zero by zero is accepted and clears the picture, unlike the frame of width 5 and
  // height 0 that RowsWithPaddingAreCopiedRowByRow expects to be refused.
  ASSERT_EQ(view->ShowPixels(none.Span()), platform::S_OK);
  // Relies on the first rectangle of a new view having id 1. It is moved far outside the visible
  // area so that its outline cannot be mistaken for leftover image.
  ASSERT_EQ(view->SetRect(1, ViewRect{1000, 1000, 1001, 1001}), platform::S_OK);
  const QImage image = Render();
  // Looks at every seventh pixel both ways. ASSERT stops at the first wrong one instead of
  // reporting thousands.
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7)
      ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, kBackground & 0xFFFFFF);
}

TEST_F(ViewTest, ImageAppearsAtTheZoomAndTheRestIsBackground) {
  Pixels image(200, 150, 0);
  image.At(10, 20) = 255;
  ImageViewOptions options;
  options.zoom = 2;
  Make(options);
  ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
  const QImage shown = Render();
  // Image pixel (10, 20) at zoom 2 covers screen columns 20 and 21 and rows 40 and 41. The columns
  // on either side, 19 and 22, must be pure black, so the default scaling may not blend
  // neighbours.
  EXPECT_EQ(shown.pixel(20, 40) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shown.pixel(21, 41) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shown.pixel(22, 40) & 0xFFFFFF, 0u);
  EXPECT_EQ(shown.pixel(19, 40) & 0xFFFFFF, 0u);
}

TEST_F(ViewTest, ShownPixelsFollowZoomScrollingAndSize) {
  Pixels image(200, 150, 0);
  image.At(100, 75) = 255;
  ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
  const auto whiteAt = [&](const QImage& shown, QPoint p) {
    return (shown.pixel(p) & 0xFFFFFF) == 0xFFFFFFu;
  };
  EXPECT_TRUE(whiteAt(Render(), QPoint(100, 75)));

  view->SetZoom(3);  // scrolled to the bottom right, the pixel still on screen
  QPoint corner = Probe(*view).ImageToWidget(100, 75);
  QImage shown = Render();
  EXPECT_TRUE(whiteAt(shown, corner));
  EXPECT_TRUE(whiteAt(shown, corner + QPoint(2, 2)));
  EXPECT_FALSE(whiteAt(shown, corner + QPoint(3, 0)));
  EXPECT_FALSE(whiteAt(shown, corner + QPoint(0, -1)));

  view->show();
  QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &wheel);
  const QPoint scrolled = Probe(*view).ImageToWidget(100, 75);
  ASSERT_NE(scrolled, corner);
  EXPECT_TRUE(whiteAt(Render(), scrolled + QPoint(1, 1)));

  view->resize(500, 420);
  EXPECT_TRUE(whiteAt(Render(), Probe(*view).ImageToWidget(100, 75) + QPoint(1, 1)));
}

TEST_F(ViewTest, AtItsOwnSizeScrolledSideways) {
  // A view width that is no multiple of 8, scrolled to the far right of a wide image.
  Make(ImageViewOptions{}, 397, 300);
  Pixels image(803, 150, 0);
  for (int x : {406, 500, 801, 802}) image.At(x, 75) = 255;
  ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
  view->show();
  for (int n = 0; n < 20; ++n) {
    QWheelEvent right(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &right);
  }
  ASSERT_EQ(Probe(*view).ScrollOffset().x(), 803 - 397);
  const QImage shown = Render();
  using Runs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(RunsInRow(shown, 75, 0xFFFFFF), (Runs{{0, 0}, {94, 94}, {395, 396}}));
}

TEST_F(ViewTest, RowsWithPaddingAreCopiedRowByRow) {
  std::vector<std::uint8_t> padded(8 * 3, 99);  // 5 pixels per row, 8 bytes apart
  // The pixels get the values 0 to 14 while the padding stays 99. Code that took the rows as 5
  // bytes apart would show a 99 or a value from the wrong place.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) padded[y * 8 + x] = static_cast<std::uint8_t>(y * 5 + x);
  ImageViewOptions options;
  options.zoom = 10;
  Make(options);
  ASSERT_EQ(view->ShowPixels(components::PixelSpan{padded.data(), 5, 3, 8}), platform::S_OK);
  const QImage shown = Render();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(qRed(shown.pixel(x * 10 + 5, y * 10 + 5)), y * 5 + x) << x << "," << y;
  // A row distance of 4 is shorter than the 5 pixels of a row and is refused. A null pointer has
  // its own error code, and a height of 0 with a nonzero width is invalid too.
  EXPECT_EQ(view->ShowPixels(components::PixelSpan{padded.data(), 5, 3, 4}), platform::E_INVALIDARG);
  EXPECT_EQ(view->ShowPixels(components::PixelSpan{nullptr, 5, 3, 8}), platform::E_POINTER);
  EXPECT_EQ(view->ShowPixels(components::PixelSpan{padded.data(), 5, 0, 8}), platform::E_INVALIDARG);
}

TEST_F(ViewTest, SmoothScalingStillShowsTheImage) {
  Pixels white(200, 150, 255);
  ASSERT_EQ(view->ShowPixels(white.Span()), platform::S_OK);
  // Set after the frame was shown, so the new sampling has to apply to the picture already held.
  ASSERT_EQ(view->SetDisplayOption(components::kDisplayOptionSampling, components::kSamplingSmooth),
            platform::S_OK);
  // The image now covers 340 x 255 pixels, so (150, 120) lies well inside. Blending white with
  // white stays white, so the check holds whatever the smoothing method.
  view->SetZoom(1.7);
  const QImage shown = Render();
  EXPECT_EQ(shown.pixel(150, 120) & 0xFFFFFF, 0xFFFFFFu);
}

// ---- AScope ----

class AScopeTest : public ViewTest {
 protected:
  // Row 75 (the centre row of 150) is a ramp 0..199, row 10 is all 200, the rest 50.
  void SetUp() override {
    // The base SetUp has to run first, because the calls below already use the view.
    ViewTest::SetUp();
    Pixels image(200, 150, 50);
    for (int x = 0; x < 200; ++x) {
      image.At(x, 75) = static_cast<std::uint8_t>(x);
      image.At(x, 10) = 200;
    }
    ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
    view->SetAScope(true);
  }
  // Grey v at the bottom (0) to top (255) of the 150 rows the image covers.
  static int YOf(int v) { return 149 - (v * 149 + 127) / 255; }
};

TEST_F(AScopeTest, ProfilesTheCentreRowWhenTheMouseIsAway) {
  const QImage image = Render();
  // Row 75 is a ramp, so column x has grey value x. YOf scales 0..255 onto rows 149..0, and the
  // added 127 rounds to the nearest row: 130 gives 149 - 19497 / 255 = 73. The value 50 of the
  // other rows gives 120, where no waveform may be seen.
  for (int x : {0, 60, 130, 199}) {
    EXPECT_EQ(image.pixel(x, YOf(x)) & 0xFFFFFF, kCyan & 0xFFFFFF) << x;
    // Nowhere near the level of the other rows.
    EXPECT_NE(image.pixel(x, YOf(50)) & 0xFFFFFF, kCyan & 0xFFFFFF) << x;
  }
  // No waveform beyond the image.
  EXPECT_TRUE(RunsInColumn(image, 250, kCyan).empty());
}

TEST_F(AScopeTest, FollowsTheRowUnderTheMouseAndReturnsWhenItLeaves) {
  view->show();
  // At zoom 1 and without scrolling, screen row 10 is image row 10, the one filled with 200.
  QTest::mouseMove(view->viewport(), QPoint(120, 10));
  EXPECT_EQ(view->ProfiledRow(), 10);
  QImage image = Render();
  using Runs = std::vector<std::pair<int, int>>;
  // A constant row gives a flat line, so each tested column holds a single cyan pixel, at YOf(200)
  // = 32.
  for (int x : {0, 77, 199}) EXPECT_EQ(RunsInColumn(image, x, kCyan), (Runs{{YOf(200), YOf(200)}})) << x;

  // The leave event is sent directly, so the test does not depend on where the real pointer is.
  // The profile then goes back to the centre row, 150 / 2 = 75.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view->viewport(), &leave);
  EXPECT_EQ(view->ProfiledRow(), 75);
  image = Render();
  EXPECT_EQ(image.pixel(130, YOf(130)) & 0xFFFFFF, kCyan & 0xFFFFFF);
}

TEST_F(AScopeTest, OffDrawsNoWaveform) {
  // SetUp has switched the waveform on, so this also checks that switching it off removes it.
  view->SetAScope(false);
  const QImage image = Render();
  for (int x : {0, 60, 130, 199}) EXPECT_TRUE(RunsInColumn(image, x, kCyan).empty()) << x;
}

// ---- Scroll bars ----

TEST_F(ViewTest, ScrollBarsOnlyWhenTheZoomedImageIsLargerThanTheView) {
  Make(ImageViewOptions{}, 530, 660);
  Pixels frame(2048, 1088, 0);
  ASSERT_EQ(view->ShowPixels(frame.Span()), platform::S_OK);
  EXPECT_TRUE(Probe(*view).HorizontalBarShown());
  EXPECT_TRUE(Probe(*view).VerticalBarShown());
  // The fitting zoom (the smaller ratio) leaves none, not even for a rounding error.
  view->SetZoom(530.0 / 2048);
  EXPECT_FALSE(Probe(*view).HorizontalBarShown());
  EXPECT_FALSE(Probe(*view).VerticalBarShown());
  EXPECT_EQ(Probe(*view).Viewport().size(), QSize(530, 660));
}

struct LayoutCase {
  const char* name;
  double zoom;
  int imageWidth, imageHeight;
  bool horizontal, vertical;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class QtLayout : public ViewTest, public ::testing::WithParamInterface<LayoutCase> {};

// Qt lays out the viewport and the bars the way the view worked them out.
TEST_P(QtLayout, MatchesTheViewsOwn) {
  const LayoutCase& c = GetParam();
  ImageViewOptions options;
  options.zoom = c.zoom;
  Make(options);
  Pixels image(c.imageWidth, c.imageHeight, 0);
  ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
  view->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(Probe(*view).HorizontalBarShown(), c.horizontal);
  EXPECT_EQ(Probe(*view).VerticalBarShown(), c.vertical);
  EXPECT_EQ(view->horizontalScrollBar()->isVisible(), c.horizontal);
  EXPECT_EQ(view->verticalScrollBar()->isVisible(), c.vertical);
  EXPECT_EQ(view->viewport()->geometry(), Probe(*view).Viewport());
}

// The view is 400 x 300. An image of 600 x 100 needs a horizontal bar, and the height that bar
// takes still leaves room for 100 rows, so no vertical one follows. Zoom 4 turns 200 x 150 into
// 800 x 600, too large both ways.
INSTANTIATE_TEST_SUITE_P(Cases, QtLayout,
                         ::testing::Values(LayoutCase{"None", 1, 200, 150, false, false},
                                           LayoutCase{"Both", 4, 200, 150, true, true},
                                           LayoutCase{"HorizontalOnly", 1, 600, 100, true, false},
                                           LayoutCase{"VerticalOnly", 1, 100, 600, false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Records the regions a widget is painted with.
class PaintRecorder final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    // The region is copied out here because the event is gone once it has been delivered.
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    // False passes the event on, so the widget paints as usual and recording does not change what
    // is measured.
    return false;
  }
  std::vector<QRegion> regions;
};

TEST_F(ViewTest, NewFrameRepaintsOnlyTheImageArea) {
  // The image is 200 x 150 in a 400 x 300 view; at zoom 4 it fills the view between the bars.
  for (const double zoom : {1.0, 4.0}) {
    ImageViewOptions options;
    options.zoom = zoom;
    Make(options);
    AddRect(20, 20, 400, 300);  // an outline beyond the image too
    view->show();
    QCoreApplication::processEvents();
    const QRect area =
        zoom == 1 ? QRect(0, 0, 200, 150) : QRect(QPoint(0, 0), Probe(*view).Viewport().size());
    ASSERT_EQ(Probe(*view).VerticalBarShown(), zoom > 1);
    PaintRecorder onViewport, onBar;
    view->viewport()->installEventFilter(&onViewport);
    view->verticalScrollBar()->installEventFilter(&onBar);
    Pixels next(200, 150, 90);
    ASSERT_EQ(view->ShowPixels(next.Span()), platform::S_OK);
    QCoreApplication::processEvents();
    ASSERT_EQ(onViewport.regions.size(), 1u) << zoom;
    EXPECT_EQ(onViewport.regions[0], QRegion(area)) << zoom;
    EXPECT_TRUE(onBar.regions.empty()) << zoom;

    // A frame of another size may move everything.
    onViewport.regions.clear();
    Pixels other(100, 100, 90);
    ASSERT_EQ(view->ShowPixels(other.Span()), platform::S_OK);
    QCoreApplication::processEvents();
    ASSERT_FALSE(onViewport.regions.empty()) << zoom;
    EXPECT_EQ(onViewport.regions.back(), QRegion(view->viewport()->rect())) << zoom;
  }
}

TEST_F(ViewTest, FramesCountAsShownOncePaintedNotWhenGiven) {
  using platform::FrameCount;
  view->show();
  QCoreApplication::processEvents();
  const auto given = platform::FrameCountOf(FrameCount::kGiven);
  const auto shown = platform::FrameCountOf(FrameCount::kShown);
  // Two frames before the paint: both given, one shown.
  Pixels a(200, 150, 40), b(200, 150, 80);
  ASSERT_EQ(view->ShowPixels(a.Span()), platform::S_OK);
  ASSERT_EQ(view->ShowPixels(b.Span()), platform::S_OK);
  QCoreApplication::processEvents();
  EXPECT_EQ(platform::FrameCountOf(FrameCount::kGiven), given + 2);
  EXPECT_EQ(platform::FrameCountOf(FrameCount::kShown), shown + 1);
  // A repaint of the same frame (the background beside it) shows nothing new.
  view->viewport()->repaint(QRect(300, 200, 10, 10));
  view->viewport()->repaint();
  EXPECT_EQ(platform::FrameCountOf(FrameCount::kShown), shown + 1);
  // An empty image is no frame.
  ASSERT_EQ(view->ShowPixels(components::PixelSpan{}), platform::S_OK);
  QCoreApplication::processEvents();
  EXPECT_EQ(platform::FrameCountOf(FrameCount::kGiven), given + 2);
  EXPECT_EQ(platform::FrameCountOf(FrameCount::kShown), shown + 1);
}

TEST_F(ViewTest, WheelScrollsAndNeverZooms) {
  ImageViewOptions options;
  options.zoom = 4;
  Make(options);
  view->show();
  const QPoint at(100, 100);
  QWheelEvent down(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &down);
  EXPECT_GT(Probe(*view).ScrollOffset().y(), 0);
  EXPECT_EQ(Probe(*view).ScrollOffset().x(), 0);
  QWheelEvent right(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &right);
  EXPECT_GT(Probe(*view).ScrollOffset().x(), 0);
  EXPECT_EQ(view->Zoom(), 4.0);
}

TEST_F(ViewTest, KeysAreLeftToTheDialogAndDoNotScroll) {
  ImageViewOptions options;
  options.zoom = 4;
  Make(options);
  view->show();
  view->setFocus();
  for (const int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown, Qt::Key_End}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &press);
    EXPECT_FALSE(press.isAccepted()) << key;
    EXPECT_EQ(Probe(*view).ScrollOffset(), QPoint(0, 0)) << key;
  }
}

TEST_F(ViewTest, ZoomKeepsTheImagePointAtTheCentre) {
  ImageViewOptions options;
  options.zoom = 4;
  Make(options);
  Pixels big(400, 300, 0);
  ASSERT_EQ(view->ShowPixels(big.Span()), platform::S_OK);
  view->SetZoom(2);  // the view shows the image from its top-left corner
  const QRect vp = Probe(*view).Viewport();
  const QPoint centre(vp.width() / 2, vp.height() / 2);
  const double imageX = (centre.x() + Probe(*view).ScrollOffset().x()) / 2.0;
  const double imageY = (centre.y() + Probe(*view).ScrollOffset().y()) / 2.0;
  view->SetZoom(4);
  const QPoint after = Probe(*view).ImageToWidget(imageX, imageY);
  EXPECT_NEAR(after.x(), centre.x(), 2);
  EXPECT_NEAR(after.y(), centre.y(), 2);
}

}  // namespace
}  // namespace viewtest
