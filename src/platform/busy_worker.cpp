#include "platform/busy_worker.h"

#include <utility>

namespace platform {

BusyWorker::BusyWorker() : thread_([this] { Run(); }) {}

BusyWorker::~BusyWorker() {
  {
    std::unique_lock lock(mutex_);
    // A call still running holds references into its caller's frame; the
    // thread ends only after it.
    done_.wait(lock, [&] { return !started_ || returned_; });
    ending_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool BusyWorker::Start(const std::function<void()>& work) {
  {
    std::lock_guard lock(mutex_);
    if (started_) return false;
    work_ = &work;
    tell_ = nullptr;
    started_ = true;
    returned_ = false;
    error_ = nullptr;
  }
  wake_.notify_one();
  return true;
}

bool BusyWorker::Wait(std::chrono::milliseconds timeout) {
  std::exception_ptr error;
  {
    std::unique_lock lock(mutex_);
    if (!started_) return true;
    const auto hasReturned = [&] { return returned_; };
    if (timeout.count() < 0) {
      done_.wait(lock, hasReturned);
    } else if (!done_.wait_for(lock, timeout, hasReturned)) {
      return false;
    }
    started_ = false;
    error = std::exchange(error_, nullptr);
  }
  // A destructor waiting for the call may go on.
  done_.notify_all();
  if (error) std::rethrow_exception(error);
  return true;
}

bool BusyWorker::TellOnReturn(const std::function<void()>& tell) {
  std::lock_guard lock(mutex_);
  if (!started_ || returned_) return false;
  tell_ = &tell;
  return true;
}

bool BusyWorker::Busy() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void BusyWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return ending_ || (started_ && !returned_ && work_ != nullptr); });
    if (ending_) return;
    const std::function<void()>* work = std::exchange(work_, nullptr);
    lock.unlock();
    std::exception_ptr error;
    try {
      (*work)();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    error_ = error;
    returned_ = true;
    // Under the lock: whoever asked to be told waits for it in Wait, so what
    // `tell` reaches is still there.
    if (const std::function<void()>* tell = std::exchange(tell_, nullptr)) (*tell)();
    // Told after the lock is let go, so that the waiter it wakes does not at
    // once wait again for the lock (the members outlive the thread).
    lock.unlock();
    done_.notify_all();
    lock.lock();
  }
}

}  // namespace platform
