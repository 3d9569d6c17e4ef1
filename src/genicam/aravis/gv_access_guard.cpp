#include "genicam/aravis/gv_access_guard.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "genicam/gvcp/gvcp_probe.h"

namespace genicam {
namespace {

using LostFlag = std::shared_ptr<std::atomic<bool>>;
using Clock = std::chrono::steady_clock;

// Aravis's own access functions of GigE Vision devices.
struct Accessors {
  gboolean (*readMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
  gboolean (*writeMemory)(ArvDevice*, guint64, guint32, void*, GError**) = nullptr;
  gboolean (*readRegister)(ArvDevice*, guint64, guint32*, GError**) = nullptr;
  gboolean (*writeRegister)(ArvDevice*, guint64, guint32, GError**) = nullptr;
};
Accessors aravis;

// Set on the guards' threads: their accesses go to Aravis directly.
thread_local bool onGuardThread = false;

// A camera that has not answered Aravis's first request within Aravis's own
// wait (500 ms) is asked, and given a second to answer: a camera that is
// there answers any request, even while busy with a long command.
constexpr auto kAskAfter = std::chrono::milliseconds(500);
constexpr int kAskTimeoutMs = 200;
constexpr int kAskTries = 5;
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

GQuark LostQuark() {
  static const GQuark kQuark = g_quark_from_static_string("zc9-camera-lost");
  return kQuark;
}

void SetLostError(GError** error) {
  g_set_error_literal(error, LostQuark(), 0, "カメラとの接続が切れました");
}

enum class Kind { kReadMemory, kWriteMemory, kReadRegister, kWriteRegister };

// One access, shared by its caller and the guard's thread: an access given
// up for a lost camera finishes into its own data, and keeps its device.
struct Access {
  Access(Kind k, ArvDevice* d, guint64 a) : kind(k), device(ARV_DEVICE(g_object_ref(d))), address(a) {}
  ~Access() {
    g_clear_error(&error);
    g_object_unref(device);
  }
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;

  gboolean Do() {
    const auto size = static_cast<guint32>(data.size());
    switch (kind) {
      case Kind::kReadMemory:
        return aravis.readMemory(device, address, size, data.data(), &error);
      case Kind::kWriteMemory:
        return aravis.writeMemory(device, address, size, data.data(), &error);
      case Kind::kReadRegister:
        return aravis.readRegister(device, address, &value, &error);
      case Kind::kWriteRegister:
        return aravis.writeRegister(device, address, value, &error);
    }
    return FALSE;
  }

  const Kind kind;
  ArvDevice* const device;
  const guint64 address;
  std::vector<std::uint8_t> data;
  guint32 value = 0;
  gboolean ok = FALSE;
  GError* error = nullptr;
  bool done = false;                  // under the guard's mutex
  bool waiting = true;                // the same: the caller waits for it and holds it
  std::atomic<bool> finished{false};  // the same, for the camera question to stop at
};

class Guard {
 public:
  Guard(LostFlag lost, std::uint32_t ipv4, std::uint16_t port)
      : lost_(std::move(lost)), ip_(ipv4), port_(port) {}

  // The thread holds the guard: it may end after the device has gone.
  static void Start(const std::shared_ptr<Guard>& guard) {
    std::thread([guard] { guard->Serve(); }).detach();
  }

  void Stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    work_.notify_all();
  }

  bool Lost() const { return lost_->load(); }

  // Hands `access` to the guard's thread and waits for it, or gives it up
  // when the camera is found gone. Aravis's error, or the loss, goes to
  // `error`.
  gboolean Run(const std::shared_ptr<Access>& access, GError** error) {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(access);
    // Woken after the lock is let go, the guard's thread finds it free
    // instead of going back to sleep on it (and so does the caller below).
    lock.unlock();
    work_.notify_one();
    lock.lock();
    auto askAt = Clock::now() + kAskAfter;
    for (;;) {
      done_.wait_for(lock, kWaitSlice, [&] { return access->done; });
      if (access->done) break;
      if (Lost()) {
        access->waiting = false;
        SetLostError(error);
        return FALSE;
      }
      if (Clock::now() < askAt) continue;
      lock.unlock();
      const bool answered = ReadCameraRegister(ip_, port_, kControlPrivilegeRegister, kAskTimeoutMs,
                                               kAskTries, &access->finished)
                                .has_value();
      lock.lock();
      if (access->done) break;
      if (!answered) {
        lost_->store(true);
        access->waiting = false;
        SetLostError(error);
        return FALSE;
      }
      askAt = Clock::now() + kAskAfter;
    }
    if (access->error) {
      g_propagate_error(error, access->error);
      access->error = nullptr;
    }
    return access->ok;
  }

 private:
  void Serve() {
    onGuardThread = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::shared_ptr<Access> access = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      // An access waiting behind one given up is not made at all.
      gboolean ok = FALSE;
      if (Lost()) {
        SetLostError(&access->error);
      } else {
        ok = access->Do();
      }
      lock.lock();
      access->ok = ok;
      access->finished = true;
      if (access->waiting) {
        // Its caller holds the access until it hears, so this thread's
        // reference goes first: the device's last one is then never left
        // here, and a camera closed right after the access is let go (and a
        // GigE camera's control given back) on the closing thread, not later
        // on this one, when the program may already have ended.
        Access* const waited = access.get();
        access.reset();
        waited->done = true;
      } else {
        access->done = true;
      }
      lock.unlock();
      done_.notify_all();
      access.reset();  // an access given up may hold the device's last reference
      lock.lock();
    }
  }

