#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "imaging/image_buffer.h"
#include "imaging/instant_clock.h"
#include "imaging/point_obj.h"
#include "imaging/rect_obj.h"
#include "imaging/stop_watch.h"

namespace imaging {
namespace {

using namespace std::chrono_literals;
using platform::MakeComponent;

TEST(StopWatch, MeasuresSinceTheLatestStart) {
  auto clock = std::make_shared<InstantClock>();
  auto watch = MakeComponent<StopWatch>(clock);
  EXPECT_EQ(watch->GetElapsed(), 0.0) << "before any Start";
  clock->Advance(5ms);
  watch->Start();
  clock->Advance(1500us);
  EXPECT_DOUBLE_EQ(watch->GetElapsed(), 1.5);
  clock->Advance(2ms);
  EXPECT_DOUBLE_EQ(watch->GetElapsed(), 3.5) << "reading does not restart it";
  watch->Start();
  clock->Advance(250us);
  EXPECT_DOUBLE_EQ(watch->GetElapsed(), 0.25);
}

TEST(GeometryValues, HoldExactlyWhatWasPut) {
  auto rect = MakeComponent<RectObj>();
  auto point = MakeComponent<PointObj>();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,
                           -0.0,
                           650.5,
                           -1e300,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::denorm_min()};
  for (const double v : values) {
    rect->PutXs(v);
    rect->PutYs(-v);
    rect->PutXe(v + 1);
    rect->PutYe(v * 2);
    point->PutX(v);
    point->PutY(-v);
    EXPECT_EQ(rect->GetXs(), v);
    EXPECT_EQ(std::signbit(rect->GetXs()), std::signbit(v));
    EXPECT_EQ(rect->GetYs(), -v);
    EXPECT_EQ(rect->GetXe(), v + 1);
    EXPECT_EQ(rect->GetYe(), v * 2);
    EXPECT_EQ(point->GetX(), v);
    EXPECT_EQ(point->GetY(), -v);
  }
  rect->PutXs(nan);
  EXPECT_TRUE(std::isnan(rect->GetXs()));
  EXPECT_EQ(rect->raw_GetXs(nullptr), platform::E_POINTER);
}

TEST(ImageBufferFormat, SizesAndLimits) {
  auto buf = MakeComponent<ImageBuffer>();
  EXPECT_EQ(buf->GetWidth(), 0);
  EXPECT_EQ(buf->GetHeight(), 0);
  buf->SetFormat(33, 7);
  EXPECT_EQ(buf->GetWidth(), 33);
  EXPECT_EQ(buf->GetHeight(), 7);
  struct Case {
    std::int32_t w, h;
    platform::Status status;
  };
  for (const Case c : {Case{-1, 5, platform::E_INVALIDARG}, Case{5, 0, platform::E_INVALIDARG},
                       Case{ImageBuffer::kMaxSide + 1, 1, platform::E_INVALIDARG},
                       Case{1, ImageBuffer::kMaxSide + 1, platform::E_INVALIDARG}}) {
    EXPECT_EQ(buf->raw_SetFormat(c.w, c.h), c.status) << c.w << " x " << c.h;
    EXPECT_EQ(buf->GetWidth(), 33) << "a refused format keeps the old one";
  }
  buf->SetFormat(0, 0);
  EXPECT_EQ(buf->GetPixels().data, nullptr);
}

// Whatever the buffer held before, a format that was just set up shows black,
// the same size again included: nothing of an earlier image, and no memory
// that was never written, reaches the view or a file.
// Only a capture (which marks the pixels changed) puts an image into a
// buffer; setting a format up again, the same size included, takes it out.
TEST(ImageBufferFormat, HoldsAnImageOnlyWhenMarkedSinceItsFormatWasSet) {
  auto buf = MakeComponent<ImageBuffer>();
  const auto holds = [&] {
    std::int32_t h = -1;
    EXPECT_EQ(buf->raw_HoldsImage(&h), platform::S_OK);
    return h;
  };
  EXPECT_EQ(holds(), 0);
  buf->raw_MarkChanged();
  EXPECT_EQ(holds(), 0) << "0 x 0 holds nothing";
  buf->SetFormat(8, 2);
  EXPECT_EQ(holds(), 0);
  buf->raw_MarkChanged();
  EXPECT_EQ(holds(), 1);
  buf->SetFormat(8, 2);
  EXPECT_EQ(holds(), 0);
  EXPECT_EQ(buf->raw_HoldsImage(nullptr), platform::E_POINTER);
}

TEST(ImageBufferFormat, ANewFormatStartsBlack) {
  auto buf = MakeComponent<ImageBuffer>();
  const auto allBlack = [&] {
    const components::PixelSpan px = buf->GetPixels();
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x)
        if (px.data[y * px.stride + x] != 0) return false;
    return true;
  };
  for (const auto& [w, h] : {std::pair{33, 7}, std::pair{33, 7}, std::pair{40, 3}}) {
    buf->SetFormat(w, h);
    EXPECT_TRUE(allBlack()) << w << " x " << h;
    const components::PixelSpan px = buf->GetPixels();
    std::memset(px.data, 0xAB, static_cast<std::size_t>(px.stride) * px.height);
  }
}

}  // namespace
}  // namespace imaging
