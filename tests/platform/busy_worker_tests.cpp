// The thread that runs the calls that may wait long: one thread for every
// call, one call at a time, its errors raised to the waiter, and no call cut
// short when the worker goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/busy_worker.h"

namespace {

using std::chrono::milliseconds;

TEST(BusyWorker, RunsEveryCallOnTheSameThreadOfItsOwn) {
  platform::BusyWorker worker;
  std::vector<std::thread::id> ran;
  const std::function<void()> work = [&] { ran.push_back(std::this_thread::get_id()); };
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(worker.Start(work));
    EXPECT_TRUE(worker.Wait(milliseconds(-1)));
    EXPECT_FALSE(worker.Busy());
  }
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_NE(ran[0], std::this_thread::get_id());
  EXPECT_EQ(ran[1], ran[0]);
  EXPECT_EQ(ran[2], ran[0]);
}

TEST(BusyWorker, TakesNoSecondCallWhileOneRunsAndTellsItsReturnAfterTheCall) {
  platform::BusyWorker worker;
  std::atomic<bool> release{false};
  std::atomic<int> order{0};
  int workEnded = 0, finishedRan = 0;
  const std::function<void()> work = [&] {
    while (!release) std::this_thread::sleep_for(milliseconds(1));
    workEnded = ++order;
  };
  const std::function<void()> finished = [&] { finishedRan = ++order; };
  const std::function<void()> other = [] { ADD_FAILURE() << "a second call ran"; };
  ASSERT_TRUE(worker.Start(work));
  EXPECT_TRUE(worker.Busy());
  EXPECT_FALSE(worker.Start(other));
  EXPECT_FALSE(worker.Wait(milliseconds(0)));
  EXPECT_TRUE(worker.TellOnReturn(finished));
  release = true;
  EXPECT_TRUE(worker.Wait(milliseconds(-1)));
  EXPECT_EQ(workEnded, 1);
  EXPECT_EQ(finishedRan, 2);
  // A call that has returned tells nobody any more.
  EXPECT_FALSE(worker.TellOnReturn(finished));
  EXPECT_EQ(finishedRan, 2);
}

TEST(BusyWorker, RaisesWhatTheCallRaisedOnceAndRunsTheNextCall) {
  platform::BusyWorker worker;
  const std::function<void()> failing = [] { throw std::runtime_error("camera lost"); };
  ASSERT_TRUE(worker.Start(failing));
  EXPECT_THROW(worker.Wait(milliseconds(-1)), std::runtime_error);
  EXPECT_NO_THROW(EXPECT_TRUE(worker.Wait(milliseconds(-1))));
  bool ran = false;
  const std::function<void()> next = [&] { ran = true; };
  ASSERT_TRUE(worker.Start(next));
  EXPECT_NO_THROW(worker.Wait(milliseconds(-1)));
  EXPECT_TRUE(ran);
}

// A worker that goes while its call still runs (its dialog destroyed in the
// middle of a grab) lets the call end first: the call holds its caller's data.
TEST(BusyWorker, GoingWaitsForTheCallStillRunning) {
  std::atomic<bool> release{false};
  std::atomic<bool> ended{false};
  const std::function<void()> work = [&] {
    while (!release) std::this_thread::sleep_for(milliseconds(1));
    std::this_thread::sleep_for(milliseconds(5));
    ended = true;
  };
  std::thread releaser;
  {
    platform::BusyWorker worker;
    ASSERT_TRUE(worker.Start(work));
    releaser = std::thread([&] { release = true; });
  }
  EXPECT_TRUE(ended);
  releaser.join();
}

}  // namespace
