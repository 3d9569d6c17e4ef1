#pragma once

// Drives a dialog's controls the way a user would, through the real Qt widgets,
// so that the whole path (widget, notification, routing table, handler) runs.
// For tests and benchmarks only: the program does not link it.

#include <cstdint>
#include <string_view>

#include "platform/dialog.h"

class QWidget;

namespace platform {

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

 private:
  Dialog& dialog_;
};

}  // namespace platform
