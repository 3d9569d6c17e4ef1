#include "driver/dialog_driver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTreeWidget>
#include <algorithm>

#include "base/status.h"
#include "platform/dialog_window.h"
#include "platform/templates.h"

namespace platform {
namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QWidget* DialogDriver::Window() const { return WindowOf(dialog_); }

// Null when there is no window or no such control. qobject_cast passes null on, so the callers'
// one null test covers an absent control and one of another kind.
QWidget* DialogDriver::Widget(int id) const {
  ControlWindow* c = WindowOf(dialog_) ? WindowOf(dialog_)->Control(id) : nullptr;
  return c ? c->Widget() : nullptr;
}

void DialogDriver::Click(int id) {
  auto* button = qobject_cast<QAbstractButton*>(Widget(id));
  if (button == nullptr || !button->isEnabled()) return;
  button->click();
}

void DialogDriver::PressKey(int key, int id) {
  DialogWindow* window = WindowOf(dialog_);
  if (window == nullptr) return;
  QWidget* target = id != 0 ? Widget(id) : window->focusWidget();
  // An id that is not found, like a window where nothing has the focus, ends at the window itself.
  if (target == nullptr) target = window;
  if (id != 0 && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
  const int qtKey = DialogWindow::QtKey(key);
  if (qtKey == 0) return;
  // Only Return, Escape and Space carry text. The text is what an edit inserts, so other keys type
  // nothing.
  const QString text = key == kKeyReturn   ? QStringLiteral("\r")
                       : key == kKeyEscape ? QString(QChar(0x1B))
                       : key == kKeySpace  ? QStringLiteral(" ")
                                           : QString();
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  // The press may have ended the dialog and taken its window with it.
  if (WindowOf(dialog_) != window) return;
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

void DialogDriver::SelectComboItem(int id, int index) {
  auto* combo = qobject_cast<QComboBox*>(Widget(id));
  if (combo == nullptr || !combo->isEnabled() || index < 0 || index >= combo->count()) return;
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so it
  // is emitted by hand, also when the item was already the current one.
  emit combo->activated(index);
}

void DialogDriver::PressKeyInOpenList(int id, int index, int key) {
  auto* combo = qobject_cast<QComboBox*>(Widget(id));
  if (combo == nullptr || !combo->isEnabled()) return;
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  list->setCurrentIndex(combo->model()->index(index, 0));
  const int qtKey = DialogWindow::QtKey(key);
  const QString text = key == kKeyReturn   ? QStringLiteral("\r")
                       : key == kKeyEscape ? QString(QChar(0x1B))
                                           : QString();
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(list, &press);
  if (Widget(id) != combo) return;  // the key ended the dialog
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(list, &release);
}

bool DialogDriver::IsComboListOpen(int id) {
  auto* combo = qobject_cast<QComboBox*>(Widget(id));
  return combo != nullptr && combo->view()->isVisible();
}

void DialogDriver::SetEditText(int id, std::string_view text) {
  QWidget* w = Widget(id);
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    line->setText(ToQ(text));
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    QString q = ToQ(text);
    // Qt's text uses a single LF per line, so CR LF is folded first and no CR is left over at the
    // line ends.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain->setPlainText(q);
  }
}

void DialogDriver::DragSlider(int id, int position) {
  auto* slider = qobject_cast<QSlider*>(Widget(id));
  if (slider == nullptr || !slider->isEnabled()) return;
  // Positions out of range end at the nearest limit: 120 on a slider from 0 to 100 stops at 100.
  const int target = std::clamp(position, slider->minimum(), slider->maximum());
  slider->setSliderDown(true);
  // The thumb passes every position on its way, as a slow drag does.
  for (int p = slider->sliderPosition(); p != target;) {
    // p counts by itself instead of reading the slider back, so the loop ends even when a handler
    // moves the thumb. From 10 to 13 it sets 11, 12 and 13; a thumb already at the target gets
    // only the press and release.
    p += target > p ? 1 : -1;
    slider->setSliderPosition(p);
  }
  slider->setSliderDown(false);
}

void DialogDriver::ClickListCheckBox(int id, int row) {
  auto* list = qobject_cast<QTreeWidget*>(Widget(id));
  if (list == nullptr || !list->isEnabled() || row < 0 || row >= list->topLevelItemCount()) return;
  QTreeWidgetItem* item = list->topLevelItem(row);
  if (!(item->flags() & Qt::ItemIsUserCheckable)) return;
  // What the view's delegate does for a click on the box.
  const QModelIndex index = list->model()->index(row, 0);
  // Any state but checked, so a partly checked box too, becomes checked. Writing through the model
  // lets the tree's change signals go out, and the selection stays as it is.
  const Qt::CheckState next = item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
  list->model()->setData(index, static_cast<int>(next), Qt::CheckStateRole);
}

void DialogDriver::ClickListRow(int id, int row) {
  auto* list = qobject_cast<QTreeWidget*>(Widget(id));
  if (list == nullptr || !list->isEnabled() || row < 0 || row >= list->topLevelItemCount()) return;
  list->setFocus(Qt::MouseFocusReason);
  list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool DialogDriver::FireTimer(std::uintptr_t id) {
  if (!dialog_.HasTimer(id)) return false;
  dialog_.SendMessage(Message{Msg::kTimer, 0, 0, static_cast<std::intptr_t>(id)});
  return true;
}

int DialogDriver::TimerPeriod(std::uintptr_t id) const {
  const DialogWindow* window = WindowOf(dialog_);
  return window != nullptr ? window->TimerPeriod(id) : -1;
}

void DialogDriver::Close() {
  if (QWidget* w = Window()) w->close();
}

void DialogDriver::SystemCommand(unsigned id) {
  DialogWindow* window = WindowOf(dialog_);
  if (window == nullptr) return;
  // Through the menu when the command is one of its items.
  std::unique_ptr<QMenu> menu = window->BuildSystemMenu();
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator() && a->data().toUInt() == id) {
      if (a->isEnabled()) a->trigger();
      return;
    }
  }
  dialog_.SendMessage(Message{Msg::kSysCommand, 0, 0, static_cast<std::intptr_t>(id)});
}

void DialogDriver::ResizeClient(int width, int height) {
  if (QWidget* w = Window()) {
    w->resize(width, height);
    // Handles at once the events the resize posted to the window, such as a layout request, so a
    // test can read the new layout without running an event loop.
    QApplication::sendPostedEvents(w);
  }
}

void DialogDriver::Minimize() {
  if (QWidget* w = Window()) w->showMinimized();
}

void DialogDriver::Maximize() {
  if (QWidget* w = Window()) {
    w->showMaximized();
    QApplication::sendPostedEvents(w);
  }
}

void DialogDriver::Restore() {
  if (QWidget* w = Window()) {
    w->showNormal();
    QApplication::sendPostedEvents(w);
  }
}

// --- Readers ------------------------------------------------------------------

namespace {

ControlWindow* Find(const Dialog& dialog, int id) {
  DialogWindow* window = WindowOf(dialog);
  return window ? window->Control(id) : nullptr;
}

QSlider& SliderOf(const Trackbar& trackbar) {
  ControlWindow& w = DialogDriver::ControlOf(trackbar);
  if (w.Slider() == nullptr) throw ComponentError(E_NOINTERFACE, "not a trackbar");
  return *w.Slider();
}

ControlWindow& ListOf(const ListView& list) {
  ControlWindow& w = DialogDriver::ControlOf(list);
  if (w.List() == nullptr) throw ComponentError(E_NOINTERFACE, "not a list view");
  return w;
}

}  // namespace

int TemplateId(const Dialog& dialog) { return DialogDriver::TemplateIdOf(dialog); }

std::string Caption(const Dialog& dialog) {
  if (const DialogWindow* window = WindowOf(dialog)) return window->windowTitle().toStdString();
  const DialogTemplate* t = FindDialogTemplate(TemplateId(dialog));
  return t ? t->caption : std::string();
}

IconHandle GetIcon(const Dialog& dialog, bool big) { return DialogDriver::IconOf(dialog, big); }

bool HasControl(const Dialog& dialog, int id) { return Find(dialog, id) != nullptr; }

std::string GetControlText(const Dialog& dialog, int id) {
  const ControlWindow* c = Find(dialog, id);
  return c ? c->Text() : std::string();
}

std::string GetControlToolTip(const Dialog& dialog, int id) {
  const ControlWindow* c = Find(dialog, id);
  return c ? c->Widget()->toolTip().toStdString() : std::string();
}

int FocusedControl(const Dialog& dialog) {
  const DialogWindow* window = WindowOf(dialog);
  if (window == nullptr) return 0;
  const ControlWindow* c = window->ControlOf(window->focusWidget());
  // 0 is the answer for no focus, so a control numbered 0 or below counts as none.
  return c != nullptr && c->Id() > 0 ? c->Id() : 0;
}

WindowHandle ControlHandle(const Dialog& dialog, int id) { return Find(dialog, id); }

int ComboGetCount(const Dialog& dialog, int id) {
  const ControlWindow* c = Find(dialog, id);
  return c && c->Combo() ? c->Combo()->count() : 0;
}

std::string ComboGetItemText(const Dialog& dialog, int id, int index) {
  const ControlWindow* c = Find(dialog, id);
  // The -1 that ComboGetCurSel gives for no selection is out of range here and yields an empty
  // text, so its result can be passed on unchecked.
  if (!c || !c->Combo() || index < 0 || index >= c->Combo()->count()) return {};
  return c->Combo()->itemText(index).toStdString();
}

int ComboGetCurSel(const Dialog& dialog, int id) {
  const ControlWindow* c = Find(dialog, id);
  return c && c->Combo() ? c->Combo()->currentIndex() : -1;
}

namespace {
const SystemMenu::Item* MenuItem(const SystemMenu& menu, unsigned id) {
  const auto& items = menu.Items();
  const auto it =
      std::find_if(items.begin(), items.end(), [id](const SystemMenu::Item& item) { return item.id == id; });
  return it != items.end() ? &*it : nullptr;
}
}  // namespace

bool IsItemEnabled(const SystemMenu& menu, unsigned id) {
  const SystemMenu::Item* item = MenuItem(menu, id);
  return item != nullptr && item->enabled;
}

bool IsItemChecked(const SystemMenu& menu, unsigned id) {
  const SystemMenu::Item* item = MenuItem(menu, id);
  return item != nullptr && item->checked;
}

int GetRangeMin(const Trackbar& trackbar) { return SliderOf(trackbar).minimum(); }
int GetRangeMax(const Trackbar& trackbar) { return SliderOf(trackbar).maximum(); }
int GetTicFreq(const Trackbar& trackbar) { return SliderOf(trackbar).tickInterval(); }

int GetColumnCount(const ListView& list) { return ListOf(list).ListColumnCount(); }
std::string GetColumnTitle(const ListView& list, int index) { return ListOf(list).ListColumnTitle(index); }
int GetColumnWidth(const ListView& list, int index) { return ListOf(list).ListColumnWidth(index); }
int GetItemCount(const ListView& list) { return ListOf(list).ListItemCount(); }
std::string GetItemText(const ListView& list, int item, int subItem) {
  return ListOf(list).ListItemText(item, subItem);
}
unsigned GetItemState(const ListView& list, int item, unsigned mask) {
  // Bits outside the mask are dropped: state 3 read with mask 2 gives 2.
  return ListOf(list).ListItemState(item) & mask;
}
bool DeleteItem(ListView& list, int index) { return ListOf(list).ListDeleteItem(index); }

}  // namespace platform
