#include "platform/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <memory>

#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/dialog_window.h"

namespace platform {
namespace {

int writeEnd = -1;  // the pipe's end the handler writes to

void OnEndSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds a signal to act on.
  [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
  errno = saved;
}

struct SignalPipe {
  int readEnd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  std::function<void(int)> onSignal;
};

SignalPipe& Pipe() {
  static SignalPipe pipe;
  return pipe;
}

}  // namespace

bool HandleEndSignals(std::function<void(int signal)> onSignal) {
  SignalPipe& p = Pipe();
  p.onSignal = std::move(onSignal);
  if (p.notifier) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  p.readEnd = fds[0];
  writeEnd = fds[1];
  p.notifier = std::make_unique<QSocketNotifier>(p.readEnd, QSocketNotifier::Read);
  QObject::connect(p.notifier.get(), &QSocketNotifier::activated, [] {
    SignalPipe& pipe = Pipe();
    unsigned char numbers[16];
    for (ssize_t n; (n = ::read(pipe.readEnd, numbers, sizeof numbers)) > 0;) {
      for (ssize_t i = 0; i < n; ++i) {
        if (pipe.onSignal) pipe.onSignal(numbers[i]);
      }
    }
  });
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  bool ok = true;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
  return ok;
}

namespace {

// A window that does not go at once (one waiting for the camera takes no
// input until the wait is over) is asked again a little later, for a while.
constexpr int kCloseTries = 500;
constexpr int kCloseRetryMs = 20;

void CloseTopWindow(int triesLeft, QWidget* lastClosed) {
  QWidget* top = QApplication::activeModalWidget();
  Application* application = Application::Current();
  Dialog* main = application != nullptr ? application->MainDialog() : nullptr;
  QWidget* mainWindow = main != nullptr ? WindowOf(*main) : nullptr;
  QWidget* target = top != nullptr ? top : mainWindow;
  if (target == nullptr || triesLeft <= 0) return;
  // The window over the main one goes first; its modal loop returns once
  // this call has, and the next window is closed after that.
  if (target != lastClosed || target->isVisible()) target->close();
  if (target == mainWindow && !mainWindow->isVisible()) return;
  QTimer::singleShot(target == lastClosed ? kCloseRetryMs : 0,
                     [triesLeft, target] { CloseTopWindow(triesLeft - 1, target); });
}

}  // namespace

void CloseWindowsFromTheTop() {
  QTimer::singleShot(0, [] { CloseTopWindow(kCloseTries, nullptr); });
}

}  // namespace platform
