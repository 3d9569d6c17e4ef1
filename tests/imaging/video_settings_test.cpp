#include "devices/video_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "imaging_test_util.h"
#include "support/fifo_swap.h"
#include "support/reason_text.h"

namespace imaging {
namespace {

using imaging_test::SamplesDir;
using imaging_test::TempFolder;

TEST(VideoSettings, EmptyFileGivesTheDocumentedDefaults) {
  const SettingsResult r = ParseVideoSettings("");
  ASSERT_TRUE(r.ok()) << r.message;
  const VideoSettings& s = r.settings;
  EXPECT_EQ(s.width, 2048);
  EXPECT_EQ(s.height, 1088);
  EXPECT_FALSE(s.woiUsable);
  EXPECT_EQ(s.triggerSources, 1);
  EXPECT_EQ(s.exposureDefaultUs, 10000);
  // The default layout: a 4 x 4 grid of 512 x 272 cells, window 0 on.
  EXPECT_EQ(s.windows[0], (WoiWindow{0, 0, 511, 271, true}));
  EXPECT_EQ(s.windows[5], (WoiWindow{512, 272, 1023, 543, false}));
  EXPECT_EQ(s.windows[15], (WoiWindow{1536, 816, 2047, 1087, false}));
}

// A plain division by four does not work for small sensors: 64 / 4 gives cells 16 wide, though a
// window must start on a multiple of 32 and 32 columns are already too narrow, and 2 / 4 gives no
// rows at all. Width 160 is the similar case of 40-pixel quarters. The layout must therefore
// adjust its cells and still pass the same CheckWoiWindow rules.
TEST(VideoSettings, DefaultWindowsFitEverySensorSize) {
  struct Size {
    std::int32_t w, h;
  };
  for (const Size size : {Size{64, 2}, Size{96, 6}, Size{2048, 1088}, Size{8192, 4096}, Size{160, 1000}}) {
    const auto windows = VideoSettings::DefaultWindows(size.w, size.h);
    for (int n = 0; n < kWoiWindowCount; ++n) {
      EXPECT_EQ(CheckWoiWindow(windows[n], size.w, size.h), WindowFault::kNone)
          << size.w << "x" << size.h << " window " << n;
    }
  }
}

TEST(VideoSettings, ReadsEveryKeyWhateverTheCaseAndLayout) {
  const SettingsResult r = ParseVideoSettings(
      "\xEF\xBB\xBF; comment\r\n"
      "# another comment\n"
      "[cameraINFO]\n"
      "  Model = \"ZC9 test\"  \n"
      "woiusable=\n"
      "TRIGGERSOURCECOUNT\t=\t3\r\n"
      "[Woi]\n"
      "Window2=32, 2, 127, 9\n"  // before [Sensor]: applied after the geometry
      "enable2=on\n"
      "Enable0=FALSE\n"
      "[Sensor]\n"
      "Width=1024\n"
      "Height=512\n"
      "LineTimeNs=+500\n"
      "[Exposure]\n"
      "MinUs=5\nMaxUs=900\nDefaultUs=900\nReferenceUs=450\n"
      "[Trigger]\n"
      "DefaultMode=2\nExternalPeriodMs=0\nTimeoutMs=10\n"
      "[Other]\nWidth=7\nanything=goes\n"
      "[Sensor]\n"
      "Unknown=1\n");
  ASSERT_TRUE(r.ok()) << r.message;
  const VideoSettings& s = r.settings;
  EXPECT_EQ(s.model, "ZC9 test");
  EXPECT_TRUE(s.woiUsable);  // an empty value is not FALSE
  EXPECT_EQ(s.triggerSources, 3);
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 512);
  EXPECT_EQ(s.lineTimeNs, 500);
  EXPECT_EQ(s.exposureMinUs, 5);
  EXPECT_EQ(s.exposureMaxUs, 900);
  EXPECT_EQ(s.exposureDefaultUs, 900);
  EXPECT_EQ(s.exposureReferenceUs, 450);
  EXPECT_EQ(s.triggerDefaultMode, 2);
  EXPECT_EQ(s.externalPeriodMs, 0);
  EXPECT_EQ(s.triggerTimeoutMs, 10);
  EXPECT_EQ(s.windows[2], (WoiWindow{32, 2, 127, 9, true}));
  EXPECT_FALSE(s.windows[0].enabled);
  // Windows not given follow the sensor's size (256 x 128 cells here).
  EXPECT_EQ(s.windows[5], (WoiWindow{256, 128, 511, 255, false}));
}

TEST(VideoSettings, WoiUsableIsFalseOnlyForFalseInAnyCase) {
  struct Case {
    const char* value;
    bool usable;
  };
  for (const Case c :
       {Case{"FALSE", false}, Case{"false", false}, Case{"False", false}, Case{"\"FALSE\"", false},
        Case{"'false'", false}, Case{"'FALSE\"", true}, Case{"TRUE", true}, Case{"0", true}, Case{"", true},
        Case{"FALSE!", true}, Case{"NO", true}}) {
    const SettingsResult r = ParseVideoSettings(std::string("[CameraInfo]\nWoiUsable=") + c.value + "\n");
    ASSERT_TRUE(r.ok()) << c.value << ": " << r.message;
    EXPECT_EQ(r.settings.woiUsable, c.usable) << c.value;
  }
  EXPECT_FALSE(ParseVideoSettings("[Sensor]\nWidth=64\n").settings.woiUsable);  // no key: not usable
}

// The number tells kinds of failure apart. Malformed digits are a bad value even when they are too
// long, so 99999999999999999999999x is kSettingsBadValue while the same digits without the x are
// kSettingsOutOfLimits. Settings that are valid alone but clash are kSettingsInconsistent:
// MaxUs=5000 fails because the default exposure stays at 10000. Window edges that are numbers but
// do not fit give kSettingsBadWindow, however large they are.
TEST(VideoSettings, BadContentFailsWithItsNumber) {
  struct Case {
    const char* what;
    // A std::string with an explicit length, since a few texts contain NUL bytes, at which a C
    // string would end. The NUL case is 18 bytes long: 17 of text and the NUL itself.
    std::string text;
    std::int32_t error;
  };
  // Most cases break a single rule, so another check cannot hide the one meant. Width 8224 is 257
  // x 32, on the grid but above 8192; 2050 is in range but off the grid; 8192 x 8192 keeps both
  // sides legal and fails on the product. The CHUNK cases count the rows of enabled windows: 8192
  // + 8192 = 16384 is accepted, and a further window of 2 rows is refused. Window 0 needs no
  // Enable0 there, being on by default. With WoiUsable=FALSE the same 16386 rows pass, as the sum
  // is not checked.
  const Case cases[] = {
      {"line without =", "[Sensor]\nWidth\n", kSettingsSyntax},
      {"unclosed section", "[Sensor\nWidth=64\n", kSettingsSyntax},
      {"empty section name", "[]\n", kSettingsSyntax},
      {"key before any section", "Width=64\n", kSettingsSyntax},
      {"empty key", "[Sensor]\n=64\n", kSettingsSyntax},
      {"duplicate key", "[Sensor]\nWidth=64\n[sensor]\nWIDTH=96\n", kSettingsDuplicate},
      {"duplicate key in one section", "[Sensor]\nWidth=64\nWIDTH=96\n", kSettingsDuplicate},
      {"known key in a repeated section", "[CameraInfo]\nModel=a\n[Sensor]\n[cameraINFO]\nWoiUsable=1\n",
       kSettingsDuplicate},
      {"text after the section's ]", "[Sensor] x\nWidth=64\n", kSettingsSyntax},
      {"'[' without ']' before a key", "[Sensor]\n[Width=64\n", kSettingsSyntax},
      {"CR splitting a key from its value", "[Sensor]\nWidth\r=64\n", kSettingsSyntax},
      {"UTF-16 text", std::string("\xFF\xFE[\0S\0]\0", 8), kSettingsBinary},
      {"not a number", "[Sensor]\nWidth=wide\n", kSettingsBadValue},
      {"number with junk", "[Sensor]\nWidth=2048px\n", kSettingsBadValue},
      {"fraction", "[Exposure]\nDefaultUs=10.5\n", kSettingsBadValue},
      {"hexadecimal", "[Sensor]\nWidth=0x800\n", kSettingsBadValue},
      {"empty number", "[Sensor]\nHeight=\n", kSettingsBadValue},
      {"two signs", "[Sensor]\nHeight=+-2\n", kSettingsBadValue},
      {"number beyond 64 bits", "[Sensor]\nWidth=99999999999999999999999\n", kSettingsOutOfLimits},
      {"negative number beyond 64 bits", "[Trigger]\nTimeoutMs=-99999999999999999999999\n",
       kSettingsOutOfLimits},
      {"digits beyond 64 bits with junk", "[Sensor]\nWidth=99999999999999999999999x\n", kSettingsBadValue},
      {"negative width", "[Sensor]\nWidth=-2048\n", kSettingsOutOfLimits},
      {"width below 64", "[Sensor]\nWidth=32\n", kSettingsOutOfLimits},
      {"width above 8192", "[Sensor]\nWidth=8224\n", kSettingsOutOfLimits},
      {"width off the grid", "[Sensor]\nWidth=2050\n", kSettingsOutOfLimits},
      {"odd height", "[Sensor]\nHeight=1087\n", kSettingsOutOfLimits},
      {"height 0", "[Sensor]\nHeight=0\n", kSettingsOutOfLimits},
      {"too many pixels", "[Sensor]\nWidth=8192\nHeight=8192\n", kSettingsOutOfLimits},
      {"line time 0", "[Sensor]\nLineTimeNs=0\n", kSettingsOutOfLimits},
      {"no trigger source", "[CameraInfo]\nTriggerSourceCount=0\n", kSettingsOutOfLimits},
      {"five trigger sources", "[CameraInfo]\nTriggerSourceCount=5\n", kSettingsOutOfLimits},
      {"exposure 0", "[Exposure]\nMinUs=0\n", kSettingsOutOfLimits},
      {"exposure above 2 s", "[Exposure]\nMaxUs=2000001\n", kSettingsOutOfLimits},
      {"default exposure above 2 s", "[Exposure]\nMaxUs=2000000\nDefaultUs=2000001\n", kSettingsOutOfLimits},
      {"line time above 100 us", "[Sensor]\nLineTimeNs=100001\n", kSettingsOutOfLimits},
      {"time-out above 3 s", "[Trigger]\nTimeoutMs=3001\n", kSettingsOutOfLimits},
      {"trigger mode 3", "[Trigger]\nDefaultMode=3\n", kSettingsOutOfLimits},
      {"negative period", "[Trigger]\nExternalPeriodMs=-1\n", kSettingsOutOfLimits},
      {"time-out 0", "[Trigger]\nTimeoutMs=0\n", kSettingsOutOfLimits},
      {"long model name", "[CameraInfo]\nModel=" + std::string(64, 'x') + "\n", kSettingsOutOfLimits},
      {"minimum above maximum", "[Exposure]\nMinUs=2000\nMaxUs=1000\nDefaultUs=1500\n",
       kSettingsInconsistent},
      {"default below minimum", "[Exposure]\nMinUs=2000\nDefaultUs=1000\n", kSettingsInconsistent},
      {"default above maximum", "[Exposure]\nMaxUs=5000\n", kSettingsInconsistent},
      {"external trigger without input", "[Trigger]\nDefaultMode=2\n", kSettingsInconsistent},
      {"enabled windows beyond a CHUNK image",
       "[CameraInfo]\nWoiUsable=1\n[Sensor]\nWidth=64\nHeight=8192\n[Woi]\nWindow0=0,0,63,8191\n"
       "Window1=0,0,63,8191\nEnable1=1\nWindow2=0,0,63,1\nEnable2=1\n",
       kSettingsInconsistent},
      {"as many rows as a CHUNK image holds",
       "[CameraInfo]\nWoiUsable=1\n[Sensor]\nWidth=64\nHeight=8192\n[Woi]\nWindow0=0,0,63,8191\n"
       "Window1=0,0,63,8191\nEnable1=1\n",
       kSettingsOk},
      {"too many rows where WOI is not used",
       "[CameraInfo]\nWoiUsable=FALSE\n[Sensor]\nWidth=64\nHeight=8192\n[Woi]\nWindow0=0,0,63,8191\n"
       "Window1=0,0,63,8191\nEnable1=1\nWindow2=0,0,63,1\nEnable2=1\n",
       kSettingsOk},
      {"window not four numbers", "[Woi]\nWindow1=0,0,63\n", kSettingsBadValue},
      {"window with five numbers", "[Woi]\nWindow1=0,0,63,1,5\n", kSettingsBadValue},
      {"window with a word", "[Woi]\nWindow1=0,0,63,bottom\n", kSettingsBadValue},
      {"enable not a flag", "[Woi]\nEnable3=2\n", kSettingsBadValue},
      {"window left off the grid", "[Woi]\nWindow1=16,0,79,1\n", kSettingsBadWindow},
      {"window too narrow", "[Woi]\nWindow1=0,0,31,1\n", kSettingsBadWindow},
      {"window odd top", "[Woi]\nWindow1=0,1,63,2\n", kSettingsBadWindow},
      {"window of zero height", "[Woi]\nWindow1=0,2,63,1\n", kSettingsBadWindow},
      {"window past the sensor", "[Woi]\nWindow1=2016,0,2079,1\n", kSettingsBadWindow},
      {"window negative", "[Woi]\nWindow1=-32,0,31,1\n", kSettingsBadWindow},
      {"window edge beyond 32 bits", "[Woi]\nWindow1=0,0,4294967295,1\n", kSettingsBadWindow},
      {"window edge beyond 64 bits", "[Woi]\nWindow1=-99999999999999999999999,0,63,1\n", kSettingsBadWindow},
      {"default window outside a smaller sensor", "[Sensor]\nWidth=64\n[Woi]\nWindow0=0,0,127,1\n",
       kSettingsBadWindow},
      {"NUL byte", std::string("[Sensor]\nWidth=64\0\n", 18), kSettingsBinary},
      {"escape byte", "[Sensor]\x1b\n", kSettingsBinary},
      {"DEL byte", "[Sensor]\x7f\n", kSettingsBinary},
      {"over 1 MiB", "[Sensor]\n;" + std::string(kMaxSettingsBytes, 'x'), kSettingsTooLarge},
  };
  // The table also holds two accepted texts, so the message checks apply to failures only, while
  // the length limit applies to every result. That limit is in bytes, and a Japanese character
  // takes three of them in UTF-8. It also keeps long input, such as the 64-character model name,
  // from swelling the message.
  for (const Case& c : cases) {
    const SettingsResult r = ParseVideoSettings(c.text);
    EXPECT_EQ(r.error, c.error) << c.what << ": " << r.message;
    if (!r.ok()) {
      EXPECT_FALSE(r.message.empty()) << c.what;
      EXPECT_EQ(testsupport::AsciiOnlySentence(r.message), "") << c.what << ": " << r.message;
    }
    EXPECT_LT(r.message.size(), 200u) << c.what;
  }
}

TEST(VideoSettings, MessageNamesTheLineAndKey) {
  const SettingsResult r = ParseVideoSettings("[Sensor]\n\nWidth=2050\n");
  EXPECT_EQ(r.message, "3 行目: [Sensor] Width: 2050 は 32 の倍数ではありません");
  // CR LF is one line end, a lone CR another.
  EXPECT_EQ(ParseVideoSettings("[Sensor]\r\n\rWidth=2050\n").message,
            "3 行目: [Sensor] Width: 2050 は 32 の倍数ではありません");
  // A number too large for 64 bits is still a number: the limits are named.
  EXPECT_EQ(ParseVideoSettings("[Sensor]\nHeight=+18446744073709551616\n").message,
            "2 行目: [Sensor] Height: \"+18446744073709551616\" は 2 から 8192 の範囲外です");
  EXPECT_EQ(ParseVideoSettings("[Sensor]\nWidth=64\n[Woi]\n[sensor]\nHeight=4\n").message,
            "5 行目: [Sensor] Height: 2 つ目の [Sensor] セクションにあります。有効なのは 1 "
            "行目の最初のセクションです");
}

// Repeats are harmless as long as the later section has no known key: [sensor] holds just Note,
// and [Board] may even repeat Name. The text has no LF at all, so a lone CR must end lines by
// itself.
TEST(VideoSettings, RepeatedSectionsWithoutKnownKeysAndLoneCrLinesAreFine) {
  const SettingsResult r =
      ParseVideoSettings("[Sensor]\rWidth=64\r[Board]\rName=a\r[sensor]\rNote=b\r[Board]\rName=c\r");
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.settings.width, 64);
}

