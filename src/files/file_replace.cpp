#include "files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/file_read.h"
#include "files/replacement_file.h"

namespace platform {
namespace {

// The file a path names: a link's target, so that the link stays a link.
std::string Resolved(const std::string& path) {
  int error = 0;
  return ResolveLinks(path, error);
}

std::string FolderOfFile(const std::string& file) {
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

bool MayWrite(const std::string& path, const struct stat& st) {
  // Nobody may write what has no write permission at all, the administrator
  // included: that is how a user keeps a file as it is.
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t limit) {
  FileBytes file = ReadRegularFile(path, limit);
  if (file.fault != FileFault::kNone || file.cut) return std::nullopt;
  return std::move(file.bytes);
}

ReplaceRefusal CheckReplaceable(const std::string& path) {
  const std::string file = Resolved(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return ReplaceRefusal::kMissing;
  if (!S_ISREG(st.st_mode)) return ReplaceRefusal::kNotRegular;
  if (!MayWrite(file, st)) return ReplaceRefusal::kFileReadOnly;
  const std::string folder = FolderOfFile(file);
  struct stat folderSt {};
  if (::stat(folder.c_str(), &folderSt) != 0 || !MayWrite(folder, folderSt)) {
    return ReplaceRefusal::kFolderReadOnly;
  }
  return ReplaceRefusal::kNone;
}

int ReplaceFileContents(const std::string& path, std::string_view bytes,
                        const std::function<int(int fd)>& sync) {
  const auto syncFd = [&](int fd) { return sync ? sync(fd) : ::fsync(fd); };
  const std::string file = Resolved(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno;
  const std::string folder = FolderOfFile(file);

  std::string temp = folder + "/.zc9ini-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fchmod(fd, st.st_mode & 07777) != 0) error = errno;
  // The owner too where the system lets us (it does for the administrator).
  if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
    [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
  }
  if (error == 0) error = WriteAll(fd, bytes);
  // The data on the disk before the name points to it.
  if (error == 0 && syncFd(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  // The rename lives in the folder: until the folder is on the disk, a power
  // cut may bring the old contents back. The new ones are in place by now
  // whatever the sync says, so its failure is not the replacement's.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    syncFd(folderFd);
    ::close(folderFd);
  }
  return 0;
}

int WriteNewFile(const std::string& path, std::string_view bytes, bool replace,
                 const std::function<int(int fd)>& sync) {
  const auto syncFd = [&](int fd) { return sync ? sync(fd) : ::fsync(fd); };
  const std::string folder = FolderOfFile(path);
  std::string temp = folder + "/.zc9ini-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int error = ::fchmod(fd, 0666 & ~mask) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && syncFd(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (replace) {
      if (::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    } else if (::link(temp.c_str(), path.c_str()) != 0) {
      // The link is made only where no file of the name exists.
      error = errno;
    }
  }
  if (error != 0 || !replace) ::unlink(temp.c_str());
  if (error != 0) return error;
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    syncFd(folderFd);
    ::close(folderFd);
  }
  return 0;
}

std::string SystemErrorText(int error) {
  switch (error) {
    case 0:
      return "";
    case ENOSPC:
    case EDQUOT:
      return "ディスクの空き容量が足りません";
    case EACCES:
    case EPERM:
      return "書き込みの権限がありません";
    case EROFS:
      return "読み取り専用のファイルシステムです";
    case EIO:
      return "入出力エラーが発生しました";
    case EFBIG:
      return "ファイルが大きすぎます";
    case ENOENT:
    case ENOTDIR:
      return "フォルダが見つかりません";
    case EEXIST:
      return "同じ名前のファイルがあります";
    case ENAMETOOLONG:
      return "名前が長すぎます";
    case ENOMEM:
      return "メモリが足りません";
    default:
      return "システムエラー " + std::to_string(error);
  }
}

}  // namespace platform
