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

void OnCaughtSignal(int signal) {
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
  std::function<void()> onReport;
};

SignalPipe& Pipe() {
  static SignalPipe pipe;
  return pipe;
}

// The pipe and the loop's reading of it, made once.
bool OpenPipe() {
  SignalPipe& p = Pipe();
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
        if (numbers[i] == SIGUSR1) {
          if (pipe.onReport) pipe.onReport();
        } else if (pipe.onSignal) {
          pipe.onSignal(numbers[i]);
        }
      }
    }
  });
  return true;
}

bool CatchSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = OnCaughtSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

bool HandleEndSignals(std::function<void(int signal)> onSignal) {
  Pipe().onSignal = std::move(onSignal);
  if (!OpenPipe()) return false;
  bool ok = true;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ok = CatchSignal(signal) && ok;
  return ok;
}

bool HandleReportSignal(std::function<void()> onReport) {
  Pipe().onReport = std::move(onReport);
  return OpenPipe() && CatchSignal(SIGUSR1);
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
