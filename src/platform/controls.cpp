#include "platform/controls.h"

#include <QSlider>

#include "base/status.h"
#include "platform/control_window.h"

namespace platform {

ControlWrapper::~ControlWrapper() {
  if (window_) window_->RemoveWrapper(this);
}

int ControlWrapper::Id() const { return window_ ? window_->Id() : 0; }

void ControlWrapper::Attach(ControlWindow* window) {
  // Attaching to the same window again must not register the wrapper twice. A null window just
  // ends the current link.
  if (window_ == window) return;
  if (window_) window_->RemoveWrapper(this);
  window_ = window;
  if (window_) window_->AddWrapper(this);
}

ControlWindow& ControlWrapper::Window() const {
  if (!window_) throw ComponentError(E_POINTER, "control not attached");
  return *window_;
}

namespace {
QSlider& SliderOf(ControlWindow& w) {
  if (w.Slider() == nullptr) throw ComponentError(E_NOINTERFACE, "not a trackbar");
  return *w.Slider();
}
void RequireList(ControlWindow& w) {
  if (w.List() == nullptr) throw ComponentError(E_NOINTERFACE, "not a list view");
}
}  // namespace

void Trackbar::SetRange(int minimum, int maximum, bool redraw) {
  // Called only for its check; the result is not needed.
  SliderOf(Window());
  Window().SetSliderRange(minimum, maximum);
  if (redraw) Window().Widget()->update();
}
void Trackbar::SetTicFreq(int frequency) {
  // Qt takes an interval of 0 as "choose one itself", so 0 and below become 1.
  SliderOf(Window()).setTickInterval(frequency > 0 ? frequency : 1);
}
void Trackbar::SetPos(int position) {
  SliderOf(Window());
  Window().SetSliderPos(position);
}
int Trackbar::GetPos() const { return SliderOf(Window()).value(); }

unsigned ListView::GetExtendedStyle() const {
  RequireList(Window());
  return Window().ListExtendedStyle();
}
void ListView::SetExtendedStyle(unsigned styles) {
  RequireList(Window());
  Window().SetListExtendedStyle(styles);
}
int ListView::InsertColumn(int index, std::string_view title, int format, int width) {
  RequireList(Window());
  return Window().ListInsertColumn(index, title, format, width);
}
int ListView::GetTextColumnWidth(int index, std::string_view text) const {
  RequireList(Window());
  return Window().ListTextColumnWidth(index, text);
}
int ListView::InsertItem(int index, std::string_view text) {
  RequireList(Window());
  return Window().ListInsertItem(index, text);
}
bool ListView::DeleteAllItems() {
  RequireList(Window());
  return Window().ListDeleteAllItems();
}
bool ListView::SetItemText(int item, int subItem, std::string_view text) {
  RequireList(Window());
  return Window().ListSetItemText(item, subItem, text);
}
bool ListView::SetItemState(int item, unsigned state, unsigned mask) {
  RequireList(Window());
  return Window().ListSetItemState(item, state, mask);
}
bool ListView::GetCheck(int item) const {
  RequireList(Window());
  // A row that does not exist has no box to be set.
  if (item < 0 || item >= Window().ListItemCount()) return false;
  // Index 2 gives true and 1 gives false. Index 0, a row with no state image, also counts as set.
  return ((Window().ListItemState(item) & kLvisStateImageMask) >> 12) != 1;
}
// Item -1 sets the box of every row, as in SetItemState.
bool ListView::SetCheck(int item, bool check) {
  return SetItemState(item, StateImage(check ? 2 : 1), kLvisStateImageMask);
}

}  // namespace platform
