// What the information line and the histogram tell: the free-run rate and the
// ticks that could not capture on a scripted clock, the histogram's counts,
// the pixel under the cursor at several zooms, and the zoom at the cursor.
#include "view/image_view_info.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <tuple>

#include "components/view_info.h"
#include "support/test_names.h"
#include "support/view_probe.h"
#include "values/instant_clock.h"
#include "view/view_fixture.h"

namespace viewtest {
namespace {

using components::PixelSpan;
using components::PixelType;
using imaging::FrameRateMeter;
using imaging::Histogram;
using std::chrono::milliseconds;

// ---- Frame rate ----------------------------------------------------------------

struct RateCase {
  const char* name;
  std::vector<int> frames;  // milliseconds after the start of free run (ticks 50 ms apart)
  int now;
  double rate;
  std::int64_t missed;
  friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
};

class FrameRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameRate, CountsTheLastSecondAndTheLostTicks) {
  const RateCase& c = GetParam();
  imaging::InstantClock clock;
  FrameRateMeter meter;
  meter.Start(clock.Now(), milliseconds(50));
  for (int t : c.frames) {
    clock.SleepUntil(milliseconds(t));
    meter.Frame(clock.Now());
  }
  clock.SleepUntil(milliseconds(c.now));
  EXPECT_NEAR(meter.Rate(clock.Now()), c.rate, 0.01);
  EXPECT_EQ(meter.Missed(), c.missed);
}

std::vector<int> Every(int step, int from, int to) {
  std::vector<int> times;
  for (int t = from; t <= to; t += step) times.push_back(t);
  return times;
}

// A second at 10 images a second, then one at 20.
std::vector<int> TenThenTwenty() {
  std::vector<int> times = Every(100, 100, 1000);
  for (int x : Every(50, 1050, 2000)) times.push_back(x);
  return times;
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, FrameRate,
    ::testing::Values(RateCase{"OnTime", Every(50, 50, 1000), 1000, 20.0, 0},
                      // A few milliseconds early or late is still each tick's own frame.
                      RateCase{"Jittering", {52, 98, 153, 197, 251, 304}, 304, 5 / 0.252, 0},
                      // Captures of 60 ms: the timer falls behind and drops a tick now and then.
                      RateCase{"SlowCaptures", Every(60, 60, 600), 600, 9 / 0.54, 2},
                      // The window held up for a quarter second: the four ticks due meanwhile are lost.
                      RateCase{"HeldUp", {50, 100, 150, 400, 450}, 450, 4 / 0.4, 4},
                      // Only the last second counts for the rate: the first second at 10
                      // images a second (ten ticks lost), then 20.
                      RateCase{"LastSecondOnly", TenThenTwenty(), 2000, 20.0, 10},
                      RateCase{"OneFrameInTheSecond", {50}, 1000, 1.0, 0},
                      RateCase{"FramesLongAgo", Every(50, 50, 500), 2500, 0.0, 0},
                      RateCase{"NoFrameYet", {}, 30, 0.0, 0}),
    testsupport::PrintedName());

TEST(FrameRate, StoppedReadsNothingAndAStartCountsAfresh) {
  imaging::InstantClock clock;
  FrameRateMeter meter;
  meter.Frame(clock.Now());  // before any start: not counted
  meter.Start(clock.Now(), milliseconds(50));
  clock.SleepUntil(milliseconds(400));
  meter.Frame(clock.Now());
  EXPECT_EQ(meter.Missed(), 7);
  meter.Stop();
  EXPECT_FALSE(meter.Running());
  EXPECT_EQ(meter.Rate(clock.Now()), 0.0);
  meter.Start(clock.Now(), milliseconds(50));
  clock.Advance(milliseconds(50));
  meter.Frame(clock.Now());
  EXPECT_EQ(meter.Missed(), 0);
}

// ---- Histogram -----------------------------------------------------------------

// Rows of samples with `pad` bytes of 0 after each (which no count may see).
template <class Sample>
struct Image {
  Image(int w, int h, int samplesPerPixel, PixelType t, int b, int pad = 0)
      : width(w), height(h), type(t), bits(b), stride(w * samplesPerPixel * int(sizeof(Sample)) + pad) {
    bytes.assign(static_cast<std::size_t>(stride) * h, 0);
  }
  void Put(int x, int y, int sample, Sample v) {
    const int perPixel = type == PixelType::kRgb8 ? 3 : 1;
    std::memcpy(
        bytes.data() + static_cast<std::size_t>(y) * stride + (x * perPixel + sample) * sizeof(Sample), &v,
        sizeof v);
  }
  PixelSpan Span() { return PixelSpan{bytes.data(), width, height, stride, type, bits}; }
  int width, height;
  PixelType type;
  int bits;
  int stride;
  std::vector<std::uint8_t> bytes;
};

struct GreyCase {
  const char* name;
  PixelType type;
  int bits;
  int width;
  std::vector<int> values;  // row by row
  std::int32_t maximum;
  std::int64_t zeros, clipped;
  std::map<int, std::uint32_t> bins;  // the bins that are not empty
  friend void PrintTo(const GreyCase& c, std::ostream* os) { *os << c.name; }
};

class GreyHistogram : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreyHistogram, CountsEveryPixelOfASmallImage) {
  const GreyCase& c = GetParam();
  const int height = static_cast<int>(c.values.size()) / c.width;
  Image<std::uint8_t> grey(c.width, height, 1, PixelType::kGray8, 8, 3);
  Image<std::uint16_t> deep(c.width, height, 1, PixelType::kGray16, c.bits, 2);
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    const int x = static_cast<int>(i) % c.width, y = static_cast<int>(i) / c.width;
    grey.Put(x, y, 0, static_cast<std::uint8_t>(c.values[i]));
    deep.Put(x, y, 0, static_cast<std::uint16_t>(c.values[i]));
  }
  Histogram h;
  imaging::CountHistogram(c.type == PixelType::kGray16 ? deep.Span() : grey.Span(), h);
  EXPECT_EQ(h.channels, 1);
  EXPECT_EQ(h.maximum, c.maximum);
  EXPECT_EQ(h.pixels, static_cast<std::int64_t>(c.values.size()));
  EXPECT_EQ(h.sampled, h.pixels) << "a small image is counted whole";
  EXPECT_EQ(h.zeros[0], c.zeros);
  EXPECT_EQ(h.clipped[0], c.clipped);
  std::map<int, std::uint32_t> bins;
  for (int b = 0; b < Histogram::kBins; ++b)
    if (h.bins[0][b] != 0) bins[b] = h.bins[0][b];
  EXPECT_EQ(bins, c.bins);
}

