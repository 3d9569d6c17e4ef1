#pragma once

// The Qt side of one control of a dialog (platform internal): the widget made
// from its template entry, the state the widget does not keep itself, and the
// notifications it sends to the dialog.

#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/component.h"
#include "platform/event_source.h"
#include "platform/messages.h"
#include "platform/templates.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QTreeWidget;
class QWidget;

namespace platform {

class ControlWrapper;
class Dialog;
class DialogWindow;

class ControlWindow {
 public:
  // Makes the control's widget inside `owner`. For a hosted control whose kind
  // cannot be created, returns null and sets *status.
  static std::unique_ptr<ControlWindow> Create(DialogWindow& owner, const ControlTemplate& t, BaseUnits units,
                                               Status* status);
  ~ControlWindow();
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;

  int Id() const { return id_; }
  ControlKind Kind() const { return kind_; }
  std::uint32_t Style() const { return style_; }
  bool StartsGroup() const { return (style_ & kGroup) != 0; }
  QWidget* Widget() const { return widget_; }
  Dialog& dialog() const;
  DialogWindow& Owner() const { return owner_; }

  // Typed views of the widget; null when the control is of another kind.
  QAbstractButton* Button() const;
  QComboBox* Combo() const;
  QLineEdit* LineEdit() const;
  QPlainTextEdit* TextEdit() const;
  QSlider* Slider() const;
  QTreeWidget* List() const;
  bool IsPushButton() const;  // a plain or default push button (not a push-like check box)

  std::string Text() const;
  void SetText(std::string_view text);
  // 0 unchecked, 1 checked, 2 indeterminate (check boxes only).
  int CheckState() const;
  void SetCheckState(int state);
  void SelectAllText();

  // Wrappers attached to this control forget it when it goes.
  void AddWrapper(ControlWrapper* wrapper);
  void RemoveWrapper(ControlWrapper* wrapper);

  // Hosted control.
  IComponent* HostedObject() const { return hostedObject_.get(); }
  void Unadvise();

  // Trackbar. Changes made by the program send no notification.
  void SetSliderRange(int minimum, int maximum);
  void SetSliderPos(int position);
  // A navigation key (arrows, page keys, Home, End), taken
  // the way the platform's trackbar does; false when it is not one.
  bool SliderKey(int key);
  void SliderEndTrack();

  // List view.
  unsigned ListExtendedStyle() const { return listExStyle_; }
  void SetListExtendedStyle(unsigned styles);
  int ListInsertColumn(int index, std::string_view title, int format, int width);
  int ListColumnCount() const { return static_cast<int>(columns_.size()); }
  std::string ListColumnTitle(int index) const;
  int ListColumnWidth(int index) const;
  int ListTextColumnWidth(int index, std::string_view text) const;
  int ListItemCount() const;
  int ListInsertItem(int index, std::string_view text);
  bool ListDeleteItem(int index);
  bool ListDeleteAllItems();
  bool ListSetItemText(int item, int subItem, std::string_view text);
  std::string ListItemText(int item, int subItem) const;
  unsigned ListItemState(int item) const;
  bool ListSetItemState(int item, unsigned state, unsigned mask);
  // Sends an item-changed notification for each row whose state differs from
  // what was last reported.
  void ListSync();
  // The space bar toggles the check box of the row that has the focus,
  // whichever column the focus is in, once per press (a held key's repeats
  // are taken without toggling again); false when it is not that key.
  bool ListKey(int key, bool autoRepeat);

 private:
  ControlWindow(DialogWindow& owner, const ControlTemplate& t);
  // The widget of the control's kind, placed as the template says.
  void MakeWidget(const ControlTemplate& t, BaseUnits units, Status* status);
  // One maker per control kind; each returns the new widget (the hosted one
  // null, with *status, when it cannot be made).
  QWidget* MakePushButton();
  QWidget* MakeCheckBox();
  QWidget* MakeRadioButton();
  QWidget* MakeComboBox();
  QWidget* MakeMultilineEdit();
  QWidget* MakeLineEdit();
  QWidget* MakeTrackbar();
  QWidget* MakeListView();
  QWidget* MakeStatic();
  QWidget* MakeGroupBox();
  QWidget* MakeIcon();
  QWidget* MakeHosted(Status* status);
  void PlaceWidget(const ControlTemplate& t, BaseUnits units);
  Qt::FocusPolicy FocusPolicy() const;
  // A click on the button is the control's kClicked command.
  void SendClicks(QAbstractButton* button);
  void ConnectSlider();
  void ConnectList();
  void ApplyStateImage(int row, unsigned index);
  void SendListNotify(int row, unsigned oldState, unsigned newState, unsigned changed);
  void SendScroll(int code);
  void ApplyColumns();

  class Sink;

  DialogWindow& owner_;
  int id_;
  ControlKind kind_;
  std::uint32_t style_;
  std::string className_;
  std::vector<std::uint8_t> initData_;
  std::string text_;  // the window text as set (statics, group boxes and the like)
  // A line edit's text as last read, and in UTF-8 (Text is const).
  mutable QString readText_;
  mutable std::string readUtf8_;
  QWidget* widget_ = nullptr;
  std::vector<ControlWrapper*> wrappers_;
  std::vector<QMetaObject::Connection> connections_;

  Ref<IComponent> hostedObject_;
  Ref<IEventSource> eventSource_;
  std::unique_ptr<Sink> sink_;

  bool sliderQuiet_ = false;  // the program is moving the slider
  int sliderCode_ = -1;       // the scroll code of the action under way

  struct Column {
    std::string title;
    int format = kLvcfmtLeft;
  };
  std::vector<Column> columns_;
  unsigned listExStyle_ = 0;
  std::vector<unsigned> reported_;  // per row: the state last notified
  int listQuiet_ = 0;               // inside an operation of the program
};

}  // namespace platform