// The largest file there may be, of as many sections as fit: each is
// compared with the earlier ones of its name only, so reading it takes about
// as long as reading a file of comments of that size (bench/ measures both).
TEST(VideoSettings, FileOfManyShortSectionsIsReadWhole) {
  std::string text = "[Sensor]\nWidth=64\n";
  // The loop stops within 32 bytes of the limit. The last section added is about 10 bytes long,
  // which leaves room for the 18 bytes appended further down.
  for (int n = 0; text.size() < kMaxSettingsBytes - 32; ++n) text += "[S" + std::to_string(n) + "]\n";
  ASSERT_TRUE(ParseVideoSettings(text).ok()) << ParseVideoSettings(text).message;

  // A known key in a late repeat of the first section is still found out.
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  text += "[sensor]\nHeight=4\n";
  ASSERT_LE(text.size(), kMaxSettingsBytes);
  EXPECT_EQ(ParseVideoSettings(text).message,
            std::to_string(lines + 2) +
                " 行目: [Sensor] Height: 2 つ目の [Sensor] セクションにあります。有効なのは 1 "
                "行目の最初のセクションです");
}

// Bytes from 0x80 up must pass, unlike the control bytes refused as binary. The second byte of a
// Shift-JIS character can be an ASCII sign: 0x5b in the Name value is '[', which must not be taken
// for the start of a section.
TEST(VideoSettings, HighBytesInCommentsAndUnknownValuesAreText) {
  // Comments in the system's Japanese code page (Shift-JIS) or UTF-8.
  const SettingsResult r = ParseVideoSettings(
      "; \x83\x4a\x83\x81\x83\x89\n; \xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9\n"
      "[Board]\nName=\x83\x7b\x81\x5b\x83\x68\n");
  EXPECT_TRUE(r.ok()) << r.message;
}

