// The camera's pixel formats into the buffer's pixel types: the published
// byte layouts, pixel by pixel, and the demosaicing of small mosaics.
#include "pixels/pixel_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format_check.h"
#include "genicam/format_choice.h"

namespace {

using components::PixelType;
using genicam::ConvertFrame;
using genicam::FindPixelFormat;
using genicam::FrameBytes;
using genicam::ImageType;
using genicam::ImageTypeOf;
using genicam::PixelFormatInfo;
using imaging::RowPath;

// Both ways a frame can be converted, where this processor can run them.
std::vector<RowPath> Paths() {
  std::vector<RowPath> paths;
  for (const RowPath path : {RowPath::kScalar, RowPath::kAvx2, RowPath::kAvx512, RowPath::kBest})
    if (imaging::RowPathAvailable(path)) paths.push_back(path);
  return paths;
}

std::string Named(RowPath path) {
  return path == RowPath::kScalar   ? "scalar"
         : path == RowPath::kAvx2   ? "AVX2"
         : path == RowPath::kAvx512 ? "AVX-512"
                                    : "best";
}

// The converted image as numbers: 8-bit samples as bytes, 16-bit ones as
// native words; RGB as three numbers a pixel. The rows are written with two
// bytes of padding after each, which must stay as they were.
struct Converted {
  ImageType type;
  std::vector<std::uint32_t> samples;
  bool padding_kept = true;
};

Converted Convert(const PixelFormatInfo& f, bool demosaic, const std::vector<std::uint8_t>& bytes,
                  std::int32_t width, std::int32_t height, RowPath path) {
  constexpr std::uint8_t kPad = 0xA5;
  Converted c;
  c.type = ImageTypeOf(f, demosaic);
  const std::size_t row = static_cast<std::size_t>(width) * components::BytesPerPixel(c.type.type);
  const std::size_t stride = row + 2;
  std::vector<std::uint8_t> out(stride * height, kPad);
  ConvertFrame(f, demosaic, bytes.data(), width, height, out.data(), stride, path);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* r = out.data() + y * stride;
    if (c.type.type == PixelType::kGray16) {
      for (std::size_t i = 0; i < row; i += 2) {
        std::uint16_t v;
        std::memcpy(&v, r + i, 2);
        c.samples.push_back(v);
      }
    } else {
      c.samples.insert(c.samples.end(), r, r + row);
    }
    c.padding_kept = c.padding_kept && r[row] == kPad && r[row + 1] == kPad;
  }
  return c;
}

struct LayoutCase {
  const char* why;
  const char* format;
  bool demosaic;
  std::int32_t width, height;
  std::vector<std::uint8_t> bytes;  // the whole frame
  ImageType type;
  std::vector<std::uint32_t> samples;  // row after row
};

