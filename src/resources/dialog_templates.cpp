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

constexpr const char* kDialogFont = "ＭＳ Ｐゴシック";
constexpr int kNone = -1;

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

std::vector<std::uint8_t> ImageViewInitData() {
  constexpr std::string_view kText = "zoom=1\nbackground=#404040\n";
  return {kText.begin(), kText.end()};
}

DialogTemplate AboutDialogTemplate() {
  using namespace platform;
  DialogTemplate t =
      Dialog(kIdAboutDialog, "VideoZC9WOIのﾊﾞｰｼﾞｮﾝ情報", 235, 55, kDlgModalFrame | kDlgCaption | kDlgSysMenu);
  t.controls = {
      MakeControl(kNone, ControlKind::Icon, "128", 11, 17, 20, 20),
      MakeControl(kNone, ControlKind::Static, "VideoZC9WOI Version 1.0", 40, 10, 119, 8, kNoPrefix | kGroup),
      MakeControl(kIdOk, ControlKind::PushButton, "OK", 178, 7, 50, 14, kDefault | kTabStop | kGroup),
  };
  // Below the title, the executable's version record: product and full version,
  // what the file is. Static text cannot take the focus, so the tab order and
  // the default button stay as they are.
  const VersionInfo& v = ProgramVersion();
  t.controls.push_back(MakeControl(kNone, ControlKind::Static,
                                   std::string(v.productName) + " " + std::string(v.productVersionText), 40,
                                   22, 130, 8, kNoPrefix));
  t.controls.push_back(
      MakeControl(kNone, ControlKind::Static, std::string(v.fileDescription), 40, 34, 130, 8, kNoPrefix));
  return t;
}