TEST(VideoSettings, LoadingAFileFailsWithItsNumber) {
  TempFolder dir;
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::int32_t error;
    const char* reason = nullptr;  // the message, where it tells why
  };
  std::filesystem::create_symlink(dir / "loop-b.ini", dir / "loop-a.ini");
  std::filesystem::create_symlink(dir / "loop-a.ini", dir / "loop-b.ini");
  const std::string long_line = "[Sensor]\nWidth=" + std::string(10 * 1024 * 1024, '9') + "\n";
  const Case cases[] = {
      {"no path", {}, kSettingsNoFile},
      {"missing file", dir / "missing.ini", kSettingsMissing},
      {"missing folder", dir / "nowhere" / "a.ini", kSettingsMissing},
      {"a file as folder", dir.Write("plain", "x") / "a.ini", kSettingsMissing},
      {"folder", dir.path(), kSettingsIsFolder},
      {"device", "/dev/null", kSettingsUnreadable},
      {"FIFO",
       [&] {
         ::mkfifo((dir / "fifo.ini").c_str(), 0600);
         return dir / "fifo.ini";
       }(),
       kSettingsUnreadable},
      {"binary",
       dir.Write("binary.ini", std::string("\x7f"
                                           "ELF\x02\x01\x01\0\0\0",
                                           10)),
       kSettingsBinary},
      {"10 MB line", dir.Write("long.ini", long_line), kSettingsTooLarge},
      {"symlink loop", dir / "loop-a.ini", kSettingsUnreadable,
       "シンボリックリンクが循環していて、ファイルにたどり着けません"},
      {"5000-byte name", dir / (std::string(5000, 'a') + ".ini"), kSettingsUnreadable,
       "パスかその中の名前が長すぎます"},
      {"good", dir.Write("good.ini", "[Sensor]\nWidth=64\n"), kSettingsOk},
  };
  for (const Case& c : cases) {
    const SettingsResult r = LoadVideoSettings(c.path);
    EXPECT_EQ(r.error, c.error) << c.what << ": " << r.message;
    if (c.reason != nullptr) {
      EXPECT_EQ(r.message, c.reason) << c.what;
    }
  }
}