INSTANTIATE_TEST_SUITE_P(Types, GreyHistogram,
                         ::testing::Values(GreyCase{"EightBits",
                                                    PixelType::kGray8,
                                                    8,
                                                    4,
                                                    {0, 0, 255, 128, 1, 255, 255, 0},
                                                    255,
                                                    3,
                                                    3,
                                                    {{0, 3}, {1, 1}, {128, 1}, {255, 3}}},
                                           // 12 significant bits: 4095 is the maximum, 4096 no valid sample
                                           // and counted there too; 256 bins of 16 values each.
                                           GreyCase{"TwelveBits",
                                                    PixelType::kGray16,
                                                    12,
                                                    3,
                                                    {0, 4095, 4096, 2048, 1, 16},
                                                    4095,
                                                    1,
                                                    2,
                                                    {{0, 2}, {1, 1}, {128, 1}, {255, 2}}},
                                           GreyCase{"SixteenBits",
                                                    PixelType::kGray16,
                                                    16,
                                                    2,
                                                    {65535, 0, 256, 255},
                                                    65535,
                                                    1,
                                                    1,
                                                    {{0, 2}, {1, 1}, {255, 1}}}),
                         testsupport::PrintedName());

TEST(HistogramCounts, ColourChannelByChannel) {
  Image<std::uint8_t> image(2, 2, 3, PixelType::kRgb8, 8, 1);
  const std::uint8_t pixels[4][3] = {{0, 255, 10}, {255, 255, 0}, {10, 20, 30}, {255, 0, 0}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) image.Put(i % 2, i / 2, c, pixels[i][c]);
  Histogram h;
  imaging::CountHistogram(image.Span(), h);
  EXPECT_EQ(h.channels, 3);
  EXPECT_EQ((std::array<std::int64_t, 3>{h.zeros[0], h.zeros[1], h.zeros[2]}),
            (std::array<std::int64_t, 3>{1, 1, 2}));
  EXPECT_EQ((std::array<std::int64_t, 3>{h.clipped[0], h.clipped[1], h.clipped[2]}),
            (std::array<std::int64_t, 3>{2, 2, 0}));
  EXPECT_EQ(h.bins[2][30], 1u);
  EXPECT_EQ(h.bins[0][255], 2u);
}