// Pixels are numbered p0, p1, ... in the frame's order (row after row);
// pN[a:b] are the bits a down to b of pixel N, bit 0 its least significant.
const LayoutCase kLayouts[] = {
    {"Mono8: a byte a pixel",
     "Mono8",
     true,
     3,
     2,
     {0, 1, 2, 253, 254, 255},
     {PixelType::kGray8, 8},
     {0, 1, 2, 253, 254, 255}},
    // The unpacked deep formats: two bytes a pixel, the low byte first; bits
    // above the depth are not part of the value.
    {"Mono16: low byte first (0x1234 is 34 12)",
     "Mono16",
     true,
     2,
     1,
     {0x34, 0x12, 0xFF, 0xFF},
     {PixelType::kGray16, 16},
     {0x1234, 0xFFFF}},
    {"Mono10: 0x201 is 01 02",
     "Mono10",
     true,
     2,
     1,
     {0x01, 0x02, 0xFF, 0x03},
     {PixelType::kGray16, 10},
     {0x201, 0x3FF}},
    {"Mono12: 0xABC is BC 0A; stray high bits dropped",
     "Mono12",
     true,
     2,
     1,
     {0xBC, 0x0A, 0xFF, 0xFF},
     {PixelType::kGray16, 12},
     {0xABC, 0xFFF}},
    {"Mono14: 0x3FFF is FF 3F",
     "Mono14",
     true,
     2,
     1,
     {0xFF, 0x3F, 0x00, 0x20},
     {PixelType::kGray16, 14},
     {0x3FFF, 0x2000}},
    // Mono12p: one bit stream, least significant bit first, 12 bits a pixel.
    //   byte 0 = p0[7:0]   byte 1 = p1[3:0] p0[11:8]   byte 2 = p1[11:4]
    // p0 = 0xABC, p1 = 0x123.
    {"Mono12p: two pixels in three bytes",
     "Mono12p",
     true,
     2,
     1,
     {0xBC, 0x3A, 0x12},
     {PixelType::kGray16, 12},
     {0xABC, 0x123}},
    // Three pixels a row: row 1 (p3..p5) starts in the middle of byte 4.
    // p0..p5 = 0x001 0x800 0xFFF 0x5A5 0x0F0 0x00F.
    {"Mono12p: the stream runs on into the next row",
     "Mono12p",
     true,
     3,
     2,
     {0x01, 0x00, 0x80, 0xFF, 0x5F, 0x5A, 0xF0, 0xF0, 0x00},
     {PixelType::kGray16, 12},
     {0x001, 0x800, 0xFFF, 0x5A5, 0x0F0, 0x00F}},
    // Mono10p: the same stream at 10 bits, four pixels in five bytes.
    //   byte 0 = p0[7:0]            byte 1 = p1[5:0] p0[9:8]
    //   byte 2 = p2[3:0] p1[9:6]    byte 3 = p3[1:0] p2[9:4]    byte 4 = p3[9:2]
    // p0 = 0x155, p1 = 0x2AA, p2 = 0x001, p3 = 0x3FE.
    {"Mono10p: four pixels in five bytes",
     "Mono10p",
     true,
     4,
     1,
     {0x55, 0xA9, 0x1A, 0x80, 0xFF},
     {PixelType::kGray16, 10},
     {0x155, 0x2AA, 0x001, 0x3FE}},
    // Three pixels a row, rows start at bits 0 and 30; p0..p5 =
    // 0x3FF 0x000 0x201 0x155 0x0FF 0x300, 60 bits in eight bytes (the last
    // four unused).
    {"Mono10p: rows that do not end on a byte",
     "Mono10p",
     true,
     3,
     2,
     {0xFF, 0x03, 0x10, 0x60, 0x55, 0xFF, 0x00, 0x0C},
     {PixelType::kGray16, 10},
     {0x3FF, 0x000, 0x201, 0x155, 0x0FF, 0x300}},
    // Mono12Packed (GigE Vision): the high bits of each pixel whole, the low
    // halves shared in the middle byte.
    //   byte 0 = p0[11:4]   byte 1 = p1[3:0] p0[3:0]   byte 2 = p1[11:4]
    // p0 = 0xABC, p1 = 0x123: the same pixels as Mono12p above, other bytes.
    {"Mono12Packed: high bits first, low nibbles shared",
     "Mono12Packed",
     true,
     2,
     1,
     {0xAB, 0x3C, 0x12},
     {PixelType::kGray16, 12},
     {0xABC, 0x123}},
    // An odd count: the last pixel ends after its group's second byte.
    {"Mono12Packed: an odd last pixel",
     "Mono12Packed",
     true,
     3,
     1,
     {0x00, 0xF1, 0xFF, 0x80, 0x05},
     {PixelType::kGray16, 12},
     {0x001, 0xFFF, 0x805}},
    // Mono10Packed (GigE Vision):
    //   byte 0 = p0[9:2]   byte 1 = bits 5..4 p1[1:0], bits 1..0 p0[1:0]   byte 2 = p1[9:2]
    // p0 = 0x2F1, p1 = 0x10E; bits 7..6 and 3..2 of byte 1 are not part of either.
    {"Mono10Packed: high bits first, low pairs shared",
     "Mono10Packed",
     true,
     2,
     1,
     {0xBC, 0xED, 0x43},
     {PixelType::kGray16, 10},
     {0x2F1, 0x10E}},
    // Colour.
    {"RGB8: R, G, B bytes",
     "RGB8",
     true,
     2,
     1,
     {10, 20, 30, 40, 50, 60},
     {PixelType::kRgb8, 8},
     {10, 20, 30, 40, 50, 60}},
    {"BGR8: B, G, R bytes become R, G, B",
     "BGR8",
     true,
     2,
     1,
     {10, 20, 30, 40, 50, 60},
     {PixelType::kRgb8, 8},
     {30, 20, 10, 60, 50, 40}},
    // The raw mosaic kept: grey of the mosaic's own depth.
    {"BayerGB8 undemosaiced: the mosaic as grey",
     "BayerGB8",
     false,
     2,
     2,
     {1, 2, 3, 4},
     {PixelType::kGray8, 8},
     {1, 2, 3, 4}},
    {"BayerRG12 undemosaiced: 12-bit grey",
     "BayerRG12",
     false,
     2,
     1,
     {0xBC, 0x0A, 0xFF, 0xFF},
     {PixelType::kGray16, 12},
     {0xABC, 0xFFF}},
    {"BayerBG16 undemosaiced: 16-bit grey",
     "BayerBG16",
     false,
     1,
     2,
     {0x34, 0x12, 0x01, 0x00},
     {PixelType::kGray16, 16},
     {0x1234, 0x0001}},
};

