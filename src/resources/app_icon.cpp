#include "resources/app_icon.h"

#include <array>
#include <string_view>

namespace resources {
namespace {

// A camera body with a blue lens and a red lamp. One character per pixel;
// each character names a palette entry below.
constexpr std::array<std::string_view, 32> kIcon32 = {
    "................................", "................................",
    "................................", "................................",
    "......kkkkkk....................", ".....kGGGGGGk...................",
    ".....kGGGGGGk...................", ".....kGGGGGGk...................",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..", ".kGGGGGGGGGGGGGGGGGGGGGGGGGGGGk.",
    ".kgggggggggggkkkkkkgggggggggggk.", ".kgggggggggkksssssskkggggrrgggk.",
    ".kggggggggkssBBBBBBsskgggrrgggk.", ".kgggggggkssBBBBBBBBsskgggggggk.",
    ".kggggggkksBBBBbbBBBBskkggggggk.", ".kggggggksBBBwcbbbbBBBskggggggk.",
    ".kggggggksBBbcbbbbbbBBskggggggk.", ".kggggggkBBBbbbbbbbbBBBkggggggk.",
    ".kgggggksBBBbbbbbbbbBBBskgggggk.", ".kggggggkBBBbbbbbbbbBBBkggggggk.",
    ".kggggggksBBbbbbbbbbBBskggggggk.", ".kggggggksBBBbbbbbbBBBskggggggk.",
    ".kggggggkksBBBBbbBBBBskkggggggk.", ".kgggggggkssBBBBBBBBsskgggggggk.",
    ".kggggggggkssBBBBBBsskggggggggk.", ".kgggggggggkksssssskkgggggggggk.",
    ".kgggggggggggkkkkkkgggggggggggk.", "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "................................", "................................",
    "................................", "................................",
};

// A drawing of its own, not a reduction of the large one: the lens rim 's' and the reflection 'c'
// are left out.
constexpr std::array<std::string_view, 16> kIcon16 = {
    "................", "................", "...kkk..........", "..kGGGk.........",
    ".kkkkkkkkkkkkkk.", "kGGGGGkkkkGGGGGk", "kggggkBBBBkggrgk", "kgggkBwbbBBkgggk",
    "kgggkBbbbbBkgggk", "kggkBBbbbbBBkggk", "kgggkBbbbbBkgggk", "kgggkBBbbBBkgggk",
    "kggggkBBBBkggggk", "kgggggkkkkgggggk", ".kkkkkkkkkkkkkk.", "................",
};

struct PaletteEntry {
  char key;
  // QRgb is 0xAARRGGBB: 0xFF2A5CAA is opaque, with red 2A, green 5C and blue AA.
  QRgb colour;
};

// The position of an entry is its pixel value, so 'k' is stored as 1 and 'B' as 5. The transparent
// entry must stay first, because MakeImage falls back to 0.
constexpr PaletteEntry kPalette[] = {
    {'.', 0x00000000},  // transparent
    {'k', 0xFF202020},  // outline
    {'g', 0xFF505860},  // body
    {'G', 0xFF8890A0},  // body highlight
    {'s', 0xFFB0B8C8},  // lens rim
    {'B', 0xFF2A5CAA},  // lens
    {'b', 0xFF0E1E46},  // lens centre
    {'c', 0xFF7FD0FF},  // reflection
    {'w', 0xFFFFFFFF},  // glint
    {'r', 0xFFE02020},  // lamp
};

template <std::size_t kN>
QImage MakeImage(const std::array<std::string_view, kN>& rows) {
  QImage image(static_cast<int>(kN), static_cast<int>(kN), QImage::Format_Indexed8);
  // A full 256-entry table: the unused entries are transparent.
  QList<QRgb> table(256, 0x00000000);
  for (std::size_t i = 0; i < std::size(kPalette); ++i) table[static_cast<int>(i)] = kPalette[i].colour;
  image.setColorTable(table);
  for (std::size_t y = 0; y < kN; ++y) {
    uchar* line = image.scanLine(static_cast<int>(y));
    for (std::size_t x = 0; x < kN; ++x) {
      uchar index = 0;
      for (std::size_t i = 0; i < std::size(kPalette); ++i) {
        if (kPalette[i].key == rows[y][x]) index = static_cast<uchar>(i);
      }
      line[x] = index;
    }
  }
  return image;
}

}  // namespace

std::vector<QImage> ApplicationIconImages() { return {MakeImage(kIcon32), MakeImage(kIcon16)}; }

}  // namespace resources
