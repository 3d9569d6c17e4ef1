#pragma once

// A quick question to a GigE Vision camera on a socket of its own, apart from
// the GenICam stack's connection: is it there, and does another program
// control it? The stack waits seconds for a camera that does not answer; this
// asks with a short time-out, from any thread. Plain C++ and POSIX sockets.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace genicam {

// The IPv4 address of a camera named by its dotted address ("192.168.1.20"),
// in host order; nullopt for any other name.
std::optional<std::uint32_t> ParseIpv4(const std::string& name);

// Reads one register of the camera's bootstrap memory (GVCP READREG): its
// value, or nullopt when no answer came within `tries` times `timeoutMs`
// (or `stop` became true meanwhile).
std::optional<std::uint32_t> ReadCameraRegister(std::uint32_t ipv4, std::uint16_t port, std::uint32_t address,
                                                int timeoutMs, int tries,
                                                const std::atomic<bool>* stop = nullptr);

// The largest IP packet, headers included, that the route to the camera
// carries without fragments (the outgoing interface's MTU, or less where the
// kernel learnt a smaller one); nullopt when the kernel cannot tell.
std::optional<int> PathMtu(std::uint32_t ipv4, std::uint16_t port);

inline constexpr std::uint16_t kGvcpPort = 3956;
// Control channel privilege: bit 0 exclusive access, bit 1 control access.
inline constexpr std::uint32_t kControlPrivilegeRegister = 0x0A00;
inline constexpr std::uint32_t kControlledMask = 0x3;
// How long the camera waits for its controller's heartbeat, in ms.
inline constexpr std::uint32_t kHeartbeatTimeoutRegister = 0x0938;

}  // namespace genicam
