#pragma once

#include <memory>

class QObject;

namespace platform {

// An opt-in probe for test drivers that must tell a busy program from a hung
// one. When the environment variable ZC9_LIVENESS_FD names an open socket
// (one end of a socketpair the driver made), every byte the driver writes to
// it is written back by the main thread's event loop, whichever loop runs:
// the application's, a modal dialog's, a menu's or a busy wait's. An answer
// that does not come means the main thread is outside every event loop. The
// probe reads and writes only that socket, and without the variable it does
// nothing at all.
class LivenessProbe {
 public:
  // Starts answering on `fd`; -1 (or a descriptor that is not a socket)
  // makes an idle probe.
  explicit LivenessProbe(int fd);
  ~LivenessProbe();
  LivenessProbe(const LivenessProbe&) = delete;
  LivenessProbe& operator=(const LivenessProbe&) = delete;

  bool Active() const { return notifier_ != nullptr; }

 private:
  std::unique_ptr<QObject> notifier_;
  int fd_ = -1;
};

// The descriptor ZC9_LIVENESS_FD names, or -1 when it is unset or not a
// plain non-negative number.
int LivenessFdFromEnvironment(const char* value);

}  // namespace platform
