#pragma once

// The Qt window of a dialog (platform internal): a top-level widget laid out
// from the dialog's template, its controls, timers, keyboard filter, system
// menu stand-in and the window messages it turns its events into.

#include <QPainter>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/control_window.h"
#include "platform/dialog.h"
#include "platform/templates.h"

class QMenu;
class QPainter;
class QTimer;

namespace platform {

class DialogWindow;

// The Qt window of a dialog; null while it has none. For the platform's own
// Qt code (the message boxes and file dialogs find their owner through it)
// and for code that drives dialogs in tests.
DialogWindow* WindowOf(const Dialog& dialog);

class DialogWindow : public QWidget {
 public:
  DialogWindow(Dialog& dialog, const DialogTemplate& t);
  ~DialogWindow() override;

  Dialog& dialog() const { return dialog_; }

  // Makes the controls in template order; false (with *status) when a hosted
  // control cannot be created.
  bool CreateControls(Status* status);
  // Before the window goes: events of hosted controls stop, timers stop.
  void Teardown();

  ControlWindow* Control(int id) const;
  ControlWindow* ControlOf(const QWidget* widget) const;  // the control the widget belongs to
  const std::vector<std::unique_ptr<ControlWindow>>& Controls() const { return controls_; }
  // The controls of the group that the control at `index` (template order) is in.
  std::vector<ControlWindow*> GroupOf(const ControlWindow* control) const;
  ControlWindow* FirstTabStop() const;
  ControlWindow* DefaultButton() const;

  void SetTimer(std::uintptr_t id, unsigned milliseconds);
  void KillTimer(std::uintptr_t id);
  bool HasTimer(std::uintptr_t id) const;
  int TimerPeriod(std::uintptr_t id) const;  // milliseconds; -1 when not running

  // The system menu stand-in as a menu of actions (command id in each action's data).
  std::unique_ptr<QMenu> BuildSystemMenu();
  void ShowSystemMenu(const QPoint& globalPos);

  // The painter of the paint under way, made when first asked for: most
  // paints of a dialog draw nothing of their own. Null outside a paint.
  QPainter* Painter();

  // A key for the dialog: Alt combinations, then the dialog's filter, then the
  // control's own handling of navigation keys. True when it was taken.
  bool HandleKey(int qtKey, Qt::KeyboardModifiers modifiers, bool autoRepeat, ControlWindow* control);
  // The virtual-key code (kKey* and the like) of a Qt key; 0 when there is none.
  static int VirtualKey(int qtKey);
  static int QtKey(int virtualKey);

  // The control widgets and their children are watched for keys.
  void Watch(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SendSize();

  Dialog& dialog_;
  DialogTemplate template_;
  BaseUnits units_;
  std::vector<std::unique_ptr<ControlWindow>> controls_;
  std::map<std::uintptr_t, std::unique_ptr<QTimer>> timers_;
  bool painting_ = false;
  std::optional<QPainter> painter_;
  struct SizeSent {
    unsigned type = ~0u;
    int width = -1, height = -1;
  } lastSize_;
  bool tornDown_ = false;
};

}  // namespace platform