TEST(PixelFormatsTest, PublishedLayoutsGiveEachPixelItsValue) {
  for (const RowPath path : Paths()) {
    for (const LayoutCase& c : kLayouts) {
      SCOPED_TRACE(std::string(c.why) + ", " + Named(path));
      const PixelFormatInfo* f = FindPixelFormat(c.format);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(FrameBytes(*f, c.width, c.height), c.bytes.size());
      const Converted got = Convert(*f, c.demosaic, c.bytes, c.width, c.height, path);
      EXPECT_EQ(got.type, c.type);
      EXPECT_EQ(got.samples, c.samples);
      EXPECT_TRUE(got.padding_kept);
    }
  }
}

TEST(PixelFormatsTest, NamesAreFoundWhateverTheirCaseAndNumbersToo) {
  struct Case {
    const char* asked;
    const char* found;  // null: not handled
  };
  const Case cases[] = {
      {"Mono8", "Mono8"},       {"mono12P", "Mono12p"},     {"MONO12PACKED", "Mono12Packed"},
      {"bayerrg8", "BayerRG8"}, {"BayerBG16", "BayerBG16"}, {"bgr8", "BGR8"},
      {"Mono12p ", nullptr},    {"YUV422_8", nullptr},      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const PixelFormatInfo* f = FindPixelFormat(std::string(c.asked));
    if (!c.found) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, c.found);
    EXPECT_EQ(FindPixelFormat(f->code), f);
  }
  // The numbers cameras report for the formats Aravis's fakes send.
  EXPECT_EQ(FindPixelFormat(std::uint32_t{0x01100007})->name, "Mono16");
  EXPECT_EQ(FindPixelFormat(std::uint32_t{0x01080009})->name, "BayerRG8");
  EXPECT_EQ(FindPixelFormat(std::uint32_t{0x02180014})->name, "RGB8");
  EXPECT_EQ(FindPixelFormat(std::uint32_t{0x0210001F}), nullptr);  // YUV422Packed
}

TEST(PixelFormatsTest, TheFormatToOpenInOrTheReasonWhyNot) {
  using genicam::CameraFormat;
  const CameraFormat mono8{"Mono8", 0x01080001}, mono16{"Mono16", 0x01100007}, gb8{"BayerGB8", 0x0108000A},
      yuv{"YUV422Packed", 0x0210001F}, rgb8_old{"RGB8Packed", 0x02180014};
  struct Case {
    const char* why;
    const char* asked;
    std::vector<CameraFormat> offered;
    std::uint32_t current;
    const char* set;                  // the camera's name set; null: refused
    std::vector<const char*> reason;  // parts of the reason
  };
  const Case cases[] = {
      {"nothing asked: the current one", "", {mono8, gb8}, gb8.code, "BayerGB8", {}},
      {"nothing asked, the current one unusable: the first in the program's order",
       "",
       {yuv, gb8, mono16},
       yuv.code,
       "Mono16",
       {}},
      {"asked in another case", "mono16", {mono8, mono16}, mono8.code, "Mono16", {}},
      {"asked by the usual name, the camera's older one set",
       "RGB8",
       {mono8, rgb8_old},
       mono8.code,
       "RGB8Packed",
       {}},
      {"asked, not offered: the usable ones listed",
       "Mono12",
       {yuv, mono16, mono8},
       mono8.code,
       nullptr,
       {"Mono12", "このカメラにありません", "Mono8, Mono16"}},
      {"asked, offered, not handled",
       "yuv422packed",
       {yuv, mono8},
       mono8.code,
       nullptr,
       {"yuv422packed", "表示できません", "Mono8"}},
      {"nothing usable at all", "", {yuv}, yuv.code, nullptr, {"YUV422Packed", "表示できません"}},
      {"asked from a camera that names none", "Mono8", {}, 0, nullptr, {"Mono8", "使えるものはありません"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const genicam::FormatChoice got = genicam::ChooseFormat(c.asked, c.offered, c.current);
    if (c.set) {
      ASSERT_NE(got.format, nullptr) << got.reason;
      EXPECT_EQ(got.cameraName, c.set);
      EXPECT_EQ(got.format, FindPixelFormat(std::uint32_t{got.format->code}));
    } else {
      EXPECT_EQ(got.format, nullptr) << got.cameraName;
      for (const char* part : c.reason) EXPECT_NE(got.reason.find(part), std::string::npos) << got.reason;
    }
  }
}

// ---- demosaicing ------------------------------------------------------------

using Rgb = std::array<std::uint32_t, 3>;

// A mosaic of one flat colour: each site holds its own colour's value.
std::vector<std::uint8_t> FlatMosaic(const char* order, std::int32_t w, std::int32_t h, Rgb colour) {
  std::vector<std::uint8_t> m;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const char c = order[(y % 2) * 2 + x % 2];
      m.push_back(static_cast<std::uint8_t>(colour[c == 'R' ? 0 : c == 'G' ? 1 : 2]));
    }
  }
  return m;
}

