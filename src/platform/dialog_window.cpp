#include "platform/dialog_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include "platform/qt_resources.h"

namespace platform {
namespace {

struct KeyPair {
  int qt;
  int vk;
};
// Both lookups take the first matching row, so order matters where two Qt keys share a code:
// kKeyReturn turns back into Key_Return, not Key_Enter, and kKeyTab into Key_Tab, not Key_Backtab.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Return, kKeyReturn}, {Qt::Key_Enter, kKeyReturn},  {Qt::Key_Escape, kKeyEscape},
    {Qt::Key_Tab, kKeyTab},       {Qt::Key_Backtab, kKeyTab},   {Qt::Key_Space, kKeySpace},
    {Qt::Key_Left, kKeyLeft},     {Qt::Key_Right, kKeyRight},   {Qt::Key_Up, kKeyUp},
    {Qt::Key_Down, kKeyDown},     {Qt::Key_PageUp, kKeyPageUp}, {Qt::Key_PageDown, kKeyPageDown},
    {Qt::Key_Home, kKeyHome},     {Qt::Key_End, kKeyEnd},       {Qt::Key_F4, kKeyF4},
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Delete, 0x2E},       {Qt::Key_Insert, 0x2D},
};

Qt::WindowFlags FlagsOf(std::uint32_t style) {
  // CustomizeWindowHint switches off Qt's default title bar buttons, so a button is requested just
  // when the template's style has its bit.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style & kDlgSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & kDlgMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (style & kDlgMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

}  // namespace

// Null except while RunModal has a window; the dialog keeps ownership.
DialogWindow* WindowOf(const Dialog& dialog) { return dialog.window_.get(); }

// The base units are measured with the same font name and size that the window then uses, so
// template units scale with the text they have to hold.
DialogWindow::DialogWindow(Dialog& dialog, const DialogTemplate& t)
    : QWidget(nullptr, FlagsOf(t.style)),
      dialog_(dialog),
      template_(t),
      units_(MeasureBaseUnits(t.fontName, t.pointSize)) {
  // Dialog owns the window through a unique_ptr; if Qt also deleted it on close, it would be freed
  // twice.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QString::fromStdString(t.caption));
  setFont(DialogFont(t.fontName, t.pointSize));
  setWindowModality(Qt::ApplicationModal);
  const QSize client(DluToPixelX(t.cx, units_), DluToPixelY(t.cy, units_));
  if (t.style & kDlgSizingBorder) {
    resize(client);
  } else {
    setFixedSize(client);
  }
  // The window itself takes no focus from clicks or Tab, which leaves it with the controls.
  setFocusPolicy(Qt::NoFocus);
}

DialogWindow::~DialogWindow() { Teardown(); }

bool DialogWindow::CreateControls(Status* status) {
  for (const ControlTemplate& c : template_.controls) {
    Status s = S_OK;
    std::unique_ptr<ControlWindow> control = ControlWindow::Create(*this, c, units_, &s);
    if (!control) {
      if (status) *status = s;
      return false;
    }
    Watch(control->Widget());
    controls_.push_back(std::move(control));
  }
  // Group boxes frame the controls drawn over them.
  for (const auto& c : controls_) {
    if (c->Kind() == ControlKind::kGroupBox) c->Widget()->lower();
  }
  return true;
}

// Can run more than once: RunModal calls it before dropping the window, and the destructor calls
// it again. The flag is set first, so events raised while controls are being destroyed no longer
// reach the dialog.
void DialogWindow::Teardown() {
  if (tornDown_) return;
  tornDown_ = true;
  timers_.clear();
  // Every control is disconnected before the first one is destroyed, so no notification arrives
  // while the list is half gone.
  for (auto& c : controls_) c->Unadvise();
  controls_.clear();
}

// Qt sends keys to the inner widget that has the focus, such as the edit field inside a composite
// control, so the descendants need the filter too.
void DialogWindow::Watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

