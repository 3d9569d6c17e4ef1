#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "values/image_buffer.h"
#include "values/instant_clock.h"
#include "values/point_obj.h"
#include "values/rect_obj.h"
#include "values/stop_watch.h"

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
    const std::size_t bytes = static_cast<std::size_t>(px.stride) * px.height;
    for (std::size_t i = 0; i < bytes; ++i)
      if (px.data[i] != 0) return false;
    return true;
  };
  using components::PixelType;
  struct Format {
    std::int32_t w, h;
    PixelType type;
    std::int32_t bits;
  };
  // The same size again, another size, and another type in as many bytes
  // (the memory is kept, its old image is not).
  for (const Format f : {Format{33, 7, PixelType::kGray8, 8}, Format{33, 7, PixelType::kGray8, 8},
                         Format{40, 3, PixelType::kGray8, 8}, Format{20, 3, PixelType::kGray16, 12},
                         Format{20, 3, PixelType::kGray16, 16}, Format{20, 2, PixelType::kRgb8, 8}}) {
    buf->SetFormatOf(f.w, f.h, f.type, f.bits);
    EXPECT_TRUE(allBlack()) << f.w << " x " << f.h << " of type " << static_cast<int>(f.type);
    const components::PixelSpan px = buf->GetPixels();
    std::memset(px.data, 0xAB, static_cast<std::size_t>(px.stride) * px.height);
  }
}

// Each type tells its own kind of pixel; rows are packed, the stride counts
// bytes, and the size limit counts bytes too.
TEST(ImageBufferFormat, PixelTypesTheirRowsAndTheirLimit) {
  using components::PixelType;
  auto buf = MakeComponent<ImageBuffer>();
  struct Case {
    PixelType type;
    std::int32_t bits;
    std::int32_t stride;  // of a row of 5 pixels
  };
  for (const Case c :
       {Case{PixelType::kGray8, 8, 5}, Case{PixelType::kGray16, 10, 10}, Case{PixelType::kGray16, 12, 10},
        Case{PixelType::kGray16, 14, 10}, Case{PixelType::kGray16, 16, 10}, Case{PixelType::kRgb8, 8, 15}}) {
    ASSERT_EQ(buf->raw_SetFormatOf(5, 2, c.type, c.bits), platform::S_OK) << c.bits;
    const components::PixelSpan px = buf->GetPixels();
    EXPECT_EQ(px.type, c.type);
    EXPECT_EQ(px.bits, c.bits);
    EXPECT_EQ(px.stride, c.stride);
    EXPECT_EQ(buf->GetWidth(), 5);
  }
  buf->SetFormat(5, 2);
  EXPECT_EQ(buf->GetPixels().type, PixelType::kGray8) << "SetFormat is 8-bit grey";
  EXPECT_EQ(buf->GetPixels().bits, 8);

  // Bits a type cannot have, a type that does not exist, and sizes whose
  // bytes (not pixels) pass the limit.
  struct Refused {
    std::int32_t w, h;
    PixelType type;
    std::int32_t bits;
    platform::Status status;
  };
  const std::int32_t side = ImageBuffer::kMaxSide;
  const auto rows = static_cast<std::int32_t>(ImageBuffer::kMaxBytes / side);  // rows of 8-bit grey that fit
  for (const Refused r : {Refused{5, 2, PixelType::kGray8, 12, platform::E_INVALIDARG},
                          Refused{5, 2, PixelType::kRgb8, 16, platform::E_INVALIDARG},
                          Refused{5, 2, PixelType::kGray16, 8, platform::E_INVALIDARG},
                          Refused{5, 2, PixelType::kGray16, 17, platform::E_INVALIDARG},
                          Refused{5, 2, static_cast<PixelType>(3), 8, platform::E_INVALIDARG},
                          Refused{side, rows / 2 + 1, PixelType::kGray16, 16, platform::E_OUTOFMEMORY},
                          Refused{side, rows / 3 + 1, PixelType::kRgb8, 8, platform::E_OUTOFMEMORY}}) {
    EXPECT_EQ(buf->raw_SetFormatOf(r.w, r.h, r.type, r.bits), r.status) << r.w << " x " << r.h;
    const components::PixelSpan px = buf->GetPixels();
    EXPECT_EQ(px.width, 5) << "a refused format keeps the old one";
    EXPECT_EQ(px.type, PixelType::kGray8);
  }
}

