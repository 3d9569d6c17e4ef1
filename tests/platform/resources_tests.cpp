// The resources the program carries: dialog templates, string, icon, version
// record, and the dialog units of the template font.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <string>
#include <vector>

#include "components/class_ids.h"
#include "platform/dialog.h"
#include "platform/icons.h"
#include "platform/qt_resources.h"
#include "platform/templates.h"
#include "resources/app_icon.h"
#include "resources/control_ids.h"
#include "resources/version_info.h"

namespace {

using platform::ControlKind;
using C = resources::CaptureDialogIds;

// One row of a template: position and size are in dialog units, not pixels. A style of 0 asks for
// nothing, because the masked comparison then holds for any control.
struct Expected {
  int id;
  ControlKind kind;
  std::string text;
  int x, y, cx, cy;
  std::uint32_t style;
};

// Compares a template's controls with the expected list, in order.
void ExpectControls(int templateId, const std::vector<Expected>& expected) {
  const platform::DialogTemplate* t = platform::FindDialogTemplate(templateId);
  ASSERT_NE(t, nullptr) << templateId;
  ASSERT_EQ(t->controls.size(), expected.size()) << templateId;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const platform::ControlTemplate& c = t->controls[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(testing::Message() << "template " << templateId << ", control " << i << " (" << e.id << " "
                                    << e.text << ")");
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.kind, e.kind);
    if (e.kind != ControlKind::kEdit && e.kind != ControlKind::kComboBox) {
      EXPECT_EQ(c.text, e.text);
    }
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}), (std::vector<int>{e.x, e.y, e.cx, e.cy}));
    // Only the styles named for the control are checked; others may be added.
    EXPECT_EQ(c.style & e.style, e.style) << std::hex << c.style;
  }
}

// Unlike the control styles, the dialog style must match exactly: an added bit fails. The font
// name and the 9 points are fixed here, so they hold for every dialog tested.
void ExpectDialog(int id, const char* caption, int cx, int cy, std::uint32_t style) {
  const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
  ASSERT_NE(t, nullptr) << id;
  EXPECT_EQ(t->caption, caption);
  EXPECT_EQ(t->cx, cx);
  EXPECT_EQ(t->cy, cy);
  EXPECT_EQ(t->fontName, "ＭＳ Ｐゴシック");
  EXPECT_EQ(t->pointSize, 9);
  EXPECT_EQ(t->style, style) << id;
}

using namespace platform;  // the style names

TEST(DialogTemplates, VersionDialog) {
  ExpectDialog(resources::kIdAboutDialog, "VideoZC9WOIのﾊﾞｰｼﾞｮﾝ情報", 235, 55,
               kDlgModalFrame | kDlgCaption | kDlgSysMenu);
  ExpectControls(
      resources::kIdAboutDialog,
      {
          {-1, ControlKind::kIcon, "128", 11, 17, 20, 20, 0},
          {-1, ControlKind::kStatic, "VideoZC9WOI Version 1.0", 40, 10, 119, 8, kNoPrefix | kGroup},
          {1, ControlKind::kPushButton, "OK", 178, 7, 50, 14, kDefault | kTabStop | kGroup},
          // The executable's version record, under the title.
          {-1, ControlKind::kStatic, "VideoZC9WOI ｱﾌﾟﾘｹｰｼｮﾝ 1.0.0.1", 40, 22, 130, 8, kNoPrefix},
          {-1, ControlKind::kStatic, "ZC9カメラ取込", 40, 34, 130, 8, kNoPrefix},
      });
}

TEST(DialogTemplates, TermsDialog) {
  ExpectDialog(resources::kIdTermsDialog, "ZEB Sample Program.", 213, 232,
               kDlgModalFrame | kDlgCaption | kDlgSysMenu);
  ExpectControls(
      resources::kIdTermsDialog,
      {
          {1, ControlKind::kPushButton, "同意します", 25, 197, 76, 28, kTabStop},
          {2, ControlKind::kPushButton, "同意しません", 112, 197, 76, 28, kTabStop},
          {-1, ControlKind::kStatic, "以下の利用許諾事項をよくお読みください。", 14, 14, 150, 14, kGroup},
          {resources::TermsDialogIds::kIdc_Terms, ControlKind::kEdit, "", 15, 31, 181, 132,
           kBorder | kMultiline | kReadOnly | kWantReturn | kTabStop},
          {-1, ControlKind::kStatic,
           "上記の利用許諾事項の内容に同意しますか？[同意しない] をクリックするとプログラムを終了します｡", 17,
           171, 166, 23, kGroup},
      });
  const auto& controls = platform::FindDialogTemplate(resources::kIdTermsDialog)->controls;
  EXPECT_FALSE(controls[0].style & kDefault);  // Enter presses it only because it has the focus
  EXPECT_FALSE(controls[3].style & (kVScroll | kAutoHScroll));
}