TEST(PixelFormatsTest, FlatColourStaysFlatUpToEveryEdgeInEachOrder) {
  const struct {
    const char* format;
    const char* cell;  // the top-left 2 x 2 sites, row by row
  } orders[] = {{"BayerRG8", "RGGB"}, {"BayerGR8", "GRBG"}, {"BayerGB8", "GBRG"}, {"BayerBG8", "BGGR"}};
  const Rgb colours[] = {{200, 100, 30}, {0, 255, 0}, {17, 17, 250}};
  // Even and odd sizes put every kind of site on every edge and corner; the
  // wide ones give the inner pixels' 32-at-a-time code whole rows.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{4, 4}, {5, 3}, {2, 2}, {7, 6}, {41, 4}};
  for (const RowPath path : Paths()) {
    for (const auto& o : orders) {
      for (const Rgb& colour : colours) {
        for (const auto& [w, h] : sizes) {
          SCOPED_TRACE(std::string(o.format) + " " + std::to_string(w) + " x " + std::to_string(h) +
                       " colour " + std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
                       std::to_string(colour[2]) + ", " + Named(path));
          const Converted got =
              Convert(*FindPixelFormat(o.format), true, FlatMosaic(o.cell, w, h, colour), w, h, path);
          ASSERT_EQ(got.type, (ImageType{PixelType::kRgb8, 8}));
          std::vector<std::uint32_t> want;
          for (std::int32_t i = 0; i < w * h; ++i) want.insert(want.end(), colour.begin(), colour.end());
          EXPECT_EQ(got.samples, want);
          EXPECT_TRUE(got.padding_kept);
        }
      }
    }
  }
}

struct MosaicCase {
  const char* why;
  const char* format;
  std::int32_t width, height;
  std::vector<std::uint8_t> bytes;
  std::vector<Rgb> pixels;  // row after row
};

