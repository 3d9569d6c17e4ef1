// The trackbar's side of a control: the platform's scroll codes from Qt's
// slider actions, one notification per position reached, and the keys.
#include <QSlider>
#include <algorithm>

#include "platform/control_window.h"
#include "platform/dialog.h"

namespace platform {

// Qt emits actionTriggered before the value changes, so the first handler only remembers the
// scroll code and valueChanged sends it together with the new position.
void ControlWindow::ConnectSlider() {
  QSlider* s = Slider();
  connections_.push_back(QObject::connect(s, &QAbstractSlider::actionTriggered, s, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd:
        sliderCode_ = kTbLineDown;
        break;
      case QAbstractSlider::SliderSingleStepSub:
        sliderCode_ = kTbLineUp;
        break;
      case QAbstractSlider::SliderPageStepAdd:
        sliderCode_ = kTbPageDown;
        break;
      case QAbstractSlider::SliderPageStepSub:
        sliderCode_ = kTbPageUp;
        break;
      case QAbstractSlider::SliderToMinimum:
        sliderCode_ = kTbTop;
        break;
      case QAbstractSlider::SliderToMaximum:
        sliderCode_ = kTbBottom;
        break;
      default:
        sliderCode_ = kTbThumbTrack;
        break;
    }
  }));
  // One notification per position reached, sent once the position is the
  // slider's value, so that a handler reading it sees the new one.
  connections_.push_back(QObject::connect(s, &QAbstractSlider::valueChanged, s, [this](int) {
    if (sliderQuiet_) return;
    const int code = sliderCode_ >= 0 ? sliderCode_ : kTbThumbTrack;
    // Used once; a later change that comes without an action then counts as thumb tracking.
    sliderCode_ = -1;
    SendScroll(code);
  }));
  connections_.push_back(
      QObject::connect(s, &QAbstractSlider::sliderReleased, s, [this] { SliderEndTrack(); }));
}

void ControlWindow::SendScroll(int code) {
  QSlider* s = Slider();
  Message m{Msg::kHScroll, id_, code, s->value(), 0, static_cast<WindowHandle>(this)};
  dialog().SendMessage(m);
}

void ControlWindow::SliderEndTrack() {
  sliderCode_ = -1;
  SendScroll(kTbEndTrack);
}

void ControlWindow::SetSliderRange(int minimum, int maximum) {
  QSlider* s = Slider();
  // A new range can force the value to move, and that must not look like a user's scroll.
  sliderQuiet_ = true;
  s->setRange(minimum, std::max(minimum, maximum));
  // A page is a fifth of the range, at least 1: 0 to 100 gives 20, while 0 to 3 would give 0 and
  // is raised to 1.
  s->setPageStep(std::max(1, (s->maximum() - s->minimum()) / 5));
  sliderQuiet_ = false;
}

void ControlWindow::SetSliderPos(int position) {
  QSlider* s = Slider();
  sliderQuiet_ = true;
  s->setValue(std::clamp(position, s->minimum(), s->maximum()));
  sliderQuiet_ = false;
}

// Sends no end-of-track code itself; that comes from SliderEndTrack.
bool ControlWindow::SliderKey(int key) {
  QAbstractSlider::SliderAction action;
  switch (key) {
    case kKeyLeft:
    case kKeyUp:
      action = QAbstractSlider::SliderSingleStepSub;
      break;
    case kKeyRight:
    case kKeyDown:
      action = QAbstractSlider::SliderSingleStepAdd;
      break;
    case kKeyPageUp:
      action = QAbstractSlider::SliderPageStepSub;
      break;
    case kKeyPageDown:
      action = QAbstractSlider::SliderPageStepAdd;
      break;
    case kKeyHome:
      action = QAbstractSlider::SliderToMinimum;
      break;
    case kKeyEnd:
      action = QAbstractSlider::SliderToMaximum;
      break;
    default:
      return false;
  }
  QSlider* s = Slider();
  // A disabled slider still takes the key but does not move.
  if (!s->isEnabled()) return true;
  s->triggerAction(action);
  // At the end of the range the action changes nothing and valueChanged never consumes the code.
  // Without this reset, Home pressed at the minimum would leave kTbTop for the next unrelated
  // change.
  sliderCode_ = -1;
  return true;
}

}  // namespace platform
