#pragma once

#include <cstdint>

namespace platform {

// The window messages a dialog's routing table can name.
enum class Msg {
  kCommand,     // id = control, code = notification (kClicked, kSelChange); also menu/accelerator
  kNotify,      // id = control, code = notification (kItemChanged); data = the notification record
  kTimer,       // wParam = timer number
  kHScroll,     // code = scroll code, wParam = position, data = the control's handle
  kSysCommand,  // wParam = command id, lParam = parameter
  kPaint,
  kQueryDragIcon,  // the handler's result is the icon
  kDestroy,
  kSize,          // wParam = size type, lParam = client width, code = client height
  kKeyDown,       // wParam = key code; id = focused control (0 when none)
  kControlEvent,  // id = hosted control, code = event number, data = std::span<const int32_t> of args
};

// Command notification codes.
inline constexpr int kClicked = 0;    // button clicked
inline constexpr int kSelChange = 1;  // combo box selection changed by the user

// Notify codes.
inline constexpr int kItemChanged = -101;  // list view item changed

// Standard command ids.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Keys.
inline constexpr int kKeyReturn = 0x0D;
inline constexpr int kKeyEscape = 0x1B;
inline constexpr int kKeyTab = 0x09;
inline constexpr int kKeySpace = 0x20;
inline constexpr int kKeyLeft = 0x25;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyRight = 0x27;
inline constexpr int kKeyDown = 0x28;
inline constexpr int kKeyPageUp = 0x21;
inline constexpr int kKeyPageDown = 0x22;
inline constexpr int kKeyEnd = 0x23;
inline constexpr int kKeyHome = 0x24;
inline constexpr int kKeyF1 = 0x70;
inline constexpr int kKeyF4 = 0x73;

// System commands (the window menu).
inline constexpr unsigned kScSize = 0xF000;
inline constexpr unsigned kScMove = 0xF010;
inline constexpr unsigned kScMinimize = 0xF020;
inline constexpr unsigned kScMaximize = 0xF030;
inline constexpr unsigned kScClose = 0xF060;
inline constexpr unsigned kScRestore = 0xF120;

// Size notification types.
inline constexpr unsigned kSizeRestored = 0;
inline constexpr unsigned kSizeMinimized = 1;
inline constexpr unsigned kSizeMaximized = 2;

// Trackbar scroll codes.
inline constexpr int kTbLineUp = 0;
inline constexpr int kTbLineDown = 1;
inline constexpr int kTbPageUp = 2;
inline constexpr int kTbPageDown = 3;
inline constexpr int kTbThumbPosition = 4;
inline constexpr int kTbThumbTrack = 5;
inline constexpr int kTbTop = 6;
inline constexpr int kTbBottom = 7;
inline constexpr int kTbEndTrack = 8;

// List view.
inline constexpr unsigned kLvifText = 0x0001;
inline constexpr unsigned kLvifState = 0x0008;
inline constexpr unsigned kLvisFocused = 0x0001;
inline constexpr unsigned kLvisSelected = 0x0002;
inline constexpr unsigned kLvisStateImageMask = 0xF000;
inline constexpr unsigned kLvsExCheckBoxes = 0x0004;
inline constexpr unsigned kLvsExFullRowSelect = 0x0020;
inline constexpr int kLvcfmtLeft = 0;
inline constexpr int kLvcfmtRight = 1;
inline constexpr int kLvcfmtCenter = 2;
inline constexpr unsigned StateImage(unsigned index) { return index << 12; }

// An opaque handle naming a control window (compared, never dereferenced).
using WindowHandle = const void*;

struct Message {
  Msg msg = Msg::kCommand;
  int id = 0;
  int code = 0;
  std::intptr_t wParam = 0;
  std::intptr_t lParam = 0;
  const void* data = nullptr;
};

// The record of a list view's item-changed notification.
struct ListViewNotify {
  int idFrom = 0;
  int code = kItemChanged;
  int item = -1;
  int subItem = 0;
  unsigned newState = 0;
  unsigned oldState = 0;
  unsigned changed = 0;  // mask of what changed; kLvifState for states
};

}  // namespace platform