TEST(HistogramCounts, ALargeImageIsSampledForTheCurveButCountedWholeAtBothEnds) {
  // A width that is no multiple of 32, so both the wide and the plain loop count.
  Image<std::uint8_t> image(1001, 700, 1, PixelType::kGray8, 8, 5);
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1001; ++x) image.Put(x, y, 0, 7);
  for (int y = 0; y < 700; ++y) image.Put(1000, y, 0, 0);  // the last column black
  for (int x = 0; x < 1001; ++x) image.Put(x, 3, 0, 255);  // row 3 white
  Histogram h;
  imaging::CountHistogram(image.Span(), h);
  EXPECT_EQ(h.zeros[0], 699);
  EXPECT_EQ(h.clipped[0], 1001);
  EXPECT_LE(h.sampled, Histogram::kMaxSamples);
  EXPECT_GT(h.sampled, Histogram::kMaxSamples / 2);
  EXPECT_EQ(std::accumulate(h.bins[0].begin(), h.bins[0].end(), std::int64_t{0}), h.sampled);
}

TEST(HistogramCounts, NoImageNoChannels) {
  Histogram h;
  imaging::CountHistogram(PixelSpan{}, h);
  EXPECT_EQ(h.channels, 0);
}

// ---- The pixel under the cursor ----------------------------------------------------

struct CursorCase {
  const char* name;
  double zoom;                  // 0: the zoom that fits the 200 x 150 image into a 333 x 250 view
  QPoint at;                    // viewport position of the cursor
  std::optional<QPoint> pixel;  // the image pixel it is over; nothing off the image
  friend void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }
};

struct TypeCase {
  PixelType type;
  int bits;
  const char* words;  // how the line names the type
  friend void PrintTo(const TypeCase& c, std::ostream* os) { *os << "Type" << int(c.type); }
};

class CursorReadout : public ViewTest,
                      public ::testing::WithParamInterface<std::tuple<CursorCase, TypeCase>> {
 protected:
  // Pixel (x, y) holds (x + 2y) mod 256 as grey, 8 (x + 2y) as 12-bit grey,
  // and x, y, (x + y) mod 256 as colour.
  static std::string ValueAt(PixelType type, int x, int y) {
    switch (type) {
      case PixelType::kGray16:
        return std::to_string(8 * (x + 2 * y));
      case PixelType::kRgb8:
        return "R " + std::to_string(x) + " G " + std::to_string(y) + " B " + std::to_string((x + y) % 256);
      case PixelType::kGray8:
        break;
    }
    return std::to_string((x + 2 * y) % 256);
  }
  static std::vector<std::uint8_t> Fill(PixelType type, int w, int h, int stride) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * stride;
        if (type == PixelType::kGray16) {
          const std::uint16_t v = static_cast<std::uint16_t>(8 * (x + 2 * y));
          std::memcpy(row + 2 * x, &v, 2);
        } else if (type == PixelType::kRgb8) {
          row[3 * x] = static_cast<std::uint8_t>(x);
          row[3 * x + 1] = static_cast<std::uint8_t>(y);
          row[3 * x + 2] = static_cast<std::uint8_t>((x + y) % 256);
        } else {
          row[x] = static_cast<std::uint8_t>((x + 2 * y) % 256);
        }
      }
    return bytes;
  }
};

TEST_P(CursorReadout, NamesThePixelShownUnderTheCursorAndItsValue) {
  const auto& [c, t] = GetParam();
  if (c.zoom == 0) Make(imaging::ImageViewOptions{}, 333, 250);
  const int stride = 200 * components::BytesPerPixel(t.type) + 4;
  std::vector<std::uint8_t> bytes = Fill(t.type, 200, 150, stride);
  ASSERT_EQ(view->ShowPixels(PixelSpan{bytes.data(), 200, 150, stride, t.type, t.bits}), platform::S_OK);
  view->SetZoom(c.zoom > 0 ? c.zoom : std::min(333.0 / 200, 250.0 / 150));
  view->SetInfoLine(true);
  view->show();
  view->horizontalScrollBar()->setValue(0);
  view->verticalScrollBar()->setValue(0);
  // From somewhere else first: a cursor already there moves no more.
  QTest::mouseMove(view->viewport(), c.at + QPoint(1, 1));
  QTest::mouseMove(view->viewport(), c.at);
  const std::string line = view->InfoLineText().toStdString();
  if (c.pixel) {
    const std::string readout = "(" + std::to_string(c.pixel->x()) + ", " + std::to_string(c.pixel->y()) +
                                ") 値 " + ValueAt(t.type, c.pixel->x(), c.pixel->y());
    EXPECT_THAT(line, ::testing::HasSubstr(readout));
  } else {
    EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("値")));
  }
  EXPECT_THAT(line, ::testing::HasSubstr(std::string("200×150 ") + t.words));
}

