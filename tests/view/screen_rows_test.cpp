// The screen image's rows on every class of zoom: smaller (columns skipped),
// the image's own size (scrolled or not), larger (columns repeated), whole
// and fractional, with widths that leave a tail beside the eight-pixel steps.
// The AVX2 path must give what the scalar one gives; a machine without AVX2
// still checks the scalar path against the pixels the view must show.
#include "pixels/screen_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "view/image_view_geometry.h"

namespace viewtest {
namespace {

using imaging::RowPath;

struct ZoomCase {
  const char* name;
  double zoom;
  int imageWidth;
  int viewWidth;
  int scroll;
  bool inOrder;  // each screen column shows the next image column
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

// The image column of each screen column of the visible part, as the view makes it.
std::vector<int> ColumnsOf(const ZoomCase& c) {
  imaging::ViewGeometry g;
  g.SetImageSize(c.imageWidth, 1);
  g.SetZoom(c.zoom);
  g.SetViewportSize(QSize(c.viewWidth, 1));
  g.SetScroll(QPoint(c.scroll, 0));
  const QRect area = g.ImageArea();
  std::vector<int> columns;
  for (int x = 0; x < area.width(); ++x) columns.push_back(g.ImageColumnAt(area.x() + x));
  return columns;
}

class ScreenRows : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ScreenRows, EveryPathShowsThePixelUnderEachColumn) {
  const ZoomCase& c = GetParam();
  const std::vector<int> columns = ColumnsOf(c);
  ASSERT_FALSE(columns.empty());
  const int width = static_cast<int>(columns.size());
  const bool inOrder = imaging::ColumnsInOrder(columns.data(), width);
  EXPECT_EQ(inOrder, c.inOrder);

  // Every grey value, and neighbours that differ, in a row of exactly the image's width.
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(c.imageWidth));
  std::vector<std::uint32_t> words(grey.size());
  for (std::size_t i = 0; i < grey.size(); ++i) {
    grey[i] = static_cast<std::uint8_t>(i * 37 + 11);
    words[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010305u);
  }
  std::vector<std::uint32_t> wanted(columns.size());
  for (int x = 0; x < width; ++x) wanted[x] = 0xFF000000u | grey[columns[x]] * 0x010101u;

  for (const RowPath path : {RowPath::kScalar, RowPath::kAvx2, RowPath::kBest}) {
    if (!imaging::RowPathAvailable(path)) continue;
    std::vector<std::uint32_t> out(columns.size(), 0);
    imaging::GreyToScreenRow(grey.data(), columns.data(), width, inOrder, out.data(), path);
    EXPECT_EQ(out, wanted) << "path " << static_cast<int>(path);
    // The plan reads no byte beyond the row (the sanitizer build sees it).
    imaging::GreyRowPlan plan;
    plan.Prepare(columns.data(), width, c.imageWidth);
    std::vector<std::uint32_t> planned(columns.size(), 0);
    plan.Row(grey.data(), planned.data(), path);
    EXPECT_EQ(planned, wanted) << "plan, path " << static_cast<int>(path);
  }

  std::vector<std::uint32_t> out(columns.size(), 0);
  imaging::WordsToScreenRow(words.data(), columns.data(), width, inOrder, out.data());
  for (int x = 0; x < width; ++x) ASSERT_EQ(out[x], words[columns[x]]) << "column " << x;
}

const ZoomCase kZooms[] = {
    {"OwnSize", 1, 37, 37, 0, true},
    {"OwnSizeUnderEightPixels", 1, 7, 7, 0, true},
    {"OwnSizeScrolled", 1, 100, 41, 13, true},
    {"Half", 0.5, 101, 200, 0, false},
    {"Third", 1.0 / 3, 200, 200, 0, false},
    {"AFifthFourColumnsInSixteenBytes", 0.2, 1000, 200, 0, false},
    {"FittingAWideImage", 530.0 / 2048, 2048, 530, 0, false},
    {"Smallest", imaging::ViewGeometry::kMinZoom, 4096, 64, 0, false},
    {"Double", 2, 20, 100, 0, false},
    {"ThreeScrolled", 3, 50, 64, 7, false},
    {"Fractional", 1.7, 30, 80, 0, false},
    {"Largest", imaging::ViewGeometry::kMaxZoom, 3, 200, 0, false},
};

INSTANTIATE_TEST_SUITE_P(, ScreenRows, ::testing::ValuesIn(kZooms),
                         [](const ::testing::TestParamInfo<ZoomCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace viewtest