  const LostFlag lost_;
  const std::uint32_t ip_;
  const std::uint16_t port_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<std::shared_ptr<Access>> queue_;
  bool stop_ = false;
};

GQuark GuardQuark() {
  static const GQuark kQuark = g_quark_from_static_string("zc9-gv-access-guard");
  return kQuark;
}

// Guards are looked up on any thread that makes an access (Aravis's own
// threads too) and ended on another.
std::mutex guardsMutex;

std::shared_ptr<Guard> GuardOf(ArvDevice* device) {
  if (onGuardThread) return nullptr;
  const std::lock_guard<std::mutex> lock(guardsMutex);
  const auto* held = static_cast<std::shared_ptr<Guard>*>(g_object_get_qdata(G_OBJECT(device), GuardQuark()));
  return held ? *held : nullptr;
}

void DropGuard(gpointer data) {
  auto* held = static_cast<std::shared_ptr<Guard>*>(data);
  (*held)->Stop();
  delete held;
}

// Runs an access through the device's guard; `make` fills it in, `take`
// takes its result after it succeeded.
template <typename Make, typename Take, typename Direct>
gboolean Guarded(ArvDevice* device, Kind kind, guint64 address, GError** error, Make make, Take take,
                 Direct direct) {
  const std::shared_ptr<Guard> guard = GuardOf(device);
  if (!guard) return direct();
  if (guard->Lost()) {
    SetLostError(error);
    return FALSE;
  }
  const auto access = std::make_shared<Access>(kind, device, address);
  make(*access);
  if (!guard->Run(access, error)) return FALSE;
  take(*access);
  return TRUE;
}

gboolean GuardedReadMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error) {
  return Guarded(
      device, Kind::kReadMemory, address, error, [&](Access& a) { a.data.resize(size); },
      [&](const Access& a) {
        if (size > 0) std::memcpy(buffer, a.data.data(), size);
      },
      [&] { return aravis.readMemory(device, address, size, buffer, error); });
}

gboolean GuardedWriteMemory(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error) {
  return Guarded(
      device, Kind::kWriteMemory, address, error,
      [&](Access& a) {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        a.data.assign(bytes, bytes + size);
      },
      [](const Access&) {}, [&] { return aravis.writeMemory(device, address, size, buffer, error); });
}

gboolean GuardedReadRegister(ArvDevice* device, guint64 address, guint32* value, GError** error) {
  return Guarded(
      device, Kind::kReadRegister, address, error, [](Access&) {}, [&](const Access& a) { *value = a.value; },
      [&] { return aravis.readRegister(device, address, value, error); });
}

gboolean GuardedWriteRegister(ArvDevice* device, guint64 address, guint32 value, GError** error) {
  return Guarded(
      device, Kind::kWriteRegister, address, error, [&](Access& a) { a.value = value; }, [](const Access&) {},
      [&] { return aravis.writeRegister(device, address, value, error); });
}

}  // namespace

bool IsCameraLostError(const GError* error) { return error && error->domain == LostQuark(); }

void InstallGvAccessGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The class stays referenced for good: its functions are replaced.
    ArvDeviceClass* deviceClass = ARV_DEVICE_CLASS(g_type_class_ref(ARV_TYPE_GV_DEVICE));
    aravis = {deviceClass->read_memory, deviceClass->write_memory, deviceClass->read_register,
              deviceClass->write_register};
    if (!aravis.readMemory || !aravis.writeMemory || !aravis.readRegister || !aravis.writeRegister) {
      aravis = {};
      return;
    }
    deviceClass->read_memory = GuardedReadMemory;
    deviceClass->write_memory = GuardedWriteMemory;
    deviceClass->read_register = GuardedReadRegister;
    deviceClass->write_register = GuardedWriteRegister;
  });
}

void GuardGvDevice(ArvDevice* device, std::shared_ptr<std::atomic<bool>> lost, std::uint32_t ipv4,
                   std::uint16_t port) {
  if (!device || !ARV_IS_GV_DEVICE(device) || !aravis.readMemory || ipv4 == 0) return;
  auto guard = std::make_shared<Guard>(std::move(lost), ipv4, port);
  Guard::Start(guard);
  const std::lock_guard<std::mutex> lock(guardsMutex);
  g_object_set_qdata_full(G_OBJECT(device), GuardQuark(), new std::shared_ptr<Guard>(std::move(guard)),
                          DropGuard);
}

void UnguardGvDevice(ArvDevice* device) {
  if (!device) return;
  gpointer held = nullptr;
  {
    const std::lock_guard<std::mutex> lock(guardsMutex);
    held = g_object_steal_qdata(G_OBJECT(device), GuardQuark());
  }
  if (held) DropGuard(held);
}

}  // namespace genicam