INSTANTIATE_TEST_SUITE_P(
    ZoomsAndTypes, CursorReadout,
    ::testing::Combine(::testing::Values(CursorCase{"OwnSize", 1.0, {10, 20}, QPoint(10, 20)},
                                         CursorCase{"OwnSizeOffTheImage", 1.0, {300, 20}, std::nullopt},
                                         // (35.5 / 3.5, 70.5 / 3.5) falls in pixel (10, 20).
                                         CursorCase{"ThreeAndAHalf", 3.5, {35, 70}, QPoint(10, 20)},
                                         CursorCase{"ThreeAndAHalfEdge", 3.5, {34, 69}, QPoint(9, 19)},
                                         CursorCase{"Fitted", 0, {332, 249}, QPoint(199, 149)},
                                         CursorCase{"FittedMiddle", 0, {166, 125}, QPoint(100, 75)}),
                       ::testing::Values(TypeCase{PixelType::kGray8, 8, "モノクロ 8ビット"},
                                         TypeCase{PixelType::kGray16, 12,
                                                  "モノクロ 16ビット (有効 12ビット)"},
                                         TypeCase{PixelType::kRgb8, 8, "RGB 8ビット"})),
    testsupport::PrintedName());

TEST_F(ViewTest, InformationLineNamesTheZoomTheFreeRunAndTheExtraTexts) {
  view->SetInfoLine(true);
  view->SetZoom(3.5);
  view->SetSettingsFile(QStringLiteral("/somewhere/ZC9_Standard.ini"));
  view->SetInfoText(components::kInfoTextRecording, QStringLiteral("録画 12 枚"));
  std::string line = view->InfoLineText().toStdString();
  EXPECT_THAT(line, ::testing::HasSubstr("倍率 350%"));
  EXPECT_THAT(line, ::testing::HasSubstr("フリーラン停止中"));
  EXPECT_THAT(line, ::testing::HasSubstr("設定 ZC9_Standard.ini"));
  EXPECT_THAT(line, ::testing::EndsWith("録画 12 枚"));
  view->SetFreeRun(50);
  view->SetInfoText(components::kInfoTextRecording, QString());
  line = view->InfoLineText().toStdString();
  EXPECT_THAT(line, ::testing::StartsWith("表示 0.0 fps  更新の遅れ 0 回"));
  EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("録画")));
  // Drawn over the bottom edge of the image as far as it is seen, across the view.
  const QRect band = view->InfoBand();
  EXPECT_EQ(band.bottom(), Probe(*view).Viewport().height() - 1);
  EXPECT_EQ(band.width(), Probe(*view).Viewport().width());
  view->SetZoom(0.5);  // the image's own bottom edge inside the view
  EXPECT_EQ(view->InfoBand().bottom(), 74);
}

TEST_F(ViewTest, HistogramFollowsEachShownFrame) {
  view->SetHistogram(true);
  EXPECT_EQ(Probe(*view).ShownHistogram().zeros[0], 200 * 150);  // the black image already shown
  Pixels white(200, 150, 255);
  ASSERT_EQ(view->ShowPixels(white.Span()), platform::S_OK);
  EXPECT_EQ(Probe(*view).ShownHistogram().clipped[0], 200 * 150);
  EXPECT_EQ(Probe(*view).ShownHistogram().zeros[0], 0);
  // A click on it switches between linear and log.
  view->show();
  const QPoint inside = view->HistogramBox().center();
  EXPECT_FALSE(Probe(*view).HistogramLog());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_TRUE(Probe(*view).HistogramLog());
}

