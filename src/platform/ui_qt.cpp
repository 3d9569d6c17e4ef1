#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "platform/busy_worker.h"
#include "platform/dialog.h"
#include "platform/dialog_window.h"
#include "platform/ui.h"
#include "platform/ui_qt_dialogs.h"

namespace platform {
namespace {

// The window a message box or file dialog is modal to: the owner's, or the
// main dialog's when the caller names no owner.
QWidget* OwnerWidget(Dialog* owner) {
  if (owner == nullptr) {
    if (Application* app = Application::Current()) owner = app->MainDialog();
  }
  if (owner == nullptr || !owner->HasWindow()) return nullptr;
  return WindowOf(*owner);
}

// How long a busy call may take before the window is kept alive by a loop of
// its own and shows the busy cursor. Shorter calls (a free-run grab) return
// to the handler as if they had run in place, so the cursor does not flicker.
constexpr std::chrono::milliseconds kBusyGrace(100);

// Drops the user's input to every window while a busy call runs; the close
// box is refused. Painting, timers and the window manager's moves go on.
class InputBlocker final : public QObject {
 public:
  InputBlocker() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Close:
        event->ignore();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::InputMethod:
        return true;
      default:
        return false;
    }
  }
};

class QtUiImpl final : public Ui {
 public:
  int MessageBox(Dialog* owner, std::string_view text, std::string_view title, unsigned style) override {
    return QtMessageBox(OwnerWidget(owner), text, title, style);
  }

  std::optional<std::string> OpenFileName(Dialog* owner, const FileDialogOptions& options) override {
    return QtFileDialog(OwnerWidget(owner), options, false);
  }

  std::optional<std::string> SaveFileName(Dialog* owner, const FileDialogOptions& options) override {
    return QtFileDialog(OwnerWidget(owner), options, true);
  }

  bool OpenWithDesktop(const std::string& path) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  }

  void RunModalLoop(Dialog& dialog) override {
    if (dialog.IsEnded() || QCoreApplication::instance() == nullptr) return;
    // A real event loop, not processEvents in a loop: objects deleted later
    // (menus, Qt's own dialogs) are only freed by a running loop, and this
    // one may be the only loop the program ever runs. EndDialog is always
    // called from inside some event, so looking each time the loop is about
    // to wait for the next one is soon enough.
    QEventLoop loop;
    auto quitWhenEnded = [&] {
      if (dialog.IsEnded()) loop.quit();
    };
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, quitWhenEnded);
    // Returns early only when the whole application is told to quit.
    loop.exec();
  }

  void Sleep(int milliseconds) override {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  void RunBusy(Dialog* owner, const std::function<void()>& work) override {
    if (QGuiApplication::instance() == nullptr) {
      work();
      return;
    }
    // The owner's thread, or for a wait without one the program's; a wait
    // begun while that thread is still busy with another (a wait inside a
    // wait) has one of its own.
    std::shared_ptr<BusyWorker> worker = owner != nullptr ? owner->BusyThread() : ProgramWorker();
    if (!worker->Start(work)) {
      worker = std::make_shared<BusyWorker>();
      worker->Start(work);
    }
    if (!worker->Wait(kBusyGrace)) {
      // A call this long gets a loop of its own, which the worker quits as
      // the call returns; a short call costs no loop nor posted word.
      QEventLoop loop;
      const std::function<void()> quit = [&loop] {
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
      };
      if (worker->TellOnReturn(quit)) {
        InputBlocker blocker;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Returns at the worker's word, or early when the application is told
        // to quit; the wait below then waits for the call.
        loop.exec();
        QGuiApplication::restoreOverrideCursor();
      }
      worker->Wait(std::chrono::milliseconds(-1));
    }
  }

 private:
  static std::shared_ptr<BusyWorker> ProgramWorker() {
    static const std::shared_ptr<BusyWorker> kWorker = std::make_shared<BusyWorker>();
    return kWorker;
  }
};

Ui* g_installed = nullptr;
std::string g_fallbackFolder;

}  // namespace

Ui& QtUi() {
  static QtUiImpl ui;
  return ui;
}

Ui& CurrentUi() { return g_installed != nullptr ? *g_installed : QtUi(); }

Ui* SetUi(Ui* ui) {
  Ui* previous = g_installed;
  g_installed = ui;
  return previous;
}

void SetFallbackFolder(std::string folder) { g_fallbackFolder = std::move(folder); }

const std::string& FallbackFolder() { return g_fallbackFolder; }

std::string QtNameFilters(std::string_view filter) {
  auto trim = [](std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string_view();
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
  };
  // The fields between the bars; the trailing "||" gives empty ones.
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0; pos <= filter.size();) {
    const std::size_t bar = std::min(filter.find('|', pos), filter.size());
    fields.push_back(filter.substr(pos, bar - pos));
    pos = bar + 1;
  }

  std::string result;
  // Pairs of description and patterns; an empty description ends the list,
  // and a description without its pattern field is dropped.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string_view desc = trim(fields[i]);
    if (desc.empty()) break;
    // Qt separates the patterns of one entry with blanks, this notation with ';'.
    std::string patterns;
    const std::string_view list = fields[i + 1];
    for (std::size_t p = 0; p <= list.size();) {
      const std::size_t end = std::min(list.find(';', p), list.size());
      const std::string_view one = trim(list.substr(p, end - p));
      if (!one.empty()) {
        if (!patterns.empty()) patterns += ' ';
        patterns += one;
      }
      p = end + 1;
    }
    if (patterns.empty()) continue;  // lists nothing
    if (!result.empty()) result += ";;";
    // Qt shows the entry as given and reads the patterns from its closing
    // parentheses, separated by blanks; a description that ends with the
    // patterns already, separated by ';' or blanks, shows them once.
    const std::string shown = "(" + patterns + ")";
    std::string ending(desc.substr(desc.size() - std::min(desc.size(), shown.size())));
    std::replace(ending.begin(), ending.end(), ';', ' ');
    if (ending == shown) {
      result.append(desc.substr(0, desc.size() - shown.size())).append(shown);
    } else {
      result.append(desc).append(" ").append(shown);
    }
  }
  return result;
}

}  // namespace platform