// Checking the file type and then opening by name would leave a gap in which the file can be
// replaced. Loading while the swap goes on must therefore end either with the settings or with
// kSettingsUnreadable; another error, such as a missing file, fails the test.
TEST(VideoSettings, LoadingNeverWaitsOnAFifoPutInPlaceOfTheFile) {
  TempFolder dir;
  const support::FifoSwapResult r =
      support::ReadWhileAFifoIsSwappedIn(dir / "video.ini", "[Sensor]\nWidth=64\n", [&] {
        const SettingsResult loaded = LoadVideoSettings(dir / "video.ini");
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // lambda has to return a bool.
        EXPECT_TRUE(loaded.ok() || loaded.error == kSettingsUnreadable) << loaded.message;
        return loaded.ok();
      });
  EXPECT_TRUE(r.came_back) << "a reading waited for a writer of the FIFO";
  // Both counts must be above zero; otherwise the run met just one of the two states and says
  // nothing about the change between them.
  EXPECT_GT(r.regular, 0);
  EXPECT_GT(r.refused, 0);
}

TEST(VideoSettings, ShippedSamplesShowTheCameraRange) {
  const SettingsResult standard = LoadVideoSettings(SamplesDir() / "ZC9_Standard.ini");
  ASSERT_TRUE(standard.ok()) << standard.message;
  EXPECT_TRUE(standard.settings.woiUsable);
  EXPECT_EQ(standard.settings.triggerSources, 2);
  int enabled = 0;
  for (const WoiWindow& w : standard.settings.windows) enabled += w.enabled;
  EXPECT_GE(enabled, 2);

  const SettingsResult no_woi = LoadVideoSettings(SamplesDir() / "ZC9_NoWoi.ini");
  ASSERT_TRUE(no_woi.ok()) << no_woi.message;
  EXPECT_FALSE(no_woi.settings.woiUsable);
  EXPECT_EQ(no_woi.settings.triggerSources, 1);

  const SettingsResult long_exposure = LoadVideoSettings(SamplesDir() / "ZC9_LongExposure.ini");
  ASSERT_TRUE(long_exposure.ok()) << long_exposure.message;
  // Outside the capture program's 1 to 250 ms, so its range message shows.
  EXPECT_GT(long_exposure.settings.exposureDefaultUs / 1000, 250);
  EXPECT_LT(long_exposure.settings.exposureMinUs, 1000);
}

}  // namespace
}  // namespace imaging
