#pragma once

// Drives a dialog's controls the way a user would, through the real Qt widgets,
// so that the whole path (widget, notification, routing table, handler) runs.
// For tests and benchmarks only: the program does not link it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/dialog.h"

class QWidget;

namespace platform {

class ControlWindow;

class DialogDriver {
 public:
  explicit DialogDriver(Dialog& dialog) : dialog_(dialog) {}

  Dialog& dialog() const { return dialog_; }
  QWidget* Window() const;
  QWidget* Widget(int id) const;

  // A mouse click on a button, check box or radio button; nothing when disabled.
  void Click(int id);
  // A key press and release to control id (0: the focused control), through the
  // dialog's keyboard filter like a real key.
  void PressKey(int key, int id = 0);
  // The user picks an item of a drop-down list (selection, then kSelChange).
  void SelectComboItem(int id, int index);
  // Opens combo box id's list, moves its highlight to `index` and presses
  // `key` (a kKey code) in the open list, as a user does with the keyboard.
  // Whether the list is still open afterwards is told by IsComboListOpen.
  void PressKeyInOpenList(int id, int index, int key);
  bool IsComboListOpen(int id);
  // Replaces an edit's text (also a read-only one: a test's shortcut).
  void SetEditText(int id, std::string_view text);
  // Drags a trackbar's thumb to position: one notification per position reached, then the release.
  void DragSlider(int id, int position);
  // A click on a list row's check box, and on the row itself.
  void ClickListCheckBox(int id, int row);
  void ClickListRow(int id, int row);
  // One tick of a running timer; false (nothing delivered) when it is not running.
  bool FireTimer(std::uintptr_t id);
  // The period of a running timer in milliseconds; -1 when it is not running.
  int TimerPeriod(std::uintptr_t id) const;
  // The close box.
  void Close();
  void SystemCommand(unsigned id);
  // Resizes the client area; minimise, maximise and restore the window.
  void ResizeClient(int width, int height);
  void Minimize();
  void Maximize();
  void Restore();

  // What the readers below need of the platform's private state.
  static int TemplateIdOf(const Dialog& dialog) { return dialog.templateId_; }
  static IconHandle IconOf(const Dialog& dialog, bool big) {
    return big ? dialog.bigIcon_ : dialog.smallIcon_;
  }
  // Raises ComponentError(E_POINTER) when the wrapper is not attached.
  static ControlWindow& ControlOf(const ControlWrapper& control) { return control.Window(); }

 private:
  Dialog& dialog_;
};

// Readers of what a dialog shows, for tests: the program itself never reads
// these back. Controls that do not exist read as empty, 0 or -1.
int TemplateId(const Dialog& dialog);
// The window's title; the template's caption while there is no window.
std::string Caption(const Dialog& dialog);
IconHandle GetIcon(const Dialog& dialog, bool big);
bool HasControl(const Dialog& dialog, int id);
std::string GetControlText(const Dialog& dialog, int id);
// The text shown when the mouse rests on the control; empty for none.
std::string GetControlToolTip(const Dialog& dialog, int id);
int FocusedControl(const Dialog& dialog);  // 0 when none of the dialog's numbered controls has focus
WindowHandle ControlHandle(const Dialog& dialog, int id);
int ComboGetCount(const Dialog& dialog, int id);
std::string ComboGetItemText(const Dialog& dialog, int id, int index);
int ComboGetCurSel(const Dialog& dialog, int id);         // -1: no selection
bool IsItemEnabled(const SystemMenu& menu, unsigned id);  // false for an item that is not there
bool IsItemChecked(const SystemMenu& menu, unsigned id);  // false for an item that is not there

// Readers of a trackbar and a list view; like the wrappers' own operations
// they raise ComponentError: E_POINTER when not attached, E_NOINTERFACE for
// another kind of control.
int GetRangeMin(const Trackbar& trackbar);
int GetRangeMax(const Trackbar& trackbar);
int GetTicFreq(const Trackbar& trackbar);
int GetColumnCount(const ListView& list);
std::string GetColumnTitle(const ListView& list, int index);
int GetColumnWidth(const ListView& list, int index);
int GetItemCount(const ListView& list);
std::string GetItemText(const ListView& list, int item, int subItem);
unsigned GetItemState(const ListView& list, int item, unsigned mask);
// Removes a row (later rows move up); false when there is none at index.
bool DeleteItem(ListView& list, int index);

}  // namespace platform
