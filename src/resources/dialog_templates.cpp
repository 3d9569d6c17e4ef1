#include "resources/dialog_templates.h"

#include <string_view>

#include "components/class_ids.h"
#include "platform/messages.h"
#include "resources/control_ids.h"
#include "resources/version_info.h"

namespace resources {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
using platform::MakeControl;

// Dialog puts this typeface, at 9 points, into each template, so a change here reaches all five
// dialogs.
constexpr const char* kDialogFont = "ＭＳ Ｐゴシック";
// The id of controls that are not looked up by number. Several controls in one dialog share it, so
// a control that code must find needs an id of its own.
constexpr int kNone = -1;

// Leaves the list of controls for the caller to fill. The numbers cx and cy are the dialog's width
// and height, in the same units as the control positions.
DialogTemplate Dialog(int id, std::string caption, int cx, int cy, std::uint32_t style) {
  DialogTemplate t;
  t.id = id;
  t.caption = std::move(caption);
  t.cx = cx;
  t.cy = cy;
  t.fontName = kDialogFont;
  t.pointSize = 9;
  t.style = style;
  return t;
}

}  // namespace

// The result is 26 bytes with no terminating NUL, so a reader must go by the vector's size. A
// string_view iterator does not convert to a byte, so the braces choose the range constructor and
// not a list of two elements.
std::vector<std::uint8_t> ImageViewInitData() {
  constexpr std::string_view kText = "zoom=1\nbackground=#404040\n";
  return {kText.begin(), kText.end()};
}

DialogTemplate AboutDialogTemplate() {
  using namespace platform;
  DialogTemplate t =
      Dialog(kIdAboutDialog, "VideoZC9WOIのﾊﾞｰｼﾞｮﾝ情報", 235, 55, kDlgModalFrame | kDlgCaption | kDlgSysMenu);
  t.controls = {
      MakeControl(kNone, ControlKind::kIcon, "128", 11, 17, 20, 20),
      MakeControl(kNone, ControlKind::kStatic, "VideoZC9WOI Version 1.0", 40, 10, 119, 8, kNoPrefix | kGroup),
      MakeControl(kIdOk, ControlKind::kPushButton, "OK", 178, 7, 50, 14, kDefault | kTabStop | kGroup),
  };
  // Below the title, the executable's version record: product and full version,
  // what the file is. Static text cannot take the focus, so the tab order and
  // the default button stay as they are.
  const VersionInfo& v = ProgramVersion();
  t.controls.push_back(MakeControl(kNone, ControlKind::kStatic,
                                   std::string(v.productName) + " " + std::string(v.productVersionText), 40,
                                   22, 130, 8, kNoPrefix));
  t.controls.push_back(
      MakeControl(kNone, ControlKind::kStatic, std::string(v.fileDescription), 40, 34, 130, 8, kNoPrefix));
  return t;
}

DialogTemplate TermsDialogTemplate() {
  using namespace platform;
  DialogTemplate t =
      Dialog(kIdTermsDialog, "ZEB Sample Program.", 213, 232, kDlgModalFrame | kDlgCaption | kDlgSysMenu);
  t.controls = {
      MakeControl(kIdOk, ControlKind::kPushButton, "同意します", 25, 197, 76, 28, kTabStop),
      MakeControl(kIdCancel, ControlKind::kPushButton, "同意しません", 112, 197, 76, 28, kTabStop),
      MakeControl(kNone, ControlKind::kStatic, "以下の利用許諾事項をよくお読みください。", 14, 14, 150, 14,
                  kGroup),
      MakeControl(TermsDialogIds::kIdc_Terms, ControlKind::kEdit, "", 15, 31, 181, 132,
                  kBorder | kMultiline | kReadOnly | kWantReturn | kTabStop),
      MakeControl(kNone, ControlKind::kStatic,
                  "上記の利用許諾事項の内容に同意しますか？[同意しない] "
                  "をクリックするとプログラムを終了します｡",
                  17, 171, 166, 23, kGroup),
  };
  return t;
}

