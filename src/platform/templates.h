#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class ControlKind {
  kPushButton,   // kDefault makes it the default push button
  kCheckBox,     // automatic; kPushLike draws it as a push button
  kRadioButton,  // automatic
  kComboBox,     // drop-down list
  kEdit,
  kTrackbar,
  kListView,  // report view
  kStatic,    // text; kCenter / kRight alignment
  kGroupBox,
  kIcon,    // text holds the icon resource number ("128")
  kHosted,  // a control of a registered kind (className), given initData
};

// Control styles.
enum : std::uint32_t {
  kTabStop = 1u << 0,
  kGroup = 1u << 1,
  kDisabled = 1u << 2,
  kDefault = 1u << 3,  // default push button
  kBorder = 1u << 4,
  kReadOnly = 1u << 5,
  kMultiline = 1u << 6,
  kWantReturn = 1u << 7,  // Enter kept by the control
  kAutoHScroll = 1u << 8,
  kVScroll = 1u << 9,
  kRightText = 1u << 10,  // right-aligned text
  kCenterText = 1u << 11,
  kNoPrefix = 1u << 12,  // "&" is shown, not taken as an access key
  kPushLike = 1u << 13,
  kAutoTicks = 1u << 14,
  kBothTicks = 1u << 15,
  kSingleSel = 1u << 16,
  kReport = 1u << 17,
  kHidden = 1u << 18,
};

// Dialog styles.
enum : std::uint32_t {
  kDlgCaption = 1u << 0,
  kDlgSysMenu = 1u << 1,
  kDlgModalFrame = 1u << 2,
  kDlgSizingBorder = 1u << 3,
  kDlgMinimizeBox = 1u << 4,
  kDlgMaximizeBox = 1u << 5,
  kDlgVisible = 1u << 6,
  kDlgAppWindow = 1u << 7,  // shows in the task bar
  kDlgPopup = 1u << 8,
};

struct ControlTemplate {
  int id = -1;  // -1 for controls without a number
  ControlKind kind = ControlKind::kStatic;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::uint32_t style = 0;
  std::string className;               // Hosted only
  std::vector<std::uint8_t> initData;  // Hosted only: the control's initial property data
};

// A control of a template; className and initData stay empty.
ControlTemplate MakeControl(int id, ControlKind kind, std::string text, int x, int y, int cx, int cy,
                            std::uint32_t style = 0);

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int cx = 0, cy = 0;  // dialog units (client size)
  std::string fontName;
  int pointSize = 9;
  std::uint32_t style = 0;
  std::vector<ControlTemplate> controls;  // template order = tab order = z order
};

// The dialog templates the program carries, by resource number.
void RegisterDialogTemplate(DialogTemplate t);
const DialogTemplate* FindDialogTemplate(int id);

// Strings and icons by resource number.
void RegisterString(int id, std::string text);
std::string LoadString(int id);  // empty when there is none

// Dialog units to pixels from the dialog font's base units:
// base x = average width of the 52 Latin letters, base y = the font's height.
struct BaseUnits {
  int x = 0;
  int y = 0;
};
inline constexpr int DluToPixelX(int dlu, BaseUnits b) { return dlu * b.x / 4; }
inline constexpr int DluToPixelY(int dlu, BaseUnits b) { return dlu * b.y / 8; }
// The base units of a font (the dialog font of a template), measured.
BaseUnits MeasureBaseUnits(const std::string& fontName, int pointSize);

}  // namespace platform
