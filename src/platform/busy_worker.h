#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// One thread that runs the calls that may wait long (see Ui::RunBusy), one at
// a time, for as long as it lives: a free-run grab twenty times a second
// costs two wake-ups instead of a thread started and joined each time.
class BusyWorker {
 public:
  BusyWorker();
  // Waits for a call still running, then ends the thread.
  ~BusyWorker();
  BusyWorker(const BusyWorker&) = delete;
  BusyWorker& operator=(const BusyWorker&) = delete;

  // Starts `work` on the thread and returns at once. `work` is held by
  // reference: it must outlive the call. Returns false, having started
  // nothing, when the thread is running another call.
  bool Start(const std::function<void()>& work);
  // Has `tell` run on the thread as the call started last returns, before
  // Wait can see it done; false, and nothing is kept, when it has returned
  // already. `tell` is held by reference until then.
  bool TellOnReturn(const std::function<void()>& tell);
  // Waits until the call started last has returned, at most `timeout` (a
  // negative one waits as long as it takes); true when it has. Then it raises
  // what the call raised, once.
  bool Wait(std::chrono::milliseconds timeout);
  // True from Start until Wait has seen the call return.
  bool Busy() const;

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a call to run, or the end
  std::condition_variable done_;  // the call has returned
  const std::function<void()>* work_ = nullptr;
  const std::function<void()>* tell_ = nullptr;
  bool started_ = false;   // a call was given and Wait has not yet seen it return
  bool returned_ = false;  // the call given has returned
  bool ending_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace platform