// A capture fills the image in place while nobody holds it; while a viewer
// holds it, the capture fills the other store, which becomes the image only
// when marked. The two stores take turns: no third is made, and a capture
// never marked (a failed grab) leaves the image as it was.
TEST(ImageBufferStores, ACaptureFillsTheStoreNobodyHoldsAndTwoStoresTakeTurns) {
  auto buf = MakeComponent<ImageBuffer>();
  buf->SetFormat(4, 2);
  const auto fill = [&] {
    components::PixelSpan px;
    EXPECT_EQ(buf->raw_GetPixelsToFill(&px), platform::S_OK);
    return px.data;
  };
  std::uint8_t* const first = buf->GetPixels().data;
  EXPECT_EQ(fill(), first) << "nobody holds the image";
  buf->raw_MarkChanged();
  EXPECT_EQ(buf->GetPixels().data, first);

  std::shared_ptr<const void> shown = buf->HoldPixels();
  first[0] = 7;
  std::uint8_t* const second = fill();
  ASSERT_NE(second, first);
  second[0] = 9;
  EXPECT_EQ(buf->GetPixels().data, first) << "not marked yet";
  buf->raw_MarkChanged();
  EXPECT_EQ(buf->GetPixels().data, second);
  EXPECT_EQ(first[0], 7) << "what the viewer holds stays";

  shown = buf->HoldPixels();  // the viewer moves on to the new image
  EXPECT_EQ(fill(), first);
  EXPECT_EQ(fill(), first) << "a capture never marked";
  EXPECT_EQ(buf->GetPixels().data, second);
  EXPECT_EQ(buf->GetPixels().data[0], 9);

  // A new format of the same size starts black without blanking what is held.
  buf->SetFormat(4, 2);
  EXPECT_EQ(second[0], 9);
  EXPECT_EQ(buf->GetPixels().data[0], 0);
  shown.reset();
}

// A recording's writer holds stores behind the viewer. A capture never
// fills a held store: it takes a third while both are held, fills the
// stores that come back rather than making new ones, and lets go of those
// not needed once the spare is free again.
TEST(ImageBufferStores, StoresAWriterHoldsAreLeftAloneAndFilledAgainWhenTheyComeBack) {
  auto buf = MakeComponent<ImageBuffer>();
  buf->SetFormat(4, 2);
  const auto fill = [&](std::uint8_t value) {
    components::PixelSpan px;
    EXPECT_EQ(buf->raw_GetPixelsToFill(&px), platform::S_OK);
    px.data[0] = value;
    buf->raw_MarkChanged();
    return px.data;
  };
  std::uint8_t* const a = fill(1);
  std::shared_ptr<const void> shown = buf->HoldPixels();
  std::shared_ptr<const void> writingA = buf->HoldPixels();
  std::uint8_t* const b = fill(2);
  shown = buf->HoldPixels();
  std::shared_ptr<const void> writingB = buf->HoldPixels();
  std::weak_ptr<const void> storeB = writingB;

  std::uint8_t* const c = fill(3);  // both others held
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[0], 2);
  shown = buf->HoldPixels();

  writingA.reset();  // the writer is done with the first
  EXPECT_EQ(fill(4), a) << "the store that came back, not a new one";
  EXPECT_EQ(b[0], 2) << "still held";
  shown = buf->HoldPixels();

  writingB.reset();
  EXPECT_EQ(fill(5), c) << "the spare, free again";
  EXPECT_TRUE(storeB.expired()) << "a store not needed any more is let go";
  shown.reset();
}

}  // namespace
}  // namespace imaging
