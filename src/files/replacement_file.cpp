#include "files/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

namespace platform {
namespace {

constexpr int kMaxLinks = 40;
// The prefixes of the named temporary files earlier versions left behind.
constexpr std::string_view kEarlierPrefixes[] = {".zc9save-", ".zc9rec-", ".zc9ini-"};

WriteStepHook g_stepHook = nullptr;
bool g_namedOnly = false;

void Reached(WriteStep step) {
  if (g_stepHook != nullptr) g_stepHook(step);
}
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomName(const std::string& prefix) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string name = prefix;
  for (int i = 0; i < 6; ++i) name += kNameLetters[random() % kNameLetters.size()];
  return name;
}

bool HasTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (const char c : name.substr(prefix.size())) {
    if (kNameLetters.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool IsTemporaryName(std::string_view name) {
  if (HasTemporaryName(name, kTemporaryPrefix)) return true;
  for (const std::string_view prefix : kEarlierPrefixes) {
    if (HasTemporaryName(name, prefix)) return true;
  }
  return false;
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

std::string FolderOfFile(const std::string& file) {
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

void SetWriteStepHook(WriteStepHook hook, bool namedOnly) {
  g_stepHook = hook;
  g_namedOnly = namedOnly;
}

ReplacementFile::~ReplacementFile() { Abandon(); }

void ReplacementFile::Abandon() {
  written_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!named_.empty()) ::unlink(named_.c_str());
  named_.clear();
}

int ReplacementFile::Open(const std::string& folder, mode_t mode) {
  Abandon();
  folder_ = folder;
  unnamed_ = false;
  // `mode` goes through the umask: a new file gets the permissions the user
  // asked for all their new files without the umask being read (reading it
  // means setting it, which races with other threads making files).
  if (kind_ == Kind::kUnnamedWhereSupported && !g_namedOnly) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      unnamed_ = true;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return errno;  // the folder's own fault: a named file would fail as well
    }
  }
  if (!unnamed_) {
    // Locked while it is written, so that a write into the same folder from
    // another program does not take it for a crashed one's.
    for (int tries = 0; fd_ < 0; ++tries) {
      named_ = (std::filesystem::path(folder) / RandomName(std::string(kTemporaryPrefix))).string();
      fd_ = ::open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ < 0 && (errno != EEXIST || tries == 100)) {
        const int err = errno;
        named_.clear();
        return err;
      }
    }
    ::flock(fd_, LOCK_EX | LOCK_NB);
  }
  return 0;
}

int ReplacementFile::CreateNew(const std::string& folder) {
  if (const int error = Open(folder, 0666); error != 0) return error;
  Reached(WriteStep::kCreated);
  return 0;
}

int ReplacementFile::CreateLike(const std::string& folder, const struct stat& old) {
  if (const int error = Open(folder, 0600); error != 0) return error;
  // The owner and group first: changing them clears the set-group-id bit,
  // which the permissions then put back. A user may not give a file away,
  // but may give it to a group of their own.
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  if (::fchmod(fd_, old.st_mode & 07777) != 0) {
    const int err = errno;
    Abandon();
    return err;
  }
  Reached(WriteStep::kCreated);
  return 0;
}

int ReplacementFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int ReplacementFile::Sync(const SyncFn& sync) {
  if (fd_ < 0) return EBADF;
  Reached(WriteStep::kWritten);
  written_ = true;
  if ((sync ? sync(fd_) : ::fsync(fd_)) != 0) return errno;
  Reached(WriteStep::kSynced);
  return 0;
}

int ReplacementFile::LinkUnnamedAs(const std::string& name) const {
  // Written into a buffer of its own: a recording links a file a frame, and
  // allocates nothing for it.
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
  if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, the descriptor itself (which the system allows only some).
  if (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

int ReplacementFile::Commit(const std::string& file) {
  if (fd_ < 0) return EBADF;
  if (!written_) Reached(WriteStep::kWritten);
  int error = 0;
  if (unnamed_) {
    // A name of its own first, complete as it is, which then replaces the
    // old one: a link cannot be made over an existing name. Where no file
    // has the name yet, the new one gets it at once.
    error = LinkUnnamedAs(file);
    if (error == EEXIST) {
      for (int tries = 0; tries < 100; ++tries) {
        named_ = (std::filesystem::path(folder_) / RandomName(std::string(kTemporaryPrefix))).string();
        error = LinkUnnamedAs(named_);
        if (error != EEXIST) break;
      }
      if (error != 0) named_.clear();
      if (error == 0) Reached(WriteStep::kNamed);
    }
  }
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && !named_.empty() && ::rename(named_.c_str(), file.c_str()) != 0) error = errno;
  if (error == 0) named_.clear();
  Abandon();
  if (error == 0) Reached(WriteStep::kInPlace);
  return error;
}

int ReplacementFile::CommitNew(const std::string& file) {
  if (fd_ < 0) return EBADF;
  if (!written_) Reached(WriteStep::kWritten);
  // A link is never made over an existing name.
  int error = unnamed_ ? LinkUnnamedAs(file) : (::link(named_.c_str(), file.c_str()) == 0 ? 0 : errno);
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  Abandon();  // the named temporary goes; the new name keeps the file
  if (error == 0) Reached(WriteStep::kInPlace);
  return error;
}

int SyncFolder(const std::string& folder, const SyncFn& sync) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if ((sync ? sync(fd) : ::fsync(fd)) != 0) error = errno;
  ::close(fd);
  // Some file systems cannot sync a folder at all and say so with EINVAL.
  if (error == EINVAL) error = 0;
  if (error == 0) Reached(WriteStep::kFolderSynced);
  return error;
}

void RemoveStaleTemporaries(const std::string& folder, int staleSeconds) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name)) continue;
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
