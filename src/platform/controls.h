#pragma once

#include <string>
#include <string_view>

#include "platform/messages.h"

namespace platform {

class Dialog;
class ControlWindow;  // the Qt side of a control (internal)

// Base of the control wrappers a dialog keeps as members: not attached until
// the dialog's first data exchange binds it to its control.
class ControlWrapper {
 public:
  ControlWrapper() = default;
  ControlWrapper(const ControlWrapper&) = delete;
  ControlWrapper& operator=(const ControlWrapper&) = delete;
  virtual ~ControlWrapper();

  bool IsAttached() const { return window_ != nullptr; }
  int Id() const;
  WindowHandle Handle() const { return window_; }
  // Attaches to a control; the platform calls it from the data exchange.
  void Attach(ControlWindow* window);
  void Detach() { window_ = nullptr; }

 protected:
  friend class DialogDriver;      // the tests' reader of a control's state
  ControlWindow& Window() const;  // raises ComponentError(E_POINTER) when not attached
  ControlWindow* window_ = nullptr;
};

// The trackbar (slider) control.
class Trackbar : public ControlWrapper {
 public:
  void SetRange(int minimum, int maximum, bool redraw);
  void SetTicFreq(int frequency);
  // The position is limited to the range.
  void SetPos(int position);
  int GetPos() const;
};

// The list view control in report view, with check boxes kept as state images
// (index 1 clear, 2 set).
class ListView : public ControlWrapper {
 public:
  unsigned GetExtendedStyle() const;
  void SetExtendedStyle(unsigned styles);
  int InsertColumn(int index, std::string_view title, int format, int width);
  // The width column index needs to show text whole with the list's font.
  int GetTextColumnWidth(int index, std::string_view text) const;
  // Inserts a row at index (later rows move down); returns its index or -1.
  int InsertItem(int index, std::string_view text);
  bool DeleteAllItems();
  bool SetItemText(int item, int subItem, std::string_view text);
  bool SetItemState(int item, unsigned state, unsigned mask);
  // The row's check box: set when its state image index is other than 1.
  bool GetCheck(int item) const;
  bool SetCheck(int item, bool check);
};

}  // namespace platform
