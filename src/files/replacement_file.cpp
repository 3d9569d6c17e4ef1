#include "files/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <random>

namespace platform {
namespace {

constexpr int kMaxLinks = 40;
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomName(const std::string& prefix) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string name = prefix;
  for (int i = 0; i < 6; ++i) name += kNameLetters[random() % kNameLetters.size()];
  return name;
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (const char c : name.substr(prefix.size())) {
    if (kNameLetters.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

std::string ResolveLinks(const std::string& path, int& error) {
  error = 0;
  std::filesystem::path file = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file.string();
    if (links == kMaxLinks) {
      error = ELOOP;
      return path;
    }
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(file, ec);
    if (ec) return file.string();
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
}

ReplacementFile::~ReplacementFile() { Abandon(); }

void ReplacementFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
}

int ReplacementFile::Create(const std::string& folder, mode_t mode) {
  Abandon();
  folder_ = folder;
  unnamed_ = false;
  if (kind_ == Kind::kUnnamedWhereSupported) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      unnamed_ = true;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return errno;  // the folder's own fault: a named file would fail as well
    }
  }
  if (!unnamed_) {
    // Locked while it is written, so that a save into the same folder from
    // another program does not take it for a crashed one's.
    for (int tries = 0; fd_ < 0; ++tries) {
      named_ = (std::filesystem::path(folder) / RandomName(prefix_)).string();
      fd_ = ::open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0 && (errno != EEXIST || tries == 100)) {
        const int err = errno;
        named_.clear();
        return err;
      }
    }
    ::flock(fd_, LOCK_EX | LOCK_NB);
  }
  if (::fchmod(fd_, mode) != 0) {
    const int err = errno;
    Abandon();
    return err;
  }
  return 0;
}

int ReplacementFile::LinkUnnamedAs(const std::string& name) const {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, the descriptor itself (which the system allows only some).
  if (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

int ReplacementFile::Commit(const std::string& file) {
  if (fd_ < 0) return EBADF;
  int error = 0;
  if (unnamed_) {
    // A name of its own first, complete as it is, which then replaces the
    // old one: a link cannot be made over an existing name. Where no file
    // has the name yet, the new one gets it at once.
    error = LinkUnnamedAs(file);
    if (error == EEXIST) {
      for (int tries = 0; tries < 100; ++tries) {
        named_ = (std::filesystem::path(folder_) / RandomName(prefix_)).string();
        error = LinkUnnamedAs(named_);
        if (error != EEXIST) break;
      }
      if (error != 0) named_.clear();
    }
  }
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && !named_.empty() && ::rename(named_.c_str(), file.c_str()) != 0) error = errno;
  if (error == 0) named_.clear();
  Abandon();
  return error;
}

int ReplacementFile::CommitNew(const std::string& file) {
  if (fd_ < 0) return EBADF;
  // A link is never made over an existing name.
  int error = unnamed_ ? LinkUnnamedAs(file) : (::link(named_.c_str(), file.c_str()) == 0 ? 0 : errno);
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  Abandon();  // the named temporary goes; the new name keeps the file
  return error;
}

void RemoveStaleTemporaries(const std::string& folder, std::string_view prefix, int staleSeconds) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    struct stat named {};
    // Still ours by the time it goes: the same file under the name, nobody
    // writing it, and untouched for a while.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        now - st.st_mtime >= staleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
        named.st_dev == st.st_dev) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace platform