TEST(DialogTemplates, VideoFileDialog) {
  ExpectDialog(resources::kIdVideoFileDialog, "ビデオ設定ファイルの選択", 342, 110,
               kDlgPopup | kDlgCaption | kDlgSysMenu | kDlgModalFrame);
  ExpectControls(
      resources::kIdVideoFileDialog,
      {
          {-1, ControlKind::kStatic, "ZC9用ビデオ設定ファイルを選択してください。", 16, 14, 266, 18, 0},
          {-1, ControlKind::kStatic, "（アバールデータ製キャプチャカードは利用できません)", 18, 33, 163, 15,
           0},
          {resources::VideoFileDialogIds::kIdc_Path, ControlKind::kEdit, "", 20, 53, 186, 15,
           kBorder | kAutoHScroll},
          {resources::VideoFileDialogIds::kIdc_Browse, ControlKind::kPushButton, "Browse...", 212, 51, 34, 18,
           0},
          {1, ControlKind::kPushButton, "OK", 285, 7, 50, 14, kDefault},
      });
  for (const auto& c : platform::FindDialogTemplate(resources::kIdVideoFileDialog)->controls)
    EXPECT_NE(c.id, 2);
  EXPECT_FALSE(platform::FindDialogTemplate(resources::kIdVideoFileDialog)->controls[2].style & kMultiline);
}

