#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace support {

struct FifoSwapResult {
  bool came_back = false;  // every read returned on its own
  int regular = 0;         // reads that found the regular file
  int refused = 0;         // reads that found the FIFO and refused it
};

// Reads `path` over and over with `read` (true: it found the regular file)
// while a second thread keeps putting a FIFO and a regular file holding
// `content` in its place, each in one rename, so that any look at the path
// and the open after it may find different things. Both keep names of their
// own, so that a read caught in the FIFO can be let go: a read that waits on
// it never comes back by itself, so after a minute of that, far beyond what
// the reads need, the FIFO is opened for writing and closed, and `came_back`
// is false.
inline FifoSwapResult ReadWhileAFifoIsSwappedIn(const std::filesystem::path& path, const std::string& content,
                                                const std::function<bool()>& read) {
  constexpr int kEnough = 200;  // of each kind
  constexpr int kMostReads = 20000;
  const std::filesystem::path fifo = path.string() + ".fifo";
  const std::filesystem::path regular = path.string() + ".regular";
  const std::filesystem::path swap_link = path.string() + ".swap";
  ::mkfifo(fifo.c_str(), 0600);
  std::ofstream(regular, std::ios::binary) << content;
  std::filesystem::copy_file(regular, path);

  FifoSwapResult result;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (int n = 0; n < kMostReads && (result.regular < kEnough || result.refused < kEnough); ++n) {
      ++(read() ? result.regular : result.refused);
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    for (const std::filesystem::path* next : {&fifo, &regular}) {
      ::unlink(swap_link.c_str());
      if (::link(next->c_str(), swap_link.c_str()) == 0) ::rename(swap_link.c_str(), path.c_str());
    }
  }
  result.came_back = done;
  while (!done) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  std::filesystem::remove(fifo);
  std::filesystem::remove(regular);
  std::filesystem::remove(swap_link);
  return result;
}

}  // namespace support