const MosaicCase kMosaics[] = {
    // A grey scene, black left of the middle and 200 right of it:
    //   R G R G        0   0 200 200
    //   G B G B        0   0 200 200
    //   R G R G        0   0 200 200
    // Each missing colour is the rounded mean of its neighbours inside the
    // frame: at (2, 0) green from (1, 0), (3, 0), (2, 1) is 400 / 3 = 133.
    {"BayerRG8, a vertical edge",
     "BayerRG8",
     4,
     3,
     {0, 0, 200, 200, 0, 0, 200, 200, 0, 0, 200, 200},
     {{0, 0, 0},
      {100, 0, 0},
      {200, 133, 100},
      {200, 200, 200},  //
      {0, 0, 0},
      {100, 50, 0},
      {200, 200, 100},
      {200, 200, 200},  //
      {0, 0, 0},
      {100, 0, 0},
      {200, 133, 100},
      {200, 200, 200}}},
    // The same edge lying across, in another order:
    //   G B G        0   0   0
    //   R G R        0   0   0
    //   G B G      120 120 120
    //   R G R      120 120 120
    {"BayerGB8, a horizontal edge",
     "BayerGB8",
     3,
     4,
     {0, 0, 0, 0, 0, 0, 120, 120, 120, 120, 120, 120},
     {{0, 0, 0},
      {0, 0, 0},
      {0, 0, 0},  //
      {0, 40, 60},
      {0, 0, 60},
      {0, 40, 60},  //
      {60, 120, 120},
      {60, 90, 120},
      {60, 120, 120},  //
      {120, 120, 120},
      {120, 120, 120},
      {120, 120, 120}}},
    // One row: no blue site at all, so blue is 0; the rest from the row.
    //   R G R G    10 20 30 40
    {"BayerRG8, a frame of one row",
     "BayerRG8",
     4,
     1,
     {10, 20, 30, 40},
     {{10, 20, 0}, {20, 20, 0}, {30, 30, 0}, {30, 40, 0}}},
    // Deep mosaics are demosaiced at their depth, then brought to 8 bits
    // (v * 255 / 4095, rounded): 4095 is 255, 2048 is 128.
    //   B G     2048 4095
    //   G R     4095    0
    {"BayerBG12: 12 bits to 8",
     "BayerBG12",
     2,
     2,
     {0x00, 0x08, 0xFF, 0x0F, 0xFF, 0x0F, 0x00, 0x00},
     {{0, 255, 128}, {0, 255, 128}, {0, 255, 128}, {0, 255, 128}}},
    {"BayerGR16: 16 bits to 8",
     "BayerGR16",
     2,
     2,
     {0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF},
     {{128, 255, 0}, {128, 255, 0}, {128, 255, 0}, {128, 255, 0}}},
};

TEST(PixelFormatsTest, SmallMosaicsGiveTheExpectedColours) {
  for (const RowPath path : Paths()) {
    for (const MosaicCase& c : kMosaics) {
      SCOPED_TRACE(std::string(c.why) + ", " + Named(path));
      const PixelFormatInfo* f = FindPixelFormat(c.format);
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(FrameBytes(*f, c.width, c.height), c.bytes.size());
      const Converted got = Convert(*f, true, c.bytes, c.width, c.height, path);
      ASSERT_EQ(got.type, (ImageType{PixelType::kRgb8, 8}));
      std::vector<std::uint32_t> want;
      for (const Rgb& p : c.pixels) want.insert(want.end(), p.begin(), p.end());
      EXPECT_EQ(got.samples, want);
    }
  }
}

// The frame's inner pixels take a faster path than its edges: both must
// agree with the rule in its plainest form everywhere.
TEST(PixelFormatsTest, NoisyMosaicsMatchThePlainRuleEverywhere) {
  std::mt19937 random(17);
  const struct {
    const char* format;
    const char* cell;
  } orders[] = {{"BayerRG8", "RGGB"}, {"BayerGR8", "GRBG"}, {"BayerGB8", "GBRG"}, {"BayerBG8", "BGGR"}};
  // Below 34 columns the inner pixels all take the one-at-a-time code; wider
  // rows take 32 at a time (64 from 66 columns with AVX-512), the last step
  // moved back onto the ones before where the row does not end on a step.
  // Inner rows go two at a time, so two to five rows give none, one, a pair,
  // and a pair and one.
  std::vector<std::pair<std::int32_t, std::int32_t>> sizes = {{8, 6}, {9, 7},  {3, 3}, {16, 2},
                                                              {1, 5}, {53, 5}, {98, 3}};
  for (const std::int32_t w : {33, 34, 35, 63, 64, 65, 66, 67, 129, 130, 2047})
    for (const std::int32_t h : {2, 3, 4, 5}) sizes.emplace_back(w, h);
  for (const RowPath path : Paths()) {
    for (const auto& o : orders) {
      for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::string(o.format) + " " + std::to_string(w) + " x " + std::to_string(h) + ", " +
                     Named(path));
        std::vector<std::uint8_t> m(static_cast<std::size_t>(w) * h);
        for (std::uint8_t& v : m) v = static_cast<std::uint8_t>(random());
        const std::vector<std::uint8_t> plain = genicamtest::PlainDemosaic(o.cell, m.data(), w, h);
        EXPECT_EQ(Convert(*FindPixelFormat(o.format), true, m, w, h, path).samples,
                  std::vector<std::uint32_t>(plain.begin(), plain.end()));
      }
    }
  }
}

