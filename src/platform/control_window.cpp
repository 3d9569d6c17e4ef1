#include "platform/control_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <charconv>

#include "platform/controls.h"
#include "platform/dialog_window.h"
#include "platform/hosted_control.h"
#include "platform/icons.h"
#include "platform/line_edit_panel.h"
#include "platform/qt_text.h"

namespace platform {
namespace {

// Statics take "&" as an access-key mark unless told not to; "&&" is one "&".
QString StaticText(std::string_view text, bool noPrefix) {
  QString q = ToQ(text);
  if (noPrefix) return q;
  QString out;
  for (qsizetype i = 0; i < q.size(); ++i) {
    if (q[i] == u'&') {
      // Looks one character ahead: "A&&B" gives "A&B", "&Open" gives "Open", and a single "&" at
      // the very end is dropped.
      if (i + 1 < q.size() && q[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += q[i];
  }
  return out;
}

// Multi-line edits keep CR LF line breaks as their text, Qt keeps LF.
QString ToEditText(std::string_view text) {
  QString q = ToQ(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}
std::string FromEditText(const QString& text) {
  QString q = text;
  // The plain text of a Qt edit breaks lines with a bare LF, so no CR is doubled here: "a\nb"
  // comes back as "a\r\nb".
  q.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return FromQ(q);
}

// For single-line edits. Right wins over centre when both styles are set, and left is the
// fallback.
Qt::Alignment TextAlignment(std::uint32_t style) {
  if (style & kRightText) return Qt::AlignRight | Qt::AlignVCenter;
  if (style & kCenterText) return Qt::AlignHCenter | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// An automatic radio button: a click checks it and clears the other radio
// buttons of its group, and a click on a checked one leaves it checked.
class RadioButton : public QRadioButton {
 public:
  RadioButton(const QString& text, QWidget* parent, ControlWindow* control)
      : QRadioButton(text, parent), control_(control) {
    // Qt's own exclusivity spans all radio buttons with the same parent, which would join every
    // group of the dialog into one. The groups come from GroupOf instead.
    setAutoExclusive(false);
  }

 protected:
  void nextCheckState() override {
    setChecked(true);
    for (ControlWindow* other : control_->Owner().GroupOf(control_)) {
      if (other != control_ && other->Kind() == ControlKind::kRadioButton) other->SetCheckState(0);
    }
  }

 private:
  ControlWindow* control_;
};

// Enter is the dialog's key (its default button); the button itself only
// takes the space bar, as the platform's buttons do.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // An ignored key event goes on to the parent widget, which is how Enter reaches the dialog
      // window.
      event->ignore();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

// Turns a hosted control's events into the dialog's ControlEvent messages.
class ControlWindow::Sink final : public IEventSink {
 public:
  explicit Sink(ControlWindow& control) : control_(control) {}
  void OnControlEvent(std::int32_t eventId, std::span<const std::int32_t> args) override {
    std::span<const std::int32_t> copy = args;
    Message m{Msg::kControlEvent, control_.Id(), eventId, 0, 0, &copy};
    control_.dialog().SendMessage(m);
  }

 private:
  ControlWindow& control_;
};

ControlWindow::ControlWindow(DialogWindow& owner, const ControlTemplate& t)
    : owner_(owner),
      id_(t.id),
      kind_(t.kind),
      style_(t.style),
      className_(t.className),
      initData_(t.initData),
      text_(t.text) {}

ControlWindow::~ControlWindow() {
  // The widget outlives this object for a moment (its parent deletes it).
  for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  // Comes before the hosted object is released: the sink refers to this object, so the source has
  // to let go of it first.
  Unadvise();
  for (ControlWrapper* w : wrappers_) w->Detach();
  hostedObject_.Reset();
}

Dialog& ControlWindow::dialog() const { return owner_.dialog(); }

// Returns null when no widget could be made, with the failure code in *status, or E_FAIL if there
// was none. On success *status is not written, so test the pointer. status may be null.
std::unique_ptr<ControlWindow> ControlWindow::Create(DialogWindow& owner, const ControlTemplate& t,
                                                     BaseUnits units, Status* status) {
  std::unique_ptr<ControlWindow> control(new ControlWindow(owner, t));
  Status s = S_OK;
  control->MakeWidget(t, units, &s);
  if (Failed(s) || control->widget_ == nullptr) {
    if (status) *status = Failed(s) ? s : E_FAIL;
    return nullptr;
  }
  return control;
}

void ControlWindow::MakeWidget(const ControlTemplate& t, BaseUnits units, Status* status) {
  switch (kind_) {
    case ControlKind::kPushButton:
      widget_ = MakePushButton();
      break;
    case ControlKind::kCheckBox:
      widget_ = MakeCheckBox();
      break;
    case ControlKind::kRadioButton:
      widget_ = MakeRadioButton();
      break;
    case ControlKind::kComboBox:
      widget_ = MakeComboBox();
      break;
    case ControlKind::kEdit:
      widget_ = (style_ & kMultiline) ? MakeMultilineEdit() : MakeLineEdit();
      break;
    case ControlKind::kTrackbar:
      widget_ = MakeTrackbar();
      break;
    case ControlKind::kListView:
      widget_ = MakeListView();
      break;
    case ControlKind::kStatic:
      widget_ = MakeStatic();
      break;
    case ControlKind::kGroupBox:
      widget_ = MakeGroupBox();
      break;
    case ControlKind::kIcon:
      widget_ = MakeIcon();
      break;
    case ControlKind::kHosted:
      widget_ = MakeHosted(status);
      break;
  }
  if (widget_ == nullptr) return;
  // Connected once the widget is known: the handlers look it up.
  if (kind_ == ControlKind::kTrackbar) ConnectSlider();
  if (kind_ == ControlKind::kListView) ConnectList();
  PlaceWidget(t, units);
}

Qt::FocusPolicy ControlWindow::FocusPolicy() const {
  // Without the tab stop style a control can still take the focus by a click, but the Tab key
  // passes it by.
  return (style_ & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

void ControlWindow::SendClicks(QAbstractButton* button) {
  button->setFocusPolicy(FocusPolicy());
  connections_.push_back(QObject::connect(button, &QAbstractButton::clicked, button, [this] {
    dialog().SendMessage(Message{Msg::kCommand, id_, kClicked});
  }));
}

QWidget* ControlWindow::MakePushButton() {
  auto* b = new PushButton(ToQ(text_), &owner_);
  // With auto-default on, Qt may pass the default role to whichever button has the focus; off, it
  // stays with the button styled kDefault.
  b->setAutoDefault(false);
  b->setDefault((style_ & kDefault) != 0);
  SendClicks(b);
  return b;
}

// A check box, or a button that stays down while checked.
QWidget* ControlWindow::MakeCheckBox() {
  QAbstractButton* b;
  // The push-like form is a checkable button and no QCheckBox, so CheckState and SetCheckState
  // handle it in their second branch, with two states only.
  if (style_ & kPushLike) {
    auto* p = new PushButton(ToQ(text_), &owner_);
    p->setCheckable(true);
    p->setAutoDefault(false);
    b = p;
  } else {
    b = new QCheckBox(ToQ(text_), &owner_);
  }
  SendClicks(b);
  return b;
}

QWidget* ControlWindow::MakeRadioButton() {
  auto* b = new RadioButton(ToQ(text_), &owner_, this);
  SendClicks(b);
  return b;
}

// A drop-down list; only a choice of the user is a selection change.
QWidget* ControlWindow::MakeComboBox() {
  auto* c = new QComboBox(&owner_);
  c->setEditable(false);
  c->setFocusPolicy(FocusPolicy());
  c->setCurrentIndex(-1);
  connections_.push_back(QObject::connect(c, &QComboBox::activated, c, [this](int) {
    dialog().SendMessage(Message{Msg::kCommand, id_, kSelChange});
  }));
  return c;
}

QWidget* ControlWindow::MakeMultilineEdit() {
  auto* e = new QPlainTextEdit(&owner_);
  e->setPlainText(ToEditText(text_));
  e->setReadOnly((style_ & kReadOnly) != 0);
  e->setVerticalScrollBarPolicy((style_ & kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With kAutoHScroll long lines run on past the edge and, as there is no horizontal scroll bar,
  // are reached by moving the cursor.
  e->setLineWrapMode((style_ & kAutoHScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  // Otherwise Tab would insert a tab character and keyboard users could not leave the edit with
  // it.
  e->setTabChangesFocus(true);
  e->setFocusPolicy(FocusPolicy());
  return e;
}

QWidget* ControlWindow::MakeLineEdit() {
  auto* e = new QLineEdit(ToQ(text_), &owner_);
  e->setReadOnly((style_ & kReadOnly) != 0);
  // A field that only shows a value is drawn on the window's own colour, so
  // that it does not look like one to type into.
  if (style_ & kReadOnly) {
    QPalette palette = e->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    e->setPalette(palette);
  }
  e->setAlignment(TextAlignment(style_));
  e->setFrame((style_ & kBorder) != 0);
  e->setFocusPolicy(FocusPolicy());
  CachePanelOf(e);
  return e;
}

QWidget* ControlWindow::MakeTrackbar() {
  auto* s = new QSlider(Qt::Horizontal, &owner_);
  // Starting values: an arrow key moves by 1 and a page step by 20, so five page steps cross the
  // whole range.
  s->setRange(0, 100);
  s->setSingleStep(1);
  s->setPageStep(20);
  s->setTracking(true);
  // One tick for each value; without this the interval stays 0 and Qt chooses the spacing from the
  // step sizes.
  if (style_ & kAutoTicks) s->setTickInterval(1);
  s->setTickPosition((style_ & kBothTicks) ? QSlider::TicksBothSides : QSlider::TicksBelow);
  s->setFocusPolicy(FocusPolicy());
  return s;
}

// A report-style list: rows of columns, one selected row at a time.
QWidget* ControlWindow::MakeListView() {
  auto* l = new QTreeWidget(&owner_);
  l->setRootIsDecorated(false);
  l->setItemsExpandable(false);
  l->setUniformRowHeights(true);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->setAllColumnsShowFocus(true);
  l->header()->setStretchLastSection(false);
  l->header()->setSectionsMovable(false);
  l->setColumnCount(1);
  // A fresh QTreeWidget titles its single column "1"; the empty label keeps that off the screen.
  l->setHeaderLabels({QString()});
  l->setFocusPolicy(FocusPolicy());
  return l;
}

QWidget* ControlWindow::MakeStatic() {
  auto* l = new QLabel(StaticText(text_, (style_ & kNoPrefix) != 0), &owner_);
  // By default a QLabel guesses the format, and a text that looks like markup would be rendered as
  // rich text.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  // Same precedence as TextAlignment, but starting at the top, since a wrapped text can fill
  // several lines.
  l->setAlignment(((style_ & kRightText)    ? Qt::AlignRight
                   : (style_ & kCenterText) ? Qt::AlignHCenter
                                            : Qt::AlignLeft) |
                  Qt::AlignTop);
  l->setFocusPolicy(Qt::NoFocus);
  return l;
}

QWidget* ControlWindow::MakeGroupBox() {
  auto* g = new QGroupBox(StaticText(text_, false), &owner_);
  g->setFocusPolicy(Qt::NoFocus);
  // A frame around other controls: it must not take their clicks.
  g->setAttribute(Qt::WA_TransparentForMouseEvents);
  return g;
}

// The icon resource whose number is the control's text.
QWidget* ControlWindow::MakeIcon() {
  auto* l = new QLabel(&owner_);
  int number = 0;
  // The text "128" gives 128; a text that is no number leaves 0. When no icon is found the label
  // stays blank but still counts as a widget, so Create succeeds.
  std::from_chars(text_.data(), text_.data() + text_.size(), number);
  if (const QIcon* icon = IconFromHandle(LoadIconResource(number))) l->setPixmap(icon->pixmap(32, 32));
  l->setFocusPolicy(Qt::NoFocus);
  return l;
}

// A control of a registered kind (the image view); its events, when it has
// any, come back through the sink as ControlEvent messages. Null with
// *status set when the kind cannot make one.
QWidget* ControlWindow::MakeHosted(Status* status) {
  HostedControl hosted;
  const Status s = CreateHostedControl(className_, &owner_, initData_, &hosted);
  if (Failed(s) || hosted.widget == nullptr) {
    // A kind may fail after it has made its widget; nothing else here has taken it over yet, so it
    // is deleted at once.
    if (hosted.widget) delete hosted.widget;
    *status = Failed(s) ? s : E_FAIL;
    return nullptr;
  }
  QWidget* w = hosted.widget;
  // The dialog window must be the parent, since the position is relative to it and it deletes the
  // widget.
  if (w->parentWidget() != &owner_) w->setParent(&owner_);
  w->setFocusPolicy(FocusPolicy());
  hostedObject_ = std::move(hosted.object);
  // Events are optional: an object without the event interface leaves eventSource_ empty, and the
  // control works without a sink.
  if (hostedObject_ && Succeeded(hostedObject_.QueryInto(eventSource_)) && eventSource_) {
    sink_ = std::make_unique<Sink>(*this);
    if (Failed(eventSource_->raw_Advise(sink_.get()))) {
      // Both are dropped together, so that Unadvise later does not try to remove a sink that was
      // never accepted.
      eventSource_.Reset();
      sink_.reset();
    }
  }
  return w;
}

// The template's rectangle in pixels, and its initial states.
void ControlWindow::PlaceWidget(const ControlTemplate& t, BaseUnits units) {
  const QRect r(DluToPixelX(t.x, units), DluToPixelY(t.y, units), DluToPixelX(t.cx, units),
                DluToPixelY(t.cy, units));
  if (kind_ == ControlKind::kComboBox) {
    // The template's height includes the open list; the closed box is one line.
    widget_->setGeometry(r.x(), r.y(), r.width(), std::min(r.height(), widget_->sizeHint().height()));
  } else if (kind_ == ControlKind::kIcon) {
    widget_->setGeometry(r.x(), r.y(), 32, 32);
  } else {
    widget_->setGeometry(r);
  }
  if (style_ & kDisabled) widget_->setEnabled(false);
  if (style_ & kHidden) widget_->hide();
}

// The source is told while the sink still exists, and the sink is freed last. A second call finds
// both empty and does nothing.
void ControlWindow::Unadvise() {
  if (eventSource_ && sink_) eventSource_->raw_Unadvise(sink_.get());
  eventSource_.Reset();
  sink_.reset();
}

QAbstractButton* ControlWindow::Button() const { return qobject_cast<QAbstractButton*>(widget_); }
QComboBox* ControlWindow::Combo() const {
  return kind_ == ControlKind::kComboBox ? static_cast<QComboBox*>(widget_) : nullptr;
}
QLineEdit* ControlWindow::LineEdit() const {
  return kind_ == ControlKind::kEdit ? qobject_cast<QLineEdit*>(widget_) : nullptr;
}
QPlainTextEdit* ControlWindow::TextEdit() const {
  return kind_ == ControlKind::kEdit ? qobject_cast<QPlainTextEdit*>(widget_) : nullptr;
}
QSlider* ControlWindow::Slider() const {
  return kind_ == ControlKind::kTrackbar ? static_cast<QSlider*>(widget_) : nullptr;
}
QTreeWidget* ControlWindow::List() const {
  return kind_ == ControlKind::kListView ? static_cast<QTreeWidget*>(widget_) : nullptr;
}
bool ControlWindow::IsPushButton() const { return kind_ == ControlKind::kPushButton; }

std::string ControlWindow::Text() const {
  switch (kind_) {
    case ControlKind::kPushButton:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      return FromQ(Button()->text());
    case ControlKind::kComboBox:
      return FromQ(Combo()->currentText());
    case ControlKind::kEdit:
      if (auto* e = LineEdit()) {
        // Read at every free-run tick (the exposure field): converted only
        // when it changed since the last read.
        const QString text = e->text();
        if (text != readText_) {
          readText_ = text;
          readUtf8_ = FromQ(text);
        }
        return readUtf8_;
      }
      return FromEditText(TextEdit()->toPlainText());
    default:
      return text_;
  }
}

void ControlWindow::SetText(std::string_view text) {
  text_ = std::string(text);
  switch (kind_) {
    case ControlKind::kPushButton:
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      Button()->setText(ToQ(text));
      break;
    case ControlKind::kEdit:
      if (auto* e = LineEdit()) {
        e->setText(ToQ(text));
        e->setCursorPosition(0);
      } else {
        TextEdit()->setPlainText(ToEditText(text));
      }
      break;
    case ControlKind::kStatic:
      static_cast<QLabel*>(widget_)->setText(StaticText(text, (style_ & kNoPrefix) != 0));
      break;
    case ControlKind::kGroupBox:
      static_cast<QGroupBox*>(widget_)->setTitle(StaticText(text, false));
      break;
    default:
      break;  // the window text of the other kinds is not shown
  }
}

// 0 is unchecked, 1 checked and 2 partially checked. Only a real check box can give 2, and a
// control that cannot be checked gives 0.
int ControlWindow::CheckState() const {
  if (auto* c = qobject_cast<QCheckBox*>(widget_)) {
    switch (c->checkState()) {
      case Qt::Checked:
        return 1;
      case Qt::PartiallyChecked:
        return 2;
      default:
        return 0;
    }
  }
  if (auto* b = Button(); b && b->isCheckable()) return b->isChecked() ? 1 : 0;
  return 0;
}

void ControlWindow::SetCheckState(int state) {
  if (auto* c = qobject_cast<QCheckBox*>(widget_)) {
    // Values other than 1 and 2 uncheck a check box, whereas the last line of this method takes
    // any non-zero value as checked. Partially checked also switches Qt's third state on.
    c->setCheckState(state == 2 ? Qt::PartiallyChecked : state == 1 ? Qt::Checked : Qt::Unchecked);
    // An automatic check box goes back to two states at the user's next click.
    if (state != 2) c->setTristate(false);
    return;
  }
  // Sets this button alone: for a radio button, the others of its group are cleared only by a
  // click, in nextCheckState.
  if (auto* b = Button(); b && b->isCheckable()) b->setChecked(state != 0);
}

// At most one of the two is non-null, and kinds other than Edit ignore the call.
void ControlWindow::SelectAllText() {
  if (auto* e = LineEdit()) e->selectAll();
  if (auto* e = TextEdit()) e->selectAll();
}

// The list does not own the wrappers. A repeated add is ignored, so one RemoveWrapper is enough.
void ControlWindow::AddWrapper(ControlWrapper* wrapper) {
  if (std::find(wrappers_.begin(), wrappers_.end(), wrapper) == wrappers_.end()) wrappers_.push_back(wrapper);
}
// A wrapper must be removed before it is destroyed, because the destructor calls Detach on every
// one still listed. An unknown pointer changes nothing.
void ControlWindow::RemoveWrapper(ControlWrapper* wrapper) {
  wrappers_.erase(std::remove(wrappers_.begin(), wrappers_.end(), wrapper), wrappers_.end());
}

}  // namespace platform
