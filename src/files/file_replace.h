#pragma once

// Reading a small file whole, and replacing a file's contents so that a
// failure or a power cut leaves either the old contents or the new ones.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bytes of a regular file of at most `limit` bytes; nothing when the
// path is not such a file or cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t limit);

// Why a file's contents may not be replaced.
enum class ReplaceRefusal {
  kNone,
  kMissing,         // no such file (or a part of its folder path is missing)
  kNotRegular,      // a folder, device, pipe or socket
  kFileReadOnly,    // the file may not be written (for the administrator neither)
  kFolderReadOnly,  // its folder may not be written, so no file can be put in its place
};
ReplaceRefusal CheckReplaceable(const std::string& path);

// Replaces the contents of the file `path` (a link's file, the link kept; a
// hard link to it keeps the old contents) with `bytes` through a
// ReplacementFile of the same folder: the new file gets the old one's owner,
// group and permissions, is synced and takes the file's place, and the folder
// is synced. Returns 0, or the system's error number of the step that
// failed; the file is then as it was and no temporary file is left. `sync`
// stands for ::fsync (a seam for tests).
int ReplaceFileContents(const std::string& path, std::string_view bytes,
                        const std::function<int(int fd)>& sync = {});

// Writes `bytes` as the file `path` in the same safe way, with the owner and
// permissions a new file gets. An existing file is replaced only with
// `replace`, and then as ReplaceFileContents replaces it (a link's file, the
// link kept; its owner and permissions kept); else the result is EEXIST and
// the file stays as it is (checked as the name is given, so a file that
// appears meanwhile is not lost either).
int WriteNewFile(const std::string& path, std::string_view bytes, bool replace,
                 const std::function<int(int fd)>& sync = {});

// What a system error number of a file operation means, for the texts and
// numbers each writer gives.
enum class FileError {
  kNone,
  kDiskFull,
  kDenied,
  kReadOnlyFileSystem,
  kInputOutput,
  kTooLarge,
  kNoFolder,
  kNotFolder,
  kIsFolder,
  kExists,
  kNameTooLong,
  kBadName,
  kNoMemory,
  kOther,
};
FileError FileErrorOf(int error);

// A system error number in the user's words (Japanese).
std::string SystemErrorText(int error);

}  // namespace platform
