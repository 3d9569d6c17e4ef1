/*
 * A 50 ms timer on the Qt event loop looks at the active modal widget and measures how long the
 * same one stays. Past the bound it records a test failure and closes the window, then tries again
 * after each further bound. When the attempts run out it aborts the program.
 */
#include "main/modal_watchdog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testmain {
namespace {

int g_boundMs = 20000;
// Closing is tried this many times before the program gives up on the wait.
constexpr int kCloseAttempts = 5;

std::string Describe(const QWidget* w) {
  return std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"";
}

class Watchdog final : public QObject {
 public:
  Watchdog() {
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    poll_.start();
  }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != watched_.data()) {
      watched_ = modal;
      attempts_ = 0;
      since_.start();
      return;
    }
    if (modal == nullptr || since_.elapsed() < g_boundMs) return;
    if (attempts_ == 0) {
      ADD_FAILURE() << "a modal window was still open after " << g_boundMs << " ms: " << Describe(modal)
                    << "; nobody answered it, so it is closed now";
    }
    if (++attempts_ > kCloseAttempts) {
      std::fprintf(stderr, "modal window %s does not close; giving up\n", Describe(modal).c_str());
      std::abort();
    }
    // Restarting the clock gives each attempt a whole bound: at 20000 ms the window is told to
    // close at about 20, 40, 60, 80 and 100 s, and the abort comes at 120 s.
    since_.start();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }

  QTimer poll_;
  // Becomes null when the widget is destroyed, so a later window at the same address still starts
  // a new count.
  QPointer<QWidget> watched_;
  QElapsedTimer since_;
  int attempts_ = 0;
};

}  // namespace

void InstallModalWatchdog() {
  // Lives as long as the application, which deletes it with its other children.
  auto* watchdog = new Watchdog();
  watchdog->setParent(QCoreApplication::instance());
}

int SetModalBound(int milliseconds) {
  const int old = g_boundMs;
  g_boundMs = milliseconds;
  return old;
}

}  // namespace testmain
