// The test drivers' liveness probe: it answers from whichever event loop the
// main thread runs, and only then.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

#include "platform/liveness_probe.h"

namespace {

struct SocketPair {
  int driver = -1;
  int program = -1;
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      driver = fds[0];
      program = fds[1];
    }
  }
  ~SocketPair() {
    if (driver >= 0) close(driver);
    if (program >= 0) close(program);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
};

bool Answered(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) != 1) return false;
  char c = 0;
  return read(fd, &c, 1) == 1 && c == 'p';
}

TEST(LivenessFdFromEnvironment, TakesOnlyAPlainDescriptorNumber) {
  const std::pair<const char*, int> cases[] = {
      {nullptr, -1},          {"", -1}, {"7", 7}, {"0", 0}, {"-3", -1}, {"3x", -1}, {" 3", -1}, {"fd", -1},
      {"99999999999999", -1},
  };
  for (const auto& [text, fd] : cases)
    EXPECT_EQ(platform::LivenessFdFromEnvironment(text), fd) << (text ? text : "(unset)");
}

TEST(LivenessProbe, AnswersFromANestedLoopButNotWhileTheThreadIsBlocked) {
  SocketPair pair;
  ASSERT_GE(pair.driver, 0);
  const platform::LivenessProbe probe(pair.program);
  ASSERT_TRUE(probe.Active());

  // The main thread blocked outside any loop (as on a join): no answer.
  ASSERT_EQ(write(pair.driver, "p", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(Answered(pair.driver));

  // A nested loop (a modal dialog's, a busy wait's) answers the question asked before.
  QEventLoop loop;
  QTimer::singleShot(200, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(Answered(pair.driver));
}

TEST(LivenessProbe, StaysIdleOnADescriptorThatIsNoSocket) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(platform::LivenessProbe(fds[0]).Active());
  EXPECT_FALSE(platform::LivenessProbe(-1).Active());
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
