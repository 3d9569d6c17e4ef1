// Counted wide strings made from the application's UTF-8 text.
#include <gtest/gtest.h>

#include <string>

#include "base/counted_string.h"
#include "base/status.h"

namespace {

TEST(CountedString, RoundTripsTheApplicationsText) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"C:\\images\\a.bmp", u"C:\\images\\a.bmp"},
      {"保存に失敗しました。", u"保存に失敗しました。"},
      {"ﾊﾞｰｼﾞｮﾝ", u"ﾊﾞｰｼﾞｮﾝ"},              // half-width katakana
      {"é\x7F", u"é\x7F"},                  // two-byte sequence and the last one-byte character
      {"\xF0\x9F\x93\xB7", u"\U0001F4F7"},  // outside the basic plane: a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xEF\xBB\xBF"
       "a",
       u"\uFEFFa"},  // a leading byte order mark is text like any other
  };
  for (const auto& [text, utf16] : cases) {
    const platform::CountedString s = platform::CountedString::FromText(text);
    EXPECT_EQ(s.utf16(), utf16) << text;
    EXPECT_EQ(s.length(), utf16.size());
    EXPECT_EQ(s.ToText(), text);
  }
}

TEST(CountedString, RefusesMalformedTextAsOutOfMemory) {
  const char* const cases[] = {
      "\x80",              // a continuation byte on its own
      "abc\xC3",           // cut at the end
      "\xE3\x81",          // cut inside a three-byte sequence
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // an encoded surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
      "\xC3(",  // a lead byte followed by a plain character
  };
  for (const char* text : cases) {
    try {
      platform::CountedString::FromText(text);
      ADD_FAILURE() << "accepted " << testing::PrintToString(text);
    } catch (const platform::ComponentError& error) {
      EXPECT_EQ(error.status(), platform::E_OUTOFMEMORY);
    }
  }
}

TEST(CountedString, LoneSurrogatesComeBackAsReplacementCharacters) {
  const auto s =
      platform::CountedString::FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)});
  EXPECT_EQ(s.ToText(),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(FormatStatus, ShowsEightHexDigits) {
  EXPECT_EQ(platform::FormatStatus(platform::E_POINTER), "0x80004003");
  EXPECT_EQ(platform::FormatStatus(platform::S_OK), "0x00000000");
  EXPECT_EQ(platform::ComponentError(platform::E_FAIL).status(), platform::E_FAIL);
}

}  // namespace