// Random frames of odd sizes (rows that start and end inside a packed group,
// widths around the SIMD code's steps) give the same image on every path.
TEST(PixelFormatsTest, EveryPathGivesTheSameImageOfARandomFrame) {
  std::mt19937 random(29);
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 3},  {15, 3}, {21, 5},
                                                         {33, 4}, {67, 3}, {101, 7}};
  for (const PixelFormatInfo& f : genicam::HandledPixelFormats()) {
    for (const bool demosaic : {true, false}) {
      for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::string(f.name) + (demosaic ? "" : " raw") + " " + std::to_string(w) + " x " +
                     std::to_string(h));
        std::vector<std::uint8_t> frame(FrameBytes(f, w, h));
        for (std::uint8_t& v : frame) v = static_cast<std::uint8_t>(random());
        const Converted scalar = Convert(f, demosaic, frame, w, h, RowPath::kScalar);
        for (const RowPath path : Paths()) {
          SCOPED_TRACE(Named(path));
          const Converted got = Convert(f, demosaic, frame, w, h, path);
          EXPECT_EQ(got.samples, scalar.samples);
          EXPECT_TRUE(got.padding_kept);
        }
      }
    }
  }
}

}  // namespace

// A part of a frame converted on its own is that part of the whole frame's
// image: packed rows that start inside a group, mosaics whose neighbours lie
// outside the part, parts at the frame's edges and corners, odd offsets.
TEST(PixelFormatsTest, APartOfTheFrameIsThatPartOfTheWholeImage) {
  constexpr std::int32_t kW = 75, kH = 9;  // wide enough for the SIMD steps
  const genicam::FramePart parts[] = {
      {0, 0, kW, kH},     {0, 0, 1, 1},  {1, 1, 40, 3}, {35, 5, 40, 4},     {kW - 1, 0, 1, kH},
      {0, kH - 1, kW, 1}, {3, 2, 36, 5}, {2, 0, 37, 1}, {1, 0, kW - 2, kH}, {0, 1, kW, kH - 2},
  };
  std::mt19937 random(31);
  for (const PixelFormatInfo& f : genicam::HandledPixelFormats()) {
    std::vector<std::uint8_t> frame(FrameBytes(f, kW, kH));
    for (std::uint8_t& v : frame) v = static_cast<std::uint8_t>(random());
    for (const bool demosaic : {true, false}) {
      const std::size_t pixel = components::BytesPerPixel(ImageTypeOf(f, demosaic).type);
      for (const RowPath path : Paths()) {
        const Converted whole = Convert(f, demosaic, frame, kW, kH, path);
        const std::size_t perPixel = whole.samples.size() / (std::size_t{kW} * kH);
        for (const genicam::FramePart& p : parts) {
          SCOPED_TRACE(std::string(f.name) + (demosaic ? "" : " raw") + ", " + Named(path) + ", part at " +
                       std::to_string(p.x) + ", " + std::to_string(p.y) + " of " + std::to_string(p.width) +
                       " x " + std::to_string(p.height));
          constexpr std::uint8_t kPad = 0x5A;
          const std::size_t row = static_cast<std::size_t>(p.width) * pixel, stride = row + 3;
          std::vector<std::uint8_t> out(stride * p.height, kPad);
          genicam::ConvertFramePart(f, demosaic, frame.data(), kW, kH, p, out.data(), stride, path);
          std::vector<std::uint32_t> got, want;
          bool padKept = true;
          for (std::int32_t y = 0; y < p.height; ++y) {
            const std::uint8_t* r = out.data() + y * stride;
            for (std::size_t i = 0; i < row; i += pixel / perPixel) {
              std::uint16_t v = r[i];
              if (pixel / perPixel == 2) std::memcpy(&v, r + i, 2);
              got.push_back(v);
            }
            padKept = padKept && r[row] == kPad && r[row + 1] == kPad && r[row + 2] == kPad;
            const auto from =
                whole.samples.begin() + ((p.y + y) * kW + p.x) * static_cast<std::ptrdiff_t>(perPixel);
            want.insert(want.end(), from, from + p.width * static_cast<std::ptrdiff_t>(perPixel));
          }
          EXPECT_EQ(got, want);
          EXPECT_TRUE(padKept);
        }
      }
    }
  }
}
