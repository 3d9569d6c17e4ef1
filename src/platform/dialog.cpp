#include "platform/dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include "platform/application.h"
#include "platform/busy_worker.h"
#include "platform/data_exchange.h"
#include "platform/dialog_window.h"
#include "platform/icons.h"
#include "platform/qt_text.h"
#include "platform/system.h"
#include "platform/templates.h"
#include "platform/ui.h"

namespace platform {
namespace {

// Errors that no handler catches end at the dispatch: the user is told, with
// the status, in the style of the handled ones, and the dialog goes on. Its
// state is whatever the handler had done up to the error; nothing is undone.
void ShowUncaughtError(Dialog* dialog, Status status, std::string_view description) {
  std::string text = "エラーが発生しました。(" + FormatStatus(status) + ")";
  if (!description.empty()) {
    text += "\n";
    text += description;
  }
  CurrentUi().MessageBox(dialog, text, "エラー", kMbOk | kMbIconWarning);
}

}  // namespace

Dialog::Dialog(int templateId, Dialog* parent) : templateId_(templateId), parent_(parent) {}

Dialog::~Dialog() {
  if (window_) window_->Teardown();
}

std::shared_ptr<BusyWorker> Dialog::BusyThread() {
  if (!busyWorker_) busyWorker_ = std::make_shared<BusyWorker>();
  return busyWorker_;
}

int Dialog::RunModal() {
  const DialogTemplate* t = FindDialogTemplate(templateId_);
  if (t == nullptr) return -1;
  ended_ = false;
  result_ = 0;
  window_ = std::make_unique<DialogWindow>(*this, *t);
  Status status = S_OK;
  if (!window_->CreateControls(&status)) {
    window_->Teardown();
    window_.reset();
    return -1;
  }
  if (bigIcon_ || smallIcon_) ApplyIcon();

  // The window goes even when the modal loop is left by an exception (a test
  // script's failure), after the dialog has seen its destruction.
  struct Finish {
    Dialog& d;
    ~Finish() {
      d.SendMessage(Message{Msg::kDestroy});
      d.window_->Teardown();
      d.window_.reset();
    }
  } finish{*this};

  bool focusFirst = true;
  try {
    focusFirst = InitializeDialog();
  } catch (const ComponentError& e) {
    ReportUncaught(e.status(), e.description());
  } catch (const std::exception& e) {
    ReportUncaught(E_FAIL, e.what());
  }
  // A dialog that ended while it initialised is never shown.
  if (!ended_) {
    PlaceOverOwner();
    window_->show();
    window_->activateWindow();
    if (focusFirst) {
      if (ControlWindow* first = window_->FirstTabStop()) first->Widget()->setFocus(Qt::TabFocusReason);
    }
    if (!ended_) CurrentUi().RunModalLoop(*this);
  }
  return result_;
}

// A dialog made without a parent belongs to the application's main dialog.
// Over an owner that is on screen it is that window's transient, so that the
// desktop keeps it above its owner and minimises them together, and it
// starts centred on it; otherwise (the dialogs shown while the main dialog
// initialises) it starts centred on the screen.
void Dialog::PlaceOverOwner() {
  if (placed_) return;
  Dialog* owner = parent_;
  if (owner == nullptr) {
    if (Application* app = Application::Current()) owner = app->MainDialog();
  }
  if (owner == this) owner = nullptr;
  DialogWindow* ownerWindow = owner != nullptr ? owner->window_.get() : nullptr;
  const bool ownerShown = ownerWindow != nullptr && ownerWindow->isVisible();
  if (ownerShown) {
    // A dialog's window type: desktops only keep a dialog's window over its
    // owner, and minimise it with it, as a transient.
    window_->setWindowFlags((window_->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    window_->winId();  // the native window, to name its owner
    if (QWindow* own = window_->windowHandle()) own->setTransientParent(ownerWindow->windowHandle());
  }
  // A parent named by the caller places the dialog even before it is shown.
  if (ownerShown || (ownerWindow != nullptr && owner == parent_)) {
    window_->move(ownerWindow->geometry().center() - window_->rect().center());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    window_->move(screen->availableGeometry().center() - window_->rect().center());
  }
}

Rect Dialog::GetWindowPlacement() const {
  if (!window_) return {};
  const QRect g =
      window_->isMaximized() || window_->isMinimized() ? window_->normalGeometry() : window_->geometry();
  return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void Dialog::SetWindowPlacement(const Rect& rect) {
  if (!window_) return;
  window_->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  placed_ = true;
}

std::vector<Rect> ScreenAreas() {
  std::vector<Rect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    areas.push_back(Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  }
  return areas;
}

void Dialog::EndDialog(int result) {
  ended_ = true;
  result_ = result;
  if (window_) window_->hide();
}

bool Dialog::ReadControls() {
  if (!window_) return false;
  DataExchange dx(*this, true);
  const bool outer = readingControls_;
  readingControls_ = true;
  bool valid = true;
  try {
    ExchangeData(dx);
  } catch (const DataExchange::Failure&) {
    valid = false;
  } catch (...) {
    readingControls_ = outer;
    throw;
  }
  readingControls_ = outer;
  return valid;
}

void Dialog::WriteControls() {
  if (!window_) return;
  DataExchange dx(*this, false);
  ExchangeData(dx);
}

void Dialog::ExchangeData(DataExchange&) {}

bool Dialog::InitializeDialog() {
  WriteControls();
  return true;
}

bool Dialog::FilterMessage(const Message& message) { return PreTranslateMessage(message); }

bool Dialog::PreTranslateMessage(const Message& message) {
  if (message.msg != Msg::kKeyDown || !window_) return false;
  ControlWindow* focused = window_->Control(message.id);
  if (message.wParam == kKeyEscape) {
    SendMessage(Message{Msg::kCommand, kIdCancel, kClicked});
    return true;
  }
  // F1 is the standard help command, for the application's command map.
  if (message.wParam == kKeyF1) {
    if (Application* app = Application::Current()) app->RouteCommand(kIdHelp);
    return true;
  }
  if (message.wParam == kKeyReturn) {
    // A multi-line edit that keeps Enter gets it as a line break.
    if (focused && focused->Kind() == ControlKind::kEdit && (focused->Style() & kMultiline) &&
        (focused->Style() & kWantReturn)) {
      return false;
    }
    // Enter presses the focused push button, else the default one, else OK.
    ControlWindow* button = focused && focused->IsPushButton() ? focused : window_->DefaultButton();
    if (button != nullptr) {
      if (button->Widget()->isEnabled()) button->Button()->click();
    } else {
      SendMessage(Message{Msg::kCommand, kIdOk, kClicked});
    }
    return true;
  }
  return false;
}

void Dialog::OnOK() {
  if (ReadControls()) EndDialog(kIdOk);
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

bool Dialog::RouteMessage(const Message&, std::intptr_t&) { return false; }

void Dialog::Default() {
  if (current_ == nullptr || defaultDone_) return;
  defaultDone_ = true;
  DefaultHandling(*current_);
}

std::intptr_t Dialog::DefaultHandling(const Message& message) {
  switch (message.msg) {
    case Msg::kCommand:
      if (message.id == kIdOk) {
        OnOK();
      } else if (message.id == kIdCancel) {
        OnCancel();
      }
      return 0;
    case Msg::kSysCommand: {
      if (!window_) return 0;
      switch (static_cast<unsigned>(message.wParam) & 0xFFF0u) {
        case kScClose:
          // As the platform does: closing is the cancel command, which a
          // dialog's table may take like any other.
          SendMessage(Message{Msg::kCommand, kIdCancel, kClicked});
          break;
        case kScMinimize:
          window_->showMinimized();
          break;
        case kScMaximize:
          window_->showMaximized();
          break;
        case kScRestore:
          window_->showNormal();
          break;
        case kScMove:
          if (QWindow* w = window_->windowHandle()) w->startSystemMove();
          break;
        case kScSize:
          if (QWindow* w = window_->windowHandle()) w->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
          break;
        default:
          break;
      }
      return 0;
    }
    default:
      return 0;
  }
}

void Dialog::ReportUncaught(Status status, std::string_view description) {
  const bool outer = reportingError_;
  reportingError_ = true;
  ShowUncaughtError(this, status, description);
  reportingError_ = outer;
}

std::intptr_t Dialog::SendMessage(const Message& message) {
  // A timer keeps ticking while the message box of an uncaught error or of a
  // failed read of the controls waits for the user; a tick that failed once
  // would open box upon box, or act behind the user's back.
  if ((reportingError_ || readingControls_) && message.msg == Msg::kTimer) return 0;
  // During a busy wait the window only keeps itself drawn and in shape: what
  // the user does, and the ticks, would run a handler in the middle of one.
  if (busyWaits_ > 0 && message.msg != Msg::kPaint && message.msg != Msg::kQueryDragIcon &&
      message.msg != Msg::kSize && message.msg != Msg::kDestroy) {
    return 0;
  }
  const Message* outer = current_;
  const bool outerDefault = defaultDone_;
  current_ = &message;
  defaultDone_ = false;
  std::intptr_t result = 0;
  try {
    if (message.msg == Msg::kKeyDown) {
      result = FilterMessage(message) ? 1 : 0;
    } else if (!RouteMessage(message, result)) {
      result = DefaultHandling(message);
    }
  } catch (const ComponentError& e) {
    ReportUncaught(e.status(), e.description());
  } catch (const std::exception& e) {
    ReportUncaught(E_FAIL, e.what());
  } catch (...) {
    ReportUncaught(E_UNEXPECTED, {});
  }
  current_ = outer;
  defaultDone_ = outerDefault;
  return result;
}

// --- Controls by id ---------------------------------------------------------

namespace {
ControlWindow* Find(const std::unique_ptr<DialogWindow>& w, int id) { return w ? w->Control(id) : nullptr; }
}  // namespace

void Dialog::EnableControl(int id, bool enable) {
  if (ControlWindow* c = Find(window_, id)) c->Widget()->setEnabled(enable);
}

bool Dialog::IsControlEnabled(int id) const {
  ControlWindow* c = Find(window_, id);
  return c != nullptr && c->Widget()->isEnabled();
}

void Dialog::SetControlText(int id, std::string_view text) {
  if (ControlWindow* c = Find(window_, id)) c->SetText(text);
}

void Dialog::SetControlToolTip(int id, std::string_view text) {
  if (ControlWindow* c = Find(window_, id)) {
    c->Widget()->setToolTip(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
}

void Dialog::FocusControl(int id) {
  if (ControlWindow* c = Find(window_, id)) c->Widget()->setFocus(Qt::OtherFocusReason);
}

void Dialog::SelectAllText(int id) {
  if (ControlWindow* c = Find(window_, id)) c->SelectAllText();
}

bool Dialog::IsButtonChecked(int id) const {
  ControlWindow* c = Find(window_, id);
  return c != nullptr && c->CheckState() != 0;
}

void Dialog::CheckButton(int id, bool check) {
  if (ControlWindow* c = Find(window_, id)) c->SetCheckState(check ? 1 : 0);
}

Rect Dialog::GetControlRect(int id) const {
  ControlWindow* c = Find(window_, id);
  if (c == nullptr) return {};
  const QRect g = c->Widget()->geometry();
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void Dialog::MoveControl(int id, const Rect& rect, bool repaint) {
  ControlWindow* c = Find(window_, id);
  if (c == nullptr) return;
  c->Widget()->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
  if (repaint) c->Widget()->update();
}

IComponent* Dialog::HostedObject(int id) const {
  ControlWindow* c = Find(window_, id);
  return c ? c->HostedObject() : nullptr;
}

// --- Combo box --------------------------------------------------------------

void Dialog::ComboResetContent(int id) {
  if (ControlWindow* c = Find(window_, id); c && c->Combo()) c->Combo()->clear();
}

int Dialog::ComboAddString(int id, std::string_view text) {
  ControlWindow* c = Find(window_, id);
  if (!c || !c->Combo()) return -1;
  QComboBox* combo = c->Combo();
  const int selected = combo->currentIndex();
  combo->addItem(ToQ(text));
  // Adding the first item must not select it: a drop-down list starts empty.
  if (combo->currentIndex() != selected) combo->setCurrentIndex(selected);
  return combo->count() - 1;
}

void Dialog::ComboSetCurSel(int id, int index) {
  ControlWindow* c = Find(window_, id);
  if (!c || !c->Combo()) return;
  c->Combo()->setCurrentIndex(index >= 0 && index < c->Combo()->count() ? index : -1);
}

// --- Window -----------------------------------------------------------------

void Dialog::SetTimer(std::uintptr_t id, unsigned milliseconds) {
  if (window_) window_->SetTimer(id, milliseconds);
}

void Dialog::KillTimer(std::uintptr_t id) {
  if (window_) window_->KillTimer(id);
}

bool Dialog::HasTimer(std::uintptr_t id) const { return window_ && window_->HasTimer(id); }

bool Dialog::IsMinimized() const { return window_ && window_->isMinimized(); }

int Dialog::ClientWidth() const { return window_ ? window_->width() : 0; }

int Dialog::ClientHeight() const { return window_ ? window_->height() : 0; }

void Dialog::KeepControlsInView(int exceptId) {
  if (!window_) return;
  int right = 0;
  int bottom = 0;
  int margin = -1;  // the template's own: the smallest distance of a control to the left or top edge
  for (const auto& c : window_->Controls()) {
    if (c->Id() == exceptId) continue;
    const QRect r = c->Widget()->geometry();
    right = std::max(right, r.x() + r.width());
    bottom = std::max(bottom, r.y() + r.height());
    const int edge = std::max(0, std::min(r.x(), r.y()));
    margin = margin < 0 ? edge : std::min(margin, edge);
  }
  margin = std::max(margin, 0);
  window_->setMinimumSize(right + margin, bottom + margin);
}

SystemMenu* Dialog::GetSystemMenu() {
  if (!systemMenu_) {
    const DialogTemplate* t = FindDialogTemplate(templateId_);
    if (t == nullptr || (t->style & kDlgSysMenu) == 0) return nullptr;
    systemMenu_ = std::make_unique<SystemMenu>();
  }
  return systemMenu_.get();
}

void Dialog::SetIcon(IconHandle icon, bool big) {
  (big ? bigIcon_ : smallIcon_) = icon;
  ApplyIcon();
}

void Dialog::ApplyIcon() {
  if (!window_) return;
  QIcon icon;
  for (IconHandle h : {bigIcon_, smallIcon_}) {
    if (const QIcon* q = IconFromHandle(h)) {
      for (const QSize& size : q->availableSizes()) icon.addPixmap(q->pixmap(size));
    }
  }
  window_->setWindowIcon(icon);
}

void Dialog::EraseIconBackground() {
  if (!window_ || window_->Painter() == nullptr) return;
  window_->Painter()->fillRect(window_->rect(), window_->palette().window());
}

void Dialog::DrawIcon(int x, int y, IconHandle icon) {
  if (!window_ || window_->Painter() == nullptr) return;
  const QIcon* q = IconFromHandle(icon);
  if (q == nullptr) return;
  const int w = GetSystemMetric(kSmCxIcon);
  const int h = GetSystemMetric(kSmCyIcon);
  window_->Painter()->drawPixmap(x, y, q->pixmap(w, h));
}

}  // namespace platform