ControlWindow* DialogWindow::Control(int id) const {
  // -1 stands for no id and finds nothing, even if a control carries it. For a shared id the first
  // control in template order wins.
  if (id == -1) return nullptr;
  for (const auto& c : controls_) {
    if (c->Id() == id) return c.get();
  }
  return nullptr;
}

ControlWindow* DialogWindow::ControlOf(const QWidget* widget) const {
  // Climbs from an inner widget to the control that contains it. The window itself, or a widget
  // outside the controls, gives null.
  for (const QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
    for (const auto& c : controls_) {
      if (c->Widget() == w) return c.get();
    }
  }
  return nullptr;
}

// Walks back to the nearest control that starts a group, or to the first control if there is none,
// then forward to the next start. With starts at indexes 0, 3 and 6, control 4 walks back to 3 and
// yields 3, 4 and 5. An unknown control yields an empty list.
std::vector<ControlWindow*> DialogWindow::GroupOf(const ControlWindow* control) const {
  std::size_t at = 0;
  while (at < controls_.size() && controls_[at].get() != control) ++at;
  if (at == controls_.size()) return {};
  std::size_t first = at;
  while (first > 0 && !controls_[first]->StartsGroup()) --first;
  std::vector<ControlWindow*> group;
  for (std::size_t i = first; i < controls_.size(); ++i) {
    if (i > first && controls_[i]->StartsGroup()) break;
    group.push_back(controls_[i].get());
  }
  return group;
}

ControlWindow* DialogWindow::FirstTabStop() const {
  for (const auto& c : controls_) {
    // isHidden tests whether the control itself was hidden; isVisible would be false for every
    // control until the window is on screen.
    if ((c->Style() & kTabStop) && c->Widget()->isEnabled() && !c->Widget()->isHidden()) return c.get();
  }
  return nullptr;
}

ControlWindow* DialogWindow::DefaultButton() const {
  for (const auto& c : controls_) {
    // A disabled default button is still returned; Dialog::PreTranslateMessage checks that before
    // clicking.
    if (c->IsPushButton() && (c->Style() & kDefault)) return c.get();
  }
  return nullptr;
}

// --- Timers -----------------------------------------------------------------

void DialogWindow::SetTimer(std::uintptr_t id, unsigned milliseconds) {
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, this, [this, id] {
      dialog_.SendMessage(Message{Msg::kTimer, 0, 0, static_cast<std::intptr_t>(id)});
    });
  }
  timer->start(static_cast<int>(milliseconds));
}

void DialogWindow::KillTimer(std::uintptr_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // A tick may be killing its own timer: let the timer finish its signal.
  it->second->stop();
  // Qt deletes the timer once control is back in the event loop. The entry goes at once, so
  // HasTimer is false straight away and a SetTimer in the same tick makes a fresh timer.
  it->second.release()->deleteLater();
  timers_.erase(it);
}

bool DialogWindow::HasTimer(std::uintptr_t id) const { return timers_.count(id) != 0; }

int DialogWindow::TimerPeriod(std::uintptr_t id) const {
  const auto it = timers_.find(id);
  // -1 means no running timer, since 0 is a valid period.
  return it != timers_.end() && it->second->isActive() ? it->second->interval() : -1;
}

// --- System menu ------------------------------------------------------------