DialogTemplate VideoFileDialogTemplate() {
  using namespace platform;
  DialogTemplate t = Dialog(kIdVideoFileDialog, "ビデオ設定ファイルの選択", 342, 110,
                            kDlgPopup | kDlgCaption | kDlgSysMenu | kDlgModalFrame);
  // The edit and both buttons are tab stops so the dialog can be used from
  // the keyboard alone.
  t.controls = {
      MakeControl(kNone, ControlKind::kStatic, "ZC9用ビデオ設定ファイルを選択してください。", 16, 14, 266,
                  18),
      MakeControl(kNone, ControlKind::kStatic, "（アバールデータ製キャプチャカードは利用できません)", 18, 33,
                  163, 15),
      MakeControl(VideoFileDialogIds::kIdc_Path, ControlKind::kEdit, "", 20, 53, 186, 15,
                  kBorder | kAutoHScroll | kTabStop),
      MakeControl(VideoFileDialogIds::kIdc_Browse, ControlKind::kPushButton, "Browse...", 212, 51, 34, 18,
                  kTabStop),
      MakeControl(kIdOk, ControlKind::kPushButton, "OK", 285, 7, 50, 14, kDefault | kTabStop),
  };
  return t;
}

DialogTemplate RecordDialogTemplate() {
  using namespace platform;
  using R = RecordDialogIds;
  // Fixed size, owned by the capture dialog; the radio buttons and their
  // fields form one group, closed by the next label.
  DialogTemplate t =
      Dialog(kIdRecordDialog, "録画", 236, 176, kDlgPopup | kDlgCaption | kDlgSysMenu | kDlgModalFrame);
  t.controls = {
      MakeControl(kNone, ControlKind::kStatic, "保存先フォルダ:", 8, 8, 80, 8),
      MakeControl(R::kIdc_Folder, ControlKind::kEdit, "", 8, 19, 172, 14, kBorder | kAutoHScroll | kTabStop),
      MakeControl(R::kIdc_FolderBrowse, ControlKind::kPushButton, "参照...", 184, 18, 44, 16, kTabStop),
      MakeControl(kNone, ControlKind::kStatic, "ファイル名:", 8, 42, 50, 8),
      MakeControl(R::kIdc_BaseName, ControlKind::kEdit, "", 62, 40, 80, 14,
                  kBorder | kAutoHScroll | kTabStop),
      MakeControl(kNone, ControlKind::kStatic, "+ 6桁の番号 + 拡張子", 146, 42, 84, 8),
      MakeControl(kNone, ControlKind::kStatic, "形式:", 8, 62, 50, 8),
      MakeControl(R::kIdc_Format, ControlKind::kComboBox, "", 62, 60, 60, 60, kTabStop),
      MakeControl(R::kIdc_ByCount, ControlKind::kRadioButton, "枚数で", 8, 82, 50, 10, kGroup | kTabStop),
      MakeControl(R::kIdc_Count, ControlKind::kEdit, "", 62, 80, 50, 14, kBorder | kTabStop),
      MakeControl(kNone, ControlKind::kStatic, "枚", 116, 82, 20, 8),
      MakeControl(R::kIdc_ByTime, ControlKind::kRadioButton, "時間で", 8, 100, 50, 10),
      MakeControl(R::kIdc_Seconds, ControlKind::kEdit, "", 62, 98, 50, 14, kBorder | kTabStop),
      MakeControl(kNone, ControlKind::kStatic, "秒", 116, 100, 20, 8),
      MakeControl(kNone, ControlKind::kStatic, "間引き:", 8, 120, 50, 8, kGroup),
      MakeControl(R::kIdc_Every, ControlKind::kEdit, "", 62, 118, 30, 14, kBorder | kTabStop),
      MakeControl(kNone, ControlKind::kStatic, "枚ごとに1枚を保存", 96, 120, 90, 8),
      MakeControl(R::kIdc_Source, ControlKind::kStatic, "", 8, 138, 220, 16),
      MakeControl(kIdOk, ControlKind::kPushButton, "開始", 124, 156, 50, 14, kDefault | kTabStop | kGroup),
      MakeControl(kIdCancel, ControlKind::kPushButton, "キャンセル", 178, 156, 50, 14, kTabStop),
  };
  return t;
}