TEST(DialogTemplates, CaptureDialog) {
  ExpectDialog(resources::kIdCaptureDialog, "ZEBSample - ZC9カメラ取込", 526, 461,
               kDlgVisible | kDlgCaption | kDlgSysMenu | kDlgSizingBorder | kDlgMinimizeBox |
                   kDlgMaximizeBox | kDlgAppWindow);
  ExpectControls(
      resources::kIdCaptureDialog,
      {
          {C::kIdc_Grab, ControlKind::kPushButton, "Grab", 63, 4, 47, 18, kTabStop | kDisabled},
          {C::kIdc_Freerun, ControlKind::kPushButton, "Freerun", 115, 4, 47, 18, kTabStop},
          {C::kIdc_TriggerMode, ControlKind::kComboBox, "", 70, 29, 69, 98, kVScroll | kTabStop},
          {C::kIdc_Exposure, ControlKind::kEdit, "", 7, 69, 28, 14,
           kBorder | kReadOnly | kAutoHScroll | kRightText | kTabStop},
          {C::kIdc_ExposureSlider, ControlKind::kTrackbar, "Slider1", 51, 69, 99, 14,
           kAutoTicks | kBothTicks | kTabStop},
          {C::kIdc_Reselect, ControlKind::kPushButton, "ビデオ設定ファイル再選択", 42, 362, 116, 19,
           kTabStop},
          {C::kIdc_SaveImage, ControlKind::kPushButton, "画像ファイル保存", 98, 384, 60, 17, kTabStop},
          {C::kIdc_ZoomOut, ControlKind::kPushButton, "－", 10, 415, 29, 17, kTabStop},
          {C::kIdc_ZoomIn, ControlKind::kPushButton, "＋", 42, 415, 29, 17, kTabStop},
          {C::kIdc_ZoomActual, ControlKind::kPushButton, "x1", 90, 415, 29, 17, kTabStop},
          {C::kIdc_ZoomFit, ControlKind::kPushButton, "Full", 122, 415, 29, 17, kTabStop},
          {C::kIdc_AScope, ControlKind::kCheckBox, "AScope", 3, 445, 53, 11, kTabStop},
          {C::kIdc_View, ControlKind::kHosted, "", 163, 3, 353, 440, kTabStop},
          {C::kIdc_TriggerLabel, ControlKind::kStatic, "トリガモード", 20, 31, 41, 12, kGroup | kRightText},
          {C::kIdc_Time, ControlKind::kEdit, "", 5, 6, 53, 14,
           kBorder | kAutoHScroll | kRightText | kTabStop | kDisabled},
          {-1, ControlKind::kGroupBox, "WOI モード／ウィンドウ", 2, 95, 157, 262, 0},
          {C::kIdc_MsLabel, ControlKind::kStatic, "ms", 37, 71, 14, 12, kGroup},
          {-1, ControlKind::kStatic, "1", 47, 59, 21, 8, kGroup | kCenterText},
          {-1, ControlKind::kStatic, "250", 141, 59, 16, 8, kGroup | kCenterText},
          {-1, ControlKind::kGroupBox, "表示サイズ", 2, 404, 157, 40, 0},
          {-1, ControlKind::kGroupBox, "露光時間(トリガモードのみ有効)", 2, 51, 157, 40, 0},
          {C::kIdc_WoiNormal, ControlKind::kRadioButton, "ノーマル（WOIを使用しない）", 18, 108, 116, 13,
           kGroup},
          {C::kIdc_WoiChunk, ControlKind::kRadioButton, "WOI\u3000CHUNKモード", 19, 126, 116, 13, 0},
          {C::kIdc_WoiList, ControlKind::kListView, "List1", 9, 171, 142, 178,
           kReport | kSingleSel | kTabStop},
          {C::kIdc_WoiEdit, ControlKind::kCheckBox, "WOIウィンドウ設定", 11, 141, 98, 24,
           kPushLike | kTabStop},
          {C::kIdc_Busy, ControlKind::kStatic, "", 114, 149, 42, 16, kGroup},
      });
  const auto& controls = platform::FindDialogTemplate(resources::kIdCaptureDialog)->controls;
  EXPECT_FALSE(controls[21].style & kTabStop);  // 1004: the group is reached by its arrow keys
  EXPECT_FALSE(controls[22].style & kGroup);    // 1006 continues the group of 1004
  EXPECT_FALSE(controls[23].style & kGroup);    // so do the list
  EXPECT_FALSE(controls[24].style & kGroup);    // and 1061, up to 1062
  EXPECT_EQ(controls[12].className, components::kImageViewControlKind);
  EXPECT_FALSE(controls[12].initData.empty());
  EXPECT_FALSE(platform::FindDialogTemplate(resources::kIdCaptureDialog)->style & kDlgModalFrame);
}

