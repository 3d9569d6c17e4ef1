#include "platform/liveness_probe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace platform {

int LivenessFdFromEnvironment(const char* value) {
  if (value == nullptr) return -1;
  const std::string_view text(value);
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc() || end != text.data() + text.size() || fd < 0) return -1;
  return fd;
}

LivenessProbe::LivenessProbe(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return;
  // Never block the main thread on the driver: a full socket drops the answer,
  // which the driver sees as a late one.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  // The program's own children (none today) must not inherit the driver's end.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fd_ = fd;
  auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this, raw = notifier.get()] {
    std::array<char, 64> buffer{};
    const ssize_t got = read(fd_, buffer.data(), buffer.size());
    if (got > 0) {
      (void)!send(fd_, buffer.data(), static_cast<std::size_t>(got), MSG_NOSIGNAL);
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      raw->setEnabled(false);  // the driver went away
    }
  });
  notifier_ = std::move(notifier);
}

LivenessProbe::~LivenessProbe() = default;

}  // namespace platform
