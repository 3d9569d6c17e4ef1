// How the view shows each pixel type: 16-bit grey by its significant bits,
// colour in colour, at every zoom and in both scalings; the AScope's raw
// values on the type's own range.
#include <QApplication>
#include <QScrollBar>
#include <vector>

#include "components/video_contract.h"
#include "support/typed_pixels.h"
#include "support/view_probe.h"
#include "view/view_fixture.h"

namespace viewtest {
namespace {

using components::PixelType;
using imaging::ImageViewOptions;
using support::TypedPixels;

const QRgb kCyan = Rgb(ImageViewOptions{}.aScopeColor);

// What the screen shows for a sample of this type.
QRgb Expected(PixelType type, int bits, TypedPixels::Sample v) {
  switch (type) {
    case PixelType::kGray8:
      return qRgb(v[0], v[0], v[0]);
    case PixelType::kGray16: {
      const int g = std::min(v[0] >> (bits - 8), 255);
      return qRgb(g, g, g);
    }
    case PixelType::kRgb8:
      return qRgb(v[0], v[1], v[2]);
  }
  return 0;
}

struct FlatCase {
  PixelType type;
  int bits;
  TypedPixels::Sample sample;
  QRgb shown;
};

// A whole image of one sample, at zooms that widen, keep and gather
// columns, nearest neighbour and smooth.
TEST_F(ViewTest, EachTypeShowsItsValuesAtEveryZoom) {
  const FlatCase cases[] = {
      {PixelType::kGray8, 8, {77, 0, 0}, qRgb(77, 77, 77)},
      {PixelType::kGray16, 12, {4095, 0, 0}, qRgb(255, 255, 255)},  // the top of 12 bits is white
      {PixelType::kGray16, 12, {2048, 0, 0}, qRgb(128, 128, 128)},
      {PixelType::kGray16, 12, {15, 0, 0}, qRgb(0, 0, 0)},
      {PixelType::kGray16, 12, {5000, 0, 0}, qRgb(255, 255, 255)},  // stray bits above the range
      {PixelType::kGray16, 10, {1023, 0, 0}, qRgb(255, 255, 255)},
      {PixelType::kGray16, 10, {400, 0, 0}, qRgb(100, 100, 100)},
      {PixelType::kGray16, 14, {16383, 0, 0}, qRgb(255, 255, 255)},
      {PixelType::kGray16, 16, {0x8000, 0, 0}, qRgb(128, 128, 128)},
      {PixelType::kGray16, 16, {65535, 0, 0}, qRgb(255, 255, 255)},
      {PixelType::kRgb8, 8, {200, 100, 50}, qRgb(200, 100, 50)},
      {PixelType::kRgb8, 8, {0, 0, 255}, qRgb(0, 0, 255)},
  };
  for (const FlatCase& c : cases) {
    TypedPixels image(200, 150, c.type, c.bits);
    image.Fill(c.sample);
    for (const bool smooth : {false, true}) {
      ASSERT_EQ(view->SetDisplayOption(components::kDisplayOptionSampling,
                                       smooth ? components::kSamplingSmooth : components::kSamplingNearest),
                platform::S_OK);
      for (const double zoom : {1.0, 2.5, 0.37}) {
        view->SetZoom(zoom);
        ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
        EXPECT_EQ(Render().pixel(30, 30) & 0xFFFFFF, c.shown & 0xFFFFFF)
            << "type " << static_cast<int>(c.type) << " bits " << c.bits << " value " << c.sample[0]
            << " zoom " << zoom << (smooth ? " smooth" : "");
      }
    }
  }
}

// Every pixel of an image in which no two neighbours are alike lands on its
// own screen pixel, with padded rows and a width that leaves a part of a
// row beyond the whole blocks the view converts at once.
TEST_F(ViewTest, EveryPixelOfEachTypeLandsInItsPlace) {
  struct TypeCase {
    PixelType type;
    int bits;
  };
  for (const TypeCase t : {TypeCase{PixelType::kGray8, 8}, TypeCase{PixelType::kGray16, 12},
                           TypeCase{PixelType::kGray16, 16}, TypeCase{PixelType::kRgb8, 8}}) {
    TypedPixels image(67, 40, t.type, t.bits, 6);
    const int top = t.type == PixelType::kGray16 ? (1 << t.bits) - 1 : 255;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.Put(x, y, {(x * 97 + y * 31) % (top + 1), (x * 13 + y * 7) % 256, (x + y * 5) % 256});
    // At 12 times the image is wider than the view: scrolled to the right,
    // the screen's first column shows a column well inside the row.
    for (const double zoom : {1.0, 3.0, 12.0}) {
      view->SetZoom(zoom);
      if (zoom > 3) view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
      ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
      const QImage shown = Render();
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
          const QPoint at = Probe(*view).ImageToWidget(x, y) + QPoint(1, 1) * static_cast<int>(zoom / 2);
          if (!view->viewport()->geometry().contains(at)) continue;
          ASSERT_EQ(shown.pixel(at) & 0xFFFFFF, Expected(t.type, t.bits, image.Get(x, y)) & 0xFFFFFF)
              << "type " << static_cast<int>(t.type) << " bits " << t.bits << " at " << x << "," << y
              << " zoom " << zoom;
        }
      }
    }
  }
}