std::unique_ptr<QMenu> DialogWindow::BuildSystemMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const std::uint32_t style = template_.style;
  const bool sizable = (style & kDlgSizingBorder) != 0;
  const bool minimized = isMinimized();
  const bool maximized = isMaximized();
  auto add = [&](unsigned id, const char* text, bool enabled) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setData(id);
    a->setEnabled(enabled);
  };
  add(kScRestore, "元のサイズに戻す(&R)", minimized || maximized);
  add(kScMove, "移動(&M)", !maximized);
  add(kScSize, "サイズ変更(&S)", sizable && !minimized && !maximized);
  add(kScMinimize, "最小化(&N)", (style & kDlgMinimizeBox) && !minimized);
  add(kScMaximize, "最大化(&X)", (style & kDlgMaximizeBox) && !maximized);
  menu->addSeparator();
  add(kScClose, "閉じる(&C)\tAlt+F4", true);
  if (SystemMenu* appended = dialog_.GetSystemMenu()) {
    for (const SystemMenu::Item& item : appended->Items()) {
      if (item.id == 0) {
        menu->addSeparator();
      } else {
        QAction* a = menu->addAction(QString::fromStdString(item.text));
        a->setData(item.id);
        a->setCheckable(item.checkable);
        a->setChecked(item.checked);
        a->setEnabled(item.enabled);
      }
    }
  }
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    const unsigned id = a->data().toUInt();
    QObject::connect(a, &QAction::triggered, this, [this, id] {
      dialog_.SendMessage(Message{Msg::kSysCommand, 0, 0, static_cast<std::intptr_t>(id)});
    });
  }
  return menu;
}

void DialogWindow::ShowSystemMenu(const QPoint& globalPos) {
  if (dialog_.GetSystemMenu() == nullptr) return;
  // Built anew for each opening, so it shows the current window state and marks. exec returns when
  // the menu closes, and the chosen command's handler runs before that.
  std::unique_ptr<QMenu> menu = BuildSystemMenu();
  menu->exec(globalPos);
}

// --- Keys -------------------------------------------------------------------

