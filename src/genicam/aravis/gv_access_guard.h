#pragma once

// Register accesses of a GigE Vision camera that end soon after the camera
// has gone. Aravis waits for each access of a silent camera with its own
// time-out and retries (about 2.5 s each, not settable in Aravis 0.8), and a
// single feature touches several registers. A guarded device's accesses run
// on a thread of the guard; the caller waits for it, and while an access is
// late asks the camera on a socket of its own whether it is still there. No
// answer marks the camera lost: the waiting access and every later one fail
// at once. A camera that answers is waited for as long as Aravis waits.
//
// Includes Aravis's header: not for a file that includes Qt.
#include <arv.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace genicam {

// Routes the register accesses of GigE Vision devices through the guard.
// Called before the first device is made; devices without a guard are not
// affected.
void InstallGvAccessGuard();

// Guards `device` (a GigE Vision device) from now on, until it goes. The
// camera at `ipv4`:`port` is asked when an access is late; `lost` is set
// when it does not answer, and no access is made while it is set.
void GuardGvDevice(ArvDevice* device, std::shared_ptr<std::atomic<bool>> lost, std::uint32_t ipv4,
                   std::uint16_t port);

// Ends the guard of `device` (before the device is let go: an access it
// makes while it goes is Aravis's own). An access given up meanwhile still
// ends on the guard's thread.
void UnguardGvDevice(ArvDevice* device);

// Whether `error` is the failure of an access given up for a lost camera
// (also as the cause Aravis reports for a feature).
bool IsCameraLostError(const GError* error);

}  // namespace genicam