TEST(Resources, StringIconAndVersionRecord) {
  EXPECT_EQ(platform::LoadString(resources::kIdsAboutBox), "VideoZC9WOI のﾊﾞｰｼﾞｮﾝ情報(&A)...");
  // An id without a string gives an empty string, not an error.
  EXPECT_EQ(platform::LoadString(9999), "");

  // The order counts: the 32 pixel image comes first, then the 16 pixel one.
  const std::vector<QImage> images = resources::ApplicationIconImages();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].size(), QSize(32, 32));
  EXPECT_EQ(images[1].size(), QSize(16, 16));
  for (const QImage& image : images) {
    // Indexed8 stores one byte per pixel as an index into the colour table, so more than 256
    // colours could not be addressed.
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_LE(image.colorCount(), 256);
  }
  const platform::IconHandle icon = platform::LoadIconResource(resources::kIdApplicationIcon);
  ASSERT_NE(icon, nullptr);
  // Loading the same id again must return the same handle, so handles can be compared. An unknown
  // id gives null.
  EXPECT_EQ(platform::LoadIconResource(resources::kIdApplicationIcon), icon);
  EXPECT_EQ(platform::LoadIconResource(1), nullptr);
  // One handle stands for both sizes: the QIcon behind it has to offer 32 and 16 pixels.
  const QIcon* qicon = platform::IconFromHandle(icon);
  ASSERT_NE(qicon, nullptr);
  EXPECT_TRUE(qicon->availableSizes().contains(QSize(32, 32)));
  EXPECT_TRUE(qicon->availableSizes().contains(QSize(16, 16)));

  const resources::VersionInfo& v = resources::ProgramVersion();
  EXPECT_EQ(v.fileVersion, (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(v.productVersion, (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(v.language, 0x0411);
  EXPECT_EQ(v.codePage, 1200);
  EXPECT_EQ(v.internalName, "VideoZC9WOI");
  EXPECT_EQ(v.originalFilename, "VideoZC9WOI.EXE");
  EXPECT_EQ(v.productName, "VideoZC9WOI ｱﾌﾟﾘｹｰｼｮﾝ");
  EXPECT_EQ(v.companyName, "");
  EXPECT_EQ(v.legalTrademarks, "");
}

// The copy of the record in the executable's note is JSON that tools can read,
// and says what the record says.
TEST(Resources, VersionRecordNoteIsJsonOfTheRecord) {
  QJsonParseError error{};
  const std::string_view text = resources::PackageNoteText();
  // A string_view need not end in a zero byte, so the length is passed along with the pointer.
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
  // Stops here on a parse error, since every field of an empty document would read as "" and bury
  // the cause under further failures.
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
  const QJsonObject note = doc.object();
  const resources::VersionInfo& v = resources::ProgramVersion();
  // A key that is absent or whose value is not a string reads as "". The versions therefore have
  // to be JSON strings: a bare number would not match.
  auto field = [&](const char* key) { return note.value(QLatin1String(key)).toString().toStdString(); };
  EXPECT_EQ(field("type"), "deb");
  EXPECT_EQ(field("name"), "videozc9woi");
  EXPECT_EQ(field("version"), v.productVersionText);
  EXPECT_EQ(field("FileVersion"), v.fileVersionText);
  EXPECT_EQ(field("ProductVersion"), v.productVersionText);
  EXPECT_EQ(field("ProductName"), v.productName);
  EXPECT_EQ(field("FileDescription"), v.fileDescription);
  EXPECT_EQ(field("CompanyName"), "");
  EXPECT_EQ(field("InternalName"), v.internalName);
  EXPECT_EQ(field("OriginalFilename"), v.originalFilename);
  // Language and code page of the record as four hex digits each: 0x0411 gives "0411", and 1200 is
  // 0x04b0, giving "04b0".
  EXPECT_EQ(field("Translation"), "041104b0");
}

TEST(DialogUnits, ComeFromTheJapaneseDialogFont) {
  const QFont font = platform::DialogFont("ＭＳ Ｐゴシック", 9);
  // QFontInfo reports the font really used, while QFont::family would only repeat the name asked
  // for. The test therefore needs this font installed.
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(font.pixelSize(), 12);  // 9 points at 96 dots per inch

  const QFontMetrics metrics(font);
  // The width of all 52 letters in one string, capitals and small letters.
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const platform::BaseUnits units = platform::MeasureBaseUnits("ＭＳ Ｐゴシック", 9);
  // The mean letter width, rounded to the nearest pixel. Dividing by 26 gives the width of two
  // letters, and adding 1 before halving rounds up: 338 / 26 = 13, (13 + 1) / 2 = 7, while 312 /
  // 26 = 12 gives 6.
  EXPECT_EQ(units.x, (letters / 26 + 1) / 2);
  EXPECT_EQ(units.y, metrics.height());
  // The formula above would follow any font, so these bounds also catch one that is far too narrow
  // or too wide.
  EXPECT_GE(units.x, 4);
  EXPECT_LE(units.x, 10);

  // The base units are given here and not measured, so these results do not depend on the font.
  struct Case {
    int dlu;
    platform::BaseUnits base;
    int x, y;
  };
  // Across, a unit is a quarter of base x; down, an eighth of base y. With {6, 12}, 526 gives 526
  // * 6 / 4 = 789 and 526 * 12 / 8 = 789. Fractions are dropped: 461 * 7 / 4 = 806.75 gives 806,
  // 461 * 15 / 8 = 864.375 gives 864, and 1 with {6, 13} gives 1 from both 1.5 and 1.625.
  for (const Case& c : {Case{4, {6, 12}, 6, 6}, Case{8, {6, 12}, 12, 12}, Case{526, {6, 12}, 789, 789},
                        Case{461, {7, 15}, 806, 864}, Case{1, {6, 13}, 1, 1}, Case{0, {6, 12}, 0, 0}}) {
    EXPECT_EQ(platform::DluToPixelX(c.dlu, c.base), c.x) << c.dlu;
    EXPECT_EQ(platform::DluToPixelY(c.dlu, c.base), c.y) << c.dlu;
  }
}

}  // namespace