// In free run the histogram is counted again at most four times a second;
// the frame shown when free run ends is counted then, and a single frame at once.
TEST_F(ViewTest, InFreeRunTheHistogramIsCountedFourTimesASecondAndForTheLastFrame) {
  auto clock = std::make_shared<imaging::InstantClock>();
  view = std::make_unique<imaging::ImageViewWidget>(imaging::ImageViewOptions{}, nullptr, clock);
  view->resize(400, 300);
  Pixels black(200, 150, 0), white(200, 150, 255);
  ASSERT_EQ(view->ShowPixels(black.Span()), platform::S_OK);
  view->SetHistogram(true);
  view->SetFreeRun(50);
  const auto whiteShown = [&] { return Probe(*view).ShownHistogram().clipped[0] == 200 * 150; };
  clock->Advance(std::chrono::milliseconds(100));
  ASSERT_EQ(view->ShowPixels(white.Span()), platform::S_OK);
  EXPECT_FALSE(whiteShown()) << "100 ms after the last count";
  clock->Advance(std::chrono::milliseconds(150));
  ASSERT_EQ(view->ShowPixels(white.Span()), platform::S_OK);
  EXPECT_TRUE(whiteShown()) << "250 ms after it";
  clock->Advance(std::chrono::milliseconds(50));
  ASSERT_EQ(view->ShowPixels(black.Span()), platform::S_OK);
  EXPECT_TRUE(whiteShown());
  view->SetFreeRun(0);
  EXPECT_EQ(Probe(*view).ShownHistogram().zeros[0], 200 * 150) << "free run ended on the black frame";
  ASSERT_EQ(view->ShowPixels(white.Span()), platform::S_OK);
  EXPECT_TRUE(whiteShown()) << "a single frame";
}

// ---- Zoom at the cursor ------------------------------------------------------------

struct ZoomAtCase {
  double from, to;
  QPoint at;
  bool kept;  // whether the scroll range lets the point stay
  friend void PrintTo(const ZoomAtCase& c, std::ostream* os) {
    *os << "From" << c.from << "To" << c.to << "At" << c.at.x() << "_" << c.at.y();
  }
};

class ZoomAtCursor : public ViewTest, public ::testing::WithParamInterface<ZoomAtCase> {};

TEST_P(ZoomAtCursor, KeepsTheImagePointUnderTheCursor) {
  const ZoomAtCase& c = GetParam();
  Pixels image(1000, 800, 0);
  ASSERT_EQ(view->ShowPixels(image.Span()), platform::S_OK);
  view->SetZoom(c.from);
  view->show();
  const auto pointAt = [&](QPoint at) {
    const QPoint s = Probe(*view).ScrollOffset();
    return QPointF((at.x() + 0.5 + s.x()) / view->Zoom(), (at.y() + 0.5 + s.y()) / view->Zoom());
  };
  const QPointF before = pointAt(c.at);
  view->ZoomAt(c.to, c.at);
  EXPECT_DOUBLE_EQ(view->Zoom(), c.to);
  const QPointF after = pointAt(c.at);
  if (c.kept) {
    // Within the half screen pixel that whole scroll positions allow.
    EXPECT_NEAR(after.x(), before.x(), 0.5 / c.to);
    EXPECT_NEAR(after.y(), before.y(), 0.5 / c.to);
  } else {
    EXPECT_EQ(Probe(*view).ScrollOffset(), QPoint(0, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomAtCursor,
                         ::testing::Values(ZoomAtCase{1.0, 1.5, {100, 100}, true},
                                           ZoomAtCase{1.5, 1.0, {100, 100}, true},
                                           ZoomAtCase{3.5, 4.0, {0, 0}, true},
                                           ZoomAtCase{2.0, 2.5, {370, 270}, true},
                                           ZoomAtCase{10.0, 10.5, {250, 40}, true},
                                           // Zoomed out far enough, the whole image fits: nothing to scroll.
                                           ZoomAtCase{1.0, 0.25, {200, 150}, false}),
                         testsupport::PrintedName());

TEST_F(ViewTest, CtrlWheelAsksTheDialogForAZoomStepAndChangesNothingItself) {
  view->show();
  const auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent wheel(QPointF(30, 40), view->viewport()->mapToGlobal(QPointF(30, 40)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
  };
  turn(120, Qt::ControlModifier);
  turn(-60, Qt::ControlModifier);  // half a notch of a fine wheel: nothing yet
  turn(-60, Qt::ControlModifier);
  turn(120, Qt::NoModifier);  // a plain turn scrolls as before
  ASSERT_EQ(sink.Count(components::kEventZoomWheel), 2);
  EXPECT_EQ(sink.events[0].args, (std::array<std::int32_t, 5>{1, 30, 40, 0, 0}));
  EXPECT_EQ(sink.events[1].args, (std::array<std::int32_t, 5>{-1, 30, 40, 0, 0}));
  EXPECT_EQ(view->Zoom(), 1.0);
}

}  // namespace
}  // namespace viewtest
