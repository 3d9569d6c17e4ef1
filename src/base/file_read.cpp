#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

FileBytes ReadRegularFile(const std::string& path, std::size_t limit) {
  FileBytes file;
  if (path.empty()) {
    file.fault = FileFault::kMissing;
    return file;
  }
  // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting
  // for a writer; O_NOCTTY: a terminal does not become ours.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file.fault = errno == ENOENT || errno == ENOTDIR ? FileFault::kMissing
                 : errno == ENXIO                    ? FileFault::kNotRegular  // a socket
                                                     : FileFault::kUnreadable;
    file.error = errno;
    return file;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    file.fault = FileFault::kUnreadable;
    file.error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    file.fault = FileFault::kFolder;
  } else if (!S_ISREG(st.st_mode)) {
    file.fault = FileFault::kNotRegular;
  } else {
    // One byte past the limit tells whether the file goes on. In pieces: the
    // size a file claims is not always what it holds (/proc).
    const std::size_t want = limit + 1;
    file.bytes.resize(std::min<std::size_t>(
        want, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : std::size_t{64} * 1024));
    std::size_t got = 0;
    while (got < want) {
      if (got == file.bytes.size()) file.bytes.resize(std::min(want, file.bytes.size() * 2));
      const ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        file.fault = FileFault::kUnreadable;
        file.error = errno;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    file.cut = got > limit;
    file.bytes.resize(std::min(got, limit));
  }
  ::close(fd);
  if (file.fault != FileFault::kNone) file.bytes.clear();
  return file;
}

}  // namespace platform
