// The initial property data: key=value lines, every setting with a default,
// nothing in it able to stop the view from being made.
#include "view/image_view_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using imaging::ImageViewOptions;
using imaging::ParseImageViewOptions;

// Turns the characters into a byte span without copying, so a case can be written as a string
// literal. The length comes from the view, not from a terminator, so a zero byte in the text does
// not end it.
ImageViewOptions Parse(std::string_view text) {
  return ParseImageViewOptions(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct OptionCase {
  // GoogleTest finds this friend through its argument and prints the case's name in a failure
  // message instead of the raw bytes of the struct.
  friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // A std::string because BinaryGarbage begins with a zero byte, which a plain C string would take
  // for the end.
  std::string text;
  double zoom;
  imaging::ViewColor background;
  bool aScope;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, Parse) {
  const OptionCase& c = GetParam();
  const ImageViewOptions o = Parse(c.text);
  EXPECT_EQ(o.zoom, c.zoom);
  EXPECT_EQ(o.background, c.background);
  EXPECT_EQ(o.aScope, c.aScope);
}

// A bad value leaves its default in place: "#12345" has five digits, so the background stays
// 0x404040. "zoom=4" ends without a newline and still counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    ::testing::Values(
        OptionCase{"Empty", "", 1.0, 0x404040, false},
        OptionCase{"DialogTemplate", "zoom=1\nbackground=#404040\n", 1.0, 0x404040, false},
        OptionCase{"Everything", "zoom=2.5\nbackground=#102030\nascope=1\n", 2.5, 0x102030, true},
        OptionCase{"WindowsLineEndsAndSpaces", "  zoom = 0.5 \r\n background=#ABCDEF\r\n", 0.5, 0xABCDEF,
                   false},
        OptionCase{"CommentsAndBlankLines", "# zoom=3\n\nzoom=4", 4.0, 0x404040, false},
        OptionCase{"UnknownKeyAndNoEquals", "frobnicate=7\nzoom\nzoom=3\n", 3.0, 0x404040, false},
        OptionCase{"BadValuesKeepDefaults", "zoom=abc\nbackground=red\nascope=yes\n", 1.0, 0x404040, false},
        OptionCase{"NumberWithTrailingText", "zoom=2x\nbackground=#12345\n", 1.0, 0x404040, false},
        OptionCase{"NotANumber", "zoom=nan\n", 1.0, 0x404040, false},
        OptionCase{"LaterLineWins", "zoom=2\nzoom=3\n", 3.0, 0x404040, false},
        OptionCase{"KeysAreLowerCase", "ZOOM=2\n", 1.0, 0x404040, false},
        OptionCase{"BinaryGarbage", std::string("\0\xff\xfe=\x01\n", 6), 1.0, 0x404040, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(OptionsLimit, DataBeyondTheLimitIsIgnored) {
  // The newlines use up the whole limit, so "zoom=5" starts at the first byte past it.
  std::string text(imaging::kMaxViewInitData, '\n');
  text += "zoom=5\n";
  EXPECT_EQ(Parse(text).zoom, 1.0);
  // With the setting in front, the same overlong data still gives 5.0: the excess is dropped, not
  // the whole input.
  EXPECT_EQ(Parse("zoom=5\n" + text).zoom, 5.0);
}

TEST(OptionsColours, EveryColourKey) {
  // All fifteen colour bytes differ, so a mixed-up key or a swapped channel fails.
  const ImageViewOptions o = Parse(
      "rect_color=#010203\nselected_color=#040506\nlabel_color=#070809\n"
      "label_background=#0A0B0C\nascope_color=#0D0E0F\n");
  EXPECT_EQ(o.rectColor, 0x010203u);
  EXPECT_EQ(o.selectedColor, 0x040506u);
  EXPECT_EQ(o.labelColor, 0x070809u);
  EXPECT_EQ(o.labelBackground, 0x0A0B0Cu);
  EXPECT_EQ(o.aScopeColor, 0x0D0E0Fu);
}

}  // namespace