DialogTemplate TermsDialogTemplate() {
  using namespace platform;
  DialogTemplate t =
      Dialog(kIdTermsDialog, "ZEB Sample Program.", 213, 232, kDlgModalFrame | kDlgCaption | kDlgSysMenu);
  t.controls = {
      MakeControl(kIdOk, ControlKind::PushButton, "同意します", 25, 197, 76, 28, kTabStop),
      MakeControl(kIdCancel, ControlKind::PushButton, "同意しません", 112, 197, 76, 28, kTabStop),
      MakeControl(kNone, ControlKind::Static, "以下の利用許諾事項をよくお読みください。", 14, 14, 150, 14,
                  kGroup),
      MakeControl(TermsDialogIds::kIdc_Terms, ControlKind::Edit, "", 15, 31, 181, 132,
                  kBorder | kMultiline | kReadOnly | kWantReturn | kTabStop),
      MakeControl(kNone, ControlKind::Static,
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
      MakeControl(kNone, ControlKind::Static, "ZC9用ビデオ設定ファイルを選択してください。", 16, 14, 266, 18),
      MakeControl(kNone, ControlKind::Static, "（アバールデータ製キャプチャカードは利用できません)", 18, 33,
                  163, 15),
      MakeControl(VideoFileDialogIds::kIdc_Path, ControlKind::Edit, "", 20, 53, 186, 15,
                  kBorder | kAutoHScroll | kTabStop),
      MakeControl(VideoFileDialogIds::kIdc_Browse, ControlKind::PushButton, "Browse...", 212, 51, 34, 18,
                  kTabStop),
      MakeControl(kIdOk, ControlKind::PushButton, "OK", 285, 7, 50, 14, kDefault | kTabStop),
  };
  return t;
}

DialogTemplate RecordDialogTemplate() {
  using namespace platform;
  using R = RecordDialogIds;
  // Fixed size, owned by the capture dialog; the radio buttons and their
  // fields form one group, closed by the next label.
  DialogTemplate t =
      Dialog(kIdRecordDialog, "録画", 236, 158, kDlgPopup | kDlgCaption | kDlgSysMenu | kDlgModalFrame);
  t.controls = {
      MakeControl(kNone, ControlKind::Static, "保存先フォルダ:", 8, 8, 80, 8),
      MakeControl(R::kIdc_Folder, ControlKind::Edit, "", 8, 19, 172, 14, kBorder | kAutoHScroll | kTabStop),
      MakeControl(R::kIdc_FolderBrowse, ControlKind::PushButton, "参照...", 184, 18, 44, 16, kTabStop),
      MakeControl(kNone, ControlKind::Static, "ファイル名:", 8, 42, 50, 8),
      MakeControl(R::kIdc_BaseName, ControlKind::Edit, "", 62, 40, 80, 14, kBorder | kAutoHScroll | kTabStop),
      MakeControl(R::kIdc_NameEnding, ControlKind::Static, "+ 6桁の番号 + 拡張子", 146, 42, 84, 8),
      MakeControl(kNone, ControlKind::Static, "形式:", 8, 62, 50, 8),
      MakeControl(R::kIdc_Format, ControlKind::ComboBox, "", 62, 60, 166, 80, kTabStop),
      MakeControl(R::kIdc_ByCount, ControlKind::RadioButton, "枚数で", 8, 82, 50, 10, kGroup | kTabStop),
      MakeControl(R::kIdc_Count, ControlKind::Edit, "", 62, 80, 50, 14, kBorder | kTabStop),
      MakeControl(kNone, ControlKind::Static, "枚", 116, 82, 20, 8),
      MakeControl(R::kIdc_ByTime, ControlKind::RadioButton, "時間で", 8, 100, 50, 10),
      MakeControl(R::kIdc_Seconds, ControlKind::Edit, "", 62, 98, 50, 14, kBorder | kTabStop),
      MakeControl(kNone, ControlKind::Static, "秒", 116, 100, 20, 8),
      MakeControl(kNone, ControlKind::Static, "間引き:", 8, 120, 50, 8, kGroup),
      MakeControl(R::kIdc_Every, ControlKind::Edit, "", 62, 118, 30, 14, kBorder | kTabStop),
      MakeControl(kNone, ControlKind::Static, "枚ごとに1枚を保存", 96, 120, 90, 8),
      MakeControl(kIdOk, ControlKind::PushButton, "開始", 124, 138, 50, 14, kDefault | kTabStop | kGroup),
      MakeControl(kIdCancel, ControlKind::PushButton, "キャンセル", 178, 138, 50, 14, kTabStop),
  };
  return t;
}

DialogTemplate CaptureDialogTemplate() {
  using namespace platform;
  using C = CaptureDialogIds;
  DialogTemplate t = Dialog(kIdCaptureDialog, "ZEBSample - ZC9カメラ取込", 526, 461,
                            kDlgVisible | kDlgCaption | kDlgSysMenu | kDlgSizingBorder | kDlgMinimizeBox |
                                kDlgMaximizeBox | kDlgAppWindow);

  ControlTemplate view = MakeControl(C::kIdc_View, ControlKind::Hosted, "", 163, 3, 353, 440, kTabStop);
  view.className = components::kImageViewControlKind;
  view.initData = ImageViewInitData();

  t.controls = {
      MakeControl(C::kIdc_Grab, ControlKind::PushButton, "Grab", 63, 4, 47, 18, kTabStop | kDisabled),
      MakeControl(C::kIdc_Freerun, ControlKind::PushButton, "Freerun", 115, 4, 47, 18, kTabStop),
      // 98 is the height with the list open.
      MakeControl(C::kIdc_TriggerMode, ControlKind::ComboBox, "", 70, 29, 69, 98, kVScroll | kTabStop),
      MakeControl(C::kIdc_Exposure, ControlKind::Edit, "", 7, 69, 28, 14,
                  kBorder | kReadOnly | kAutoHScroll | kRightText | kTabStop),
      MakeControl(C::kIdc_ExposureSlider, ControlKind::Trackbar, "Slider1", 51, 69, 99, 14,
                  kAutoTicks | kBothTicks | kTabStop),
      MakeControl(C::kIdc_Reselect, ControlKind::PushButton, "ビデオ設定ファイル再選択", 42, 362, 116, 19,
                  kTabStop),
      MakeControl(C::kIdc_SaveImage, ControlKind::PushButton, "画像ファイル保存", 98, 384, 60, 17, kTabStop),
      MakeControl(C::kIdc_ZoomOut, ControlKind::PushButton, "－", 10, 415, 29, 17, kTabStop),
      MakeControl(C::kIdc_ZoomIn, ControlKind::PushButton, "＋", 42, 415, 29, 17, kTabStop),
      MakeControl(C::kIdc_ZoomActual, ControlKind::PushButton, "x1", 90, 415, 29, 17, kTabStop),
      MakeControl(C::kIdc_ZoomFit, ControlKind::PushButton, "Full", 122, 415, 29, 17, kTabStop),
      MakeControl(C::kIdc_AScope, ControlKind::CheckBox, "AScope", 3, 445, 53, 11, kTabStop),
      view,
      MakeControl(C::kIdc_TriggerLabel, ControlKind::Static, "トリガモード", 20, 31, 41, 12,
                  kGroup | kRightText),
      MakeControl(C::kIdc_Time, ControlKind::Edit, "", 5, 6, 53, 14,
                  kBorder | kAutoHScroll | kRightText | kTabStop | kDisabled),
      MakeControl(kNone, ControlKind::GroupBox, "WOI モード／ウィンドウ", 2, 95, 157, 262),
      MakeControl(C::kIdc_MsLabel, ControlKind::Static, "ms", 37, 71, 14, 12, kGroup),
      MakeControl(kNone, ControlKind::Static, "1", 47, 59, 21, 8, kGroup | kCenterText),
      MakeControl(kNone, ControlKind::Static, "250", 141, 59, 16, 8, kGroup | kCenterText),
      MakeControl(kNone, ControlKind::GroupBox, "表示サイズ", 2, 404, 157, 40),
      MakeControl(kNone, ControlKind::GroupBox, "露光時間(トリガモードのみ有効)", 2, 51, 157, 40),
      MakeControl(C::kIdc_WoiNormal, ControlKind::RadioButton, "ノーマル（WOIを使用しない）", 18, 108, 116,
                  13, kGroup),
      MakeControl(C::kIdc_WoiChunk, ControlKind::RadioButton, "WOI　CHUNKモード", 19, 126, 116, 13),
      MakeControl(C::kIdc_WoiList, ControlKind::ListView, "List1", 9, 171, 142, 178,
                  kReport | kSingleSel | kTabStop),
      MakeControl(C::kIdc_WoiEdit, ControlKind::CheckBox, "WOIウィンドウ設定", 11, 141, 98, 24,
                  kPushLike | kTabStop),
      MakeControl(C::kIdc_Busy, ControlKind::Static, "", 114, 149, 42, 16, kGroup),
  };
  return t;
}

}  // namespace resources