int DialogWindow::VirtualKey(int qtKey) {
  for (const KeyPair& k : kKeys) {
    if (k.qt == qtKey) return k.vk;
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  // Relies on consecutive codes on both sides: F5 is four after F1 and gives 0x74. A result of 0
  // means the key has no code here.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 0x70 + (qtKey - Qt::Key_F1);
  return 0;
}

// The reverse of VirtualKey; 0x7B is 11 past 0x70 and gives F12.
int DialogWindow::QtKey(int virtualKey) {
  for (const KeyPair& k : kKeys) {
    if (k.vk == virtualKey) return k.qt;
  }
  if (virtualKey >= 'A' && virtualKey <= 'Z') return Qt::Key_A + (virtualKey - 'A');
  if (virtualKey >= '0' && virtualKey <= '9') return Qt::Key_0 + (virtualKey - '0');
  if (virtualKey >= 0x70 && virtualKey <= 0x7B) return Qt::Key_F1 + (virtualKey - 0x70);
  return 0;
}

bool DialogWindow::HandleKey(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                             ControlWindow* control) {
  // Shift+F10, the keyboard's context-menu key, for desktops that keep
  // Alt+Space for their own window menu.
  if ((modifiers & Qt::ShiftModifier) && !(modifiers & Qt::AltModifier) && qtKey == Qt::Key_F10) {
    ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
    return dialog_.GetSystemMenu() != nullptr;
  }
  if (modifiers & Qt::AltModifier) {
    if (qtKey == Qt::Key_Space) {
      ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
      return true;
    }
    if (qtKey == Qt::Key_F4) {
      dialog_.SendMessage(Message{Msg::kSysCommand, 0, 0, static_cast<std::intptr_t>(kScClose)});
      return true;
    }
    return false;
  }
  const int vk = VirtualKey(qtKey);
  if (vk == 0) return false;
  Message m{Msg::kKeyDown, control != nullptr && control->Id() > 0 ? control->Id() : 0, 0, vk};
  if (dialog_.SendMessage(m) != 0) return true;
  // The trackbar moves the way the platform's does (left and up decrease).
  if (control != nullptr && control->Kind() == ControlKind::kTrackbar && control->SliderKey(vk)) return true;
  if (control != nullptr && control->Kind() == ControlKind::kListView && control->ListKey(vk, autoRepeat))
    return true;
  return false;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (tornDown_) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  // An open popup (a combo box's list) takes its keys itself: Enter picks the
  // item, Escape closes the list, and neither reaches the dialog's keys.
  const bool inPopup = widget->window() != this && widget->window()->windowType() == Qt::Popup;
  if (inPopup && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      ControlWindow* control = ControlOf(widget);
      if (HandleKey(key->key(), key->modifiers(), key->isAutoRepeat(), control)) {
        key->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      ControlWindow* control = ControlOf(widget);
      if (control != nullptr && control->Kind() == ControlKind::kTrackbar && !key->isAutoRepeat()) {
        switch (key->key()) {
          case Qt::Key_Left:
          case Qt::Key_Right:
          case Qt::Key_Up:
          case Qt::Key_Down:
          case Qt::Key_PageUp:
          case Qt::Key_PageDown:
          case Qt::Key_Home:
          case Qt::Key_End:
            if (control->Widget()->isEnabled()) control->SliderEndTrack();
            return true;
          default:
            break;
        }
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      // A click beside the thumb pages the trackbar; its release ends the scroll
      // as the release of a dragged thumb does (sliderReleased).
      ControlWindow* control = ControlOf(widget);
      if (control != nullptr && control->Kind() == ControlKind::kTrackbar && control->Widget()->isEnabled() &&
          !control->Slider()->isSliderDown()) {
        control->SliderEndTrack();
      }
      return false;
    }
    case QEvent::ChildAdded: {
      // Hosted controls may make child widgets later.
      auto* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
      return false;
    }
    default:
      return false;
  }
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  // Keys of the window itself, when no control has the focus; keys that a
  // control left unhandled were seen by the filter already.
  QWidget* focus = focusWidget();
  if ((focus == nullptr || focus == this) &&
      HandleKey(event->key(), event->modifiers(), event->isAutoRepeat(), nullptr)) {
    event->accept();
    return;
  }
  event->ignore();
}

// --- Window events ----------------------------------------------------------

void DialogWindow::closeEvent(QCloseEvent* event) {
  // The close box is the system menu's close command; the dialog decides.
  event->ignore();
  if (!tornDown_) dialog_.SendMessage(Message{Msg::kSysCommand, 0, 0, static_cast<std::intptr_t>(kScClose)});
}

void DialogWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (tornDown_) return;
  struct Painting {
    DialogWindow& window;
    explicit Painting(DialogWindow& w) : window(w) { window.painting_ = true; }
    ~Painting() {
      window.painting_ = false;
      window.painter_.reset();
    }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
  } painting(*this);
  dialog_.SendMessage(Message{Msg::kPaint});
}

QPainter* DialogWindow::Painter() {
  if (!painting_) return nullptr;
  if (!painter_) painter_.emplace(this);
  return &*painter_;
}

void DialogWindow::SendSize() {
  if (tornDown_) return;
  unsigned type = kSizeRestored;
  int w = width();
  int h = height();
  if (isMinimized()) {
    type = kSizeMinimized;
    w = 0;
    h = 0;
  } else if (isMaximized()) {
    type = kSizeMaximized;
  }
  if (type == lastSize_.type && w == lastSize_.width && h == lastSize_.height) return;
  lastSize_ = {type, w, h};
  dialog_.SendMessage(Message{Msg::kSize, 0, h, static_cast<std::intptr_t>(type), w});
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SendSize();
}

void DialogWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // A dialog without a minimise box that belongs to no window on screen has
  // nothing to come back with: minimised by the desktop's own window menu,
  // with no task bar, it would be lost while the program waits for it. It is
  // put back. One with an owner is minimised and restored with its owner.
  const bool ownerless = windowHandle() == nullptr || windowHandle()->transientParent() == nullptr;
  if (isMinimized() && !(template_.style & kDlgMinimizeBox) && ownerless) {
    // Waits until Qt has finished the state change, then checks again in case the window was
    // restored meanwhile. The dialog is not told of the brief minimising.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    });
    return;
  }
  SendSize();
}

// The menu key arrives here too, as do right clicks that a control leaves unhandled, since Qt
// passes them up to the parent.
void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (dialog_.GetSystemMenu() == nullptr) {
    event->ignore();
    return;
  }
  ShowSystemMenu(event->globalPos());
}

}  // namespace platform
