#include "genicam/gvcp/gvcp_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <random>

namespace genicam {
namespace {

constexpr std::uint8_t kKeyByte = 0x42;
constexpr std::uint8_t kAckRequired = 0x01;
constexpr std::uint16_t kReadRegCommand = 0x0080;
constexpr std::uint16_t kReadRegAck = 0x0081;

// Big-endian whatever the machine: 0x0A00 goes out as 0A, then 00.
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, static_cast<std::uint16_t>(v >> 16));
  Put16(p + 2, static_cast<std::uint16_t>(v));
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Get32(const std::uint8_t* p) { return std::uint32_t{Get16(p)} << 16 | Get16(p + 2); }

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in CameraAddress(std::uint32_t ipv4, std::uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(ipv4);
  return to;
}

}  // namespace

std::optional<std::uint32_t> ParseIpv4(const std::string& name) {
  in_addr a{};
  if (::inet_pton(AF_INET, name.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

std::optional<std::uint32_t> ReadCameraRegister(std::uint32_t ipv4, std::uint16_t port, std::uint32_t address,
                                                int timeoutMs, int tries, const std::atomic<bool>* stop) {
  Socket s;
  if (s.fd() < 0) return std::nullopt;
  const sockaddr_in to = CameraAddress(ipv4, port);
  static std::atomic<std::uint16_t> nextId{static_cast<std::uint16_t>(std::random_device{}() | 1)};
  for (int attempt = 0; attempt < tries; ++attempt) {
    if (stop && stop->load()) return std::nullopt;
    std::uint16_t id = nextId++;
    if (id == 0) id = nextId++;  // 0 is not a request id
    std::array<std::uint8_t, 12> request{};
    request[0] = kKeyByte;
    request[1] = kAckRequired;
    Put16(&request[2], kReadRegCommand);
    Put16(&request[4], 4);
    Put16(&request[6], id);
    Put32(&request[8], address);
    if (::sendto(s.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) != static_cast<ssize_t>(request.size())) {
      continue;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) break;
      pollfd p{s.fd(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      std::array<std::uint8_t, 64> reply{};
      sockaddr_in from{};
      socklen_t fromSize = sizeof from;
      const ssize_t got =
          ::recvfrom(s.fd(), reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
      // Only this camera's answer to this question counts.
      if (got < 8 || from.sin_addr.s_addr != to.sin_addr.s_addr || Get16(&reply[2]) != kReadRegAck ||
          Get16(&reply[6]) != id) {
        continue;
      }
      // A camera that answers is there, even if it refused the read.
      return got >= 12 && Get16(&reply[0]) == 0 ? Get32(&reply[8]) : 0;
    }
  }
  return std::nullopt;
}

std::optional<int> PathMtu(std::uint32_t ipv4, std::uint16_t port) {
  Socket s;
  if (s.fd() < 0) return std::nullopt;
  const sockaddr_in to = CameraAddress(ipv4, port);
  // Connecting a datagram socket sends nothing: it only picks the route.
  if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return std::nullopt;
  int mtu = 0;
  socklen_t size = sizeof mtu;
  // Linux answers IP_MTU only on a connected socket, hence the connect first.
  if (::getsockopt(s.fd(), IPPROTO_IP, IP_MTU, &mtu, &size) != 0 || mtu <= 0) return std::nullopt;
  return mtu;
}

}  // namespace genicam