DialogTemplate CaptureDialogTemplate() {
  using namespace platform;
  using C = CaptureDialogIds;
  DialogTemplate t = Dialog(kIdCaptureDialog, "ZEBSample - ZC9カメラ取込", 526, 461,
                            kDlgVisible | kDlgCaption | kDlgSysMenu | kDlgSizingBorder | kDlgMinimizeBox |
                                kDlgMaximizeBox | kDlgAppWindow);

  ControlTemplate view = MakeControl(C::kIdc_View, ControlKind::kHosted, "", 163, 3, 353, 440, kTabStop);
  view.className = components::kImageViewControlKind;
  view.initData = ImageViewInitData();

  t.controls = {
      MakeControl(C::kIdc_Grab, ControlKind::kPushButton, "Grab", 63, 4, 47, 18, kTabStop | kDisabled),
      MakeControl(C::kIdc_Freerun, ControlKind::kPushButton, "Freerun", 115, 4, 47, 18, kTabStop),
      // 98 is the height with the list open.
      MakeControl(C::kIdc_TriggerMode, ControlKind::kComboBox, "", 70, 29, 69, 98, kVScroll | kTabStop),
      MakeControl(C::kIdc_Exposure, ControlKind::kEdit, "", 7, 69, 28, 14,
                  kBorder | kReadOnly | kAutoHScroll | kRightText | kTabStop),
      MakeControl(C::kIdc_ExposureSlider, ControlKind::kTrackbar, "Slider1", 51, 69, 99, 14,
                  kAutoTicks | kBothTicks | kTabStop),
      MakeControl(C::kIdc_Reselect, ControlKind::kPushButton, "ビデオ設定ファイル再選択", 42, 362, 116, 19,
                  kTabStop),
      MakeControl(C::kIdc_SaveImage, ControlKind::kPushButton, "画像ファイル保存", 98, 384, 60, 17, kTabStop),
      MakeControl(C::kIdc_ZoomOut, ControlKind::kPushButton, "－", 10, 415, 29, 17, kTabStop),
      MakeControl(C::kIdc_ZoomIn, ControlKind::kPushButton, "＋", 42, 415, 29, 17, kTabStop),
      MakeControl(C::kIdc_ZoomActual, ControlKind::kPushButton, "x1", 90, 415, 29, 17, kTabStop),
      MakeControl(C::kIdc_ZoomFit, ControlKind::kPushButton, "Full", 122, 415, 29, 17, kTabStop),
      MakeControl(C::kIdc_AScope, ControlKind::kCheckBox, "AScope", 3, 445, 53, 11, kTabStop),
      view,
      MakeControl(C::kIdc_TriggerLabel, ControlKind::kStatic, "トリガモード", 20, 31, 41, 12,
                  kGroup | kRightText),
      MakeControl(C::kIdc_Time, ControlKind::kEdit, "", 5, 6, 53, 14,
                  kBorder | kAutoHScroll | kRightText | kTabStop | kDisabled),
      MakeControl(kNone, ControlKind::kGroupBox, "WOI モード／ウィンドウ", 2, 95, 157, 262),
      MakeControl(C::kIdc_MsLabel, ControlKind::kStatic, "ms", 37, 71, 14, 12, kGroup),
      MakeControl(kNone, ControlKind::kStatic, "1", 47, 59, 21, 8, kGroup | kCenterText),
      MakeControl(kNone, ControlKind::kStatic, "250", 141, 59, 16, 8, kGroup | kCenterText),
      MakeControl(kNone, ControlKind::kGroupBox, "表示サイズ", 2, 404, 157, 40),
      MakeControl(kNone, ControlKind::kGroupBox, "露光時間(トリガモードのみ有効)", 2, 51, 157, 40),
      MakeControl(C::kIdc_WoiNormal, ControlKind::kRadioButton, "ノーマル（WOIを使用しない）", 18, 108, 116,
                  13, kGroup),
      MakeControl(C::kIdc_WoiChunk, ControlKind::kRadioButton, "WOI　CHUNKモード", 19, 126, 116, 13),
      MakeControl(C::kIdc_WoiList, ControlKind::kListView, "List1", 9, 171, 142, 178,
                  kReport | kSingleSel | kTabStop),
      MakeControl(C::kIdc_WoiEdit, ControlKind::kCheckBox, "WOIウィンドウ設定", 11, 141, 98, 24,
                  kPushLike | kTabStop),
      MakeControl(C::kIdc_Busy, ControlKind::kStatic, "", 114, 149, 42, 16, kGroup),
  };
  return t;
}

}  // namespace resources
