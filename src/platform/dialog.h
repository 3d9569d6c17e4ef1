#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/component.h"
#include "platform/messages.h"

namespace platform {

class BusyWorker;
class DataExchange;
class DialogWindow;  // the Qt window of a dialog (internal)

// A loaded icon resource (opaque to the application).
using IconHandle = const void*;
IconHandle LoadIconResource(int id);

// A control's rectangle, in pixels.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// The screens present now, each as its whole area in screen coordinates.
std::vector<Rect> ScreenAreas();

// The stand-in for a window's system menu: the standard window commands plus
// the items the dialog appends. Users open it with a right click on the dialog's
// free area, Alt+Space, Shift+F10 or the menu key; a choice reaches the dialog as Msg::SysCommand.
class SystemMenu {
 public:
  struct Item {
    unsigned id = 0;  // 0 for a separator
    std::string text;
    bool enabled = true;
    bool checkable = false;  // shown with a check mark when checked
    bool checked = false;
  };
  void AppendSeparator() { items_.push_back({0, {}}); }
  void AppendItem(unsigned id, std::string text) { items_.push_back({id, std::move(text)}); }
  void AppendCheckItem(unsigned id, std::string text, bool checked) {
    items_.push_back({id, std::move(text), true, true, checked});
  }
  // A disabled item is shown greyed and cannot be chosen.
  void EnableItem(unsigned id, bool enable) {
    for (Item& item : items_) {
      if (item.id == id) item.enabled = enable;
    }
  }
  // The check mark of an item appended with AppendCheckItem; others are left as they are.
  void CheckItem(unsigned id, bool checked) {
    for (Item& item : items_)
      if (item.id == id && item.checkable) item.checked = checked;
  }
  const std::vector<Item>& Items() const { return items_; }

 private:
  std::vector<Item> items_;
};

// A modal dialog built from a template. Derived classes replace the few virtual
// operations they need and route messages through a static table (routing.h).
class Dialog {
 public:
  explicit Dialog(int templateId, Dialog* parent = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Creates the window and its controls, initialises, shows and runs the modal
  // loop. Returns the EndDialog result; -1 when the window or a hosted control
  // could not be created (then InitializeDialog never ran and nothing was shown).
  int RunModal();
  void EndDialog(int result);
  bool IsEnded() const { return ended_; }
  int Result() const { return result_; }
  bool HasWindow() const { return window_ != nullptr; }
  // The thread that runs this dialog's busy waits (platform::RunBusy), made
  // at the first; it lives as long as the dialog, or as a wait still using it.
  std::shared_ptr<BusyWorker> BusyThread();

  // Data exchange in one direction each.
  bool ReadControls();
  void WriteControls();

  // Controls by id.
  void EnableControl(int id, bool enable);
  bool IsControlEnabled(int id) const;
  void SetControlText(int id, std::string_view text);
  // The text shown when the mouse rests on the control; empty for none.
  void SetControlToolTip(int id, std::string_view text);
  void FocusControl(int id);
  void SelectAllText(int id);  // edits
  bool IsButtonChecked(int id) const;
  void CheckButton(int id, bool check);
  // The control's window rectangle in the dialog's client coordinates.
  Rect GetControlRect(int id) const;
  void MoveControl(int id, const Rect& rect, bool repaint);
  // The object of a hosted control (control 1000's view), or null.
  IComponent* HostedObject(int id) const;

  // Drop-down list combo box.
  void ComboResetContent(int id);
  int ComboAddString(int id, std::string_view text);
  void ComboSetCurSel(int id, int index);  // -1 or an index that does not exist: no selection

  // Window.
  void SetTimer(std::uintptr_t id, unsigned milliseconds);
  void KillTimer(std::uintptr_t id);
  bool HasTimer(std::uintptr_t id) const;
  bool IsMinimized() const;
  int ClientWidth() const;
  int ClientHeight() const;
  // The window is never made smaller than shows every control but `exceptId`
  // (one that follows the window's size) whole, with as much room to the
  // right and below as the controls keep to the left and top edges.
  void KeepControlsInView(int exceptId);
  // The window's client area in screen coordinates as it is when neither
  // minimised nor maximised. Set while the dialog initialises, the window
  // starts there instead of where the platform would place it.
  Rect GetWindowPlacement() const;
  void SetWindowPlacement(const Rect& rect);
  SystemMenu* GetSystemMenu();  // null when the template has no system menu
  void SetIcon(IconHandle icon, bool big);

  // Paints the icon of a minimised window (OnPaint while minimised).
  void EraseIconBackground();
  void DrawIcon(int x, int y, IconHandle icon);

  // Delivers a message as the platform would: the filter for key messages,
  // then the routing table, then default handling. Errors that no handler
  // catches end at this dispatch and are shown as "エラー" with the status.
  std::intptr_t SendMessage(const Message& message);

 protected:
  virtual void ExchangeData(DataExchange& dx);
  // The platform's part: WriteControls(). Derived classes call it first.
  virtual bool InitializeDialog();
  // Key messages before they reach the focused control. The platform's own
  // pre-translation (Enter presses the default button, Escape cancels) runs in
  // PreTranslateMessage; returning true means the message was handled.
  virtual bool FilterMessage(const Message& message);
  bool PreTranslateMessage(const Message& message);
  // The platform's OK (read the controls, end with 1) and cancel (end with 2).
  virtual void OnOK();
  virtual void OnCancel();

  // The routing table of the class; returns true when an entry took the message.
  virtual bool RouteMessage(const Message& message, std::intptr_t& result);
  // Default handling of the message being routed (for handlers that pass it on).
  void Default();

 private:
  friend class DialogWindow;
  friend DialogWindow* WindowOf(const Dialog& dialog);
  friend class DataExchange;
  friend class DialogDriver;  // the tests' reader of the template id and the icons
  friend void RunBusyCall(Dialog& owner, const std::function<void()>& work);
  std::intptr_t DefaultHandling(const Message& message);
  void ApplyIcon();
  void ReportUncaught(Status status, std::string_view description);
  void PlaceOverOwner();

  int templateId_;
  Dialog* parent_;
  std::unique_ptr<DialogWindow> window_;
  std::unique_ptr<SystemMenu> systemMenu_;
  const Message* current_ = nullptr;  // the message being routed
  bool defaultDone_ = false;
  bool ended_ = false;
  int result_ = 0;
  bool reportingError_ = false;             // an uncaught error's message box is open
  bool readingControls_ = false;            // a read of the controls (and its message) is running
  int busyWaits_ = 0;                       // busy waits running (RunBusyCall)
  std::shared_ptr<BusyWorker> busyWorker_;  // made at the first busy wait
  IconHandle bigIcon_ = nullptr;
  IconHandle smallIcon_ = nullptr;
  bool placed_ = false;  // SetWindowPlacement chose the window's place
};

}  // namespace platform