TEST_F(ViewTest, AFrameOfAnotherTypeAndTheSameSizeIsShownInItsOwn) {
  TypedPixels colour(200, 150, PixelType::kRgb8);
  colour.Fill({255, 0, 0});
  TypedPixels grey(200, 150, PixelType::kGray8);
  grey.Fill({90, 0, 0});
  TypedPixels deep(200, 150, PixelType::kGray16, 10);
  deep.Fill({1020, 0, 0});
  for (TypedPixels* image : {&colour, &grey, &deep, &colour}) {
    ASSERT_EQ(view->ShowPixels(image->Span()), platform::S_OK);
    EXPECT_EQ(Render().pixel(50, 50) & 0xFFFFFF,
              Expected(image->type, image->bits, image->Get(0, 0)) & 0xFFFFFF)
        << static_cast<int>(image->type);
  }
}

TEST_F(ViewTest, AFrameThatIsNotWhatItSaysIsRefusedAndTheLastOneStays) {
  TypedPixels white(200, 150, PixelType::kGray16, 12);
  white.Fill({4095, 0, 0});
  ASSERT_EQ(view->ShowPixels(white.Span()), platform::S_OK);
  std::vector<std::uint8_t> bytes(200 * 150 * 3, 0);
  struct Refused {
    PixelType type;
    int bits;
    int stride;
  };
  for (const Refused r : {Refused{PixelType::kGray16, 12, 200 * 2 - 1}, Refused{PixelType::kRgb8, 8, 200 * 2},
                          Refused{PixelType::kGray16, 8, 400}, Refused{PixelType::kGray16, 17, 400},
                          Refused{PixelType::kRgb8, 12, 600}, Refused{static_cast<PixelType>(7), 8, 600}}) {
    EXPECT_EQ(view->ShowPixels(components::PixelSpan{bytes.data(), 200, 150, r.stride, r.type, r.bits}),
              platform::E_INVALIDARG)
        << static_cast<int>(r.type) << " " << r.bits << " " << r.stride;
  }
  EXPECT_EQ(Render().pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
}

// ---- AScope ----

class TypedAScopeTest : public ViewTest {
 protected:
  void Show(TypedPixels& image) {
    ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
    view->SetAScope(true);
  }
  // Raw value v at the bottom (0) to top (range) of the 150 rows the image covers.
  static int YOf(int v, int range) { return 149 - (v * 149 + range / 2) / range; }
};

TEST_F(TypedAScopeTest, DeepGreyIsPlottedOnItsWholeRange) {
  // The centre row (75) of a 12-bit image is a ramp of raw values; beyond
  // 4095 (stray bits) the trace stays at the top.
  TypedPixels image(200, 150, PixelType::kGray16, 12);
  image.Fill({3000, 0, 0});
  for (int x = 0; x < 200; ++x) image.Put(x, 75, {x * 20, 0, 0});
  image.Put(199, 75, {9000, 0, 0});
  Show(image);
  const QImage shown = Render();
  for (int x : {0, 37, 100, 198})
    EXPECT_EQ(shown.pixel(x, YOf(x * 20, 4095)) & 0xFFFFFF, kCyan & 0xFFFFFF) << x;
  EXPECT_EQ(shown.pixel(199, 0) & 0xFFFFFF, kCyan & 0xFFFFFF);
}

TEST_F(TypedAScopeTest, ColourHasATraceForEachChannel) {
  TypedPixels image(200, 150, PixelType::kRgb8);
  image.Fill({30, 30, 30});
  for (int x = 0; x < 200; ++x) image.Put(x, 75, {x, 255 - x, 128});
  Show(image);
  const QImage shown = Render();
  const QRgb red = Rgb(imaging::ImageViewWidget::kAScopeChannelColors[0]);
  const QRgb green = Rgb(imaging::ImageViewWidget::kAScopeChannelColors[1]);
  const QRgb blue = Rgb(imaging::ImageViewWidget::kAScopeChannelColors[2]);
  for (int x : {10, 60, 190}) {
    EXPECT_EQ(shown.pixel(x, YOf(x, 255)) & 0xFFFFFF, red & 0xFFFFFF) << x;
    EXPECT_EQ(shown.pixel(x, YOf(255 - x, 255)) & 0xFFFFFF, green & 0xFFFFFF) << x;
    EXPECT_EQ(shown.pixel(x, YOf(128, 255)) & 0xFFFFFF, blue & 0xFFFFFF) << x;
  }
  EXPECT_TRUE(RunsInColumn(shown, 60, kCyan).empty()) << "no grey trace over colour";
}

}  // namespace
}  // namespace viewtest
