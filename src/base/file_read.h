#pragma once

// Reading a small file whole, the way every settings file is read: opened
// without waiting, checked to be a regular file on the opened descriptor,
// and read in one pass. A FIFO, a device or a socket put in its place, even
// between a look at the path and the open, is refused at once instead of
// holding the caller until someone writes to it. Needs nothing but the
// standard library and POSIX.

#include <cstddef>
#include <string>

namespace platform {

enum class FileFault {
  kNone,
  kMissing,     // no such file, or a part of its folder path is missing or a file
  kFolder,      // the path names a folder
  kNotRegular,  // a device, a FIFO or a socket
  kUnreadable,  // the file cannot be opened or read
};

struct FileBytes {
  FileFault fault = FileFault::kNone;
  std::string bytes;  // the first `limit` bytes of the file
  bool cut = false;   // the file goes on beyond them
  int error = 0;      // the system's error number when the file is kUnreadable
};

FileBytes ReadRegularFile(const std::string& path, std::size_t limit);

}  // namespace platform
