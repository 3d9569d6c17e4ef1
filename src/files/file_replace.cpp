#include "files/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_read.h"
#include "files/replacement_file.h"

namespace platform {
namespace {

// The file a path names: a link's target, so that the link stays a link.
std::string Resolved(const std::string& path) {
  int error = 0;
  return ResolveLinks(path, error);
}

bool MayWrite(const std::string& path, const struct stat& st) {
  // Nobody may write what has no write permission at all, the administrator
  // included: that is how a user keeps a file as it is.
  return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// The new file written, synced and put in place; the folder synced after.
int Finish(ReplacementFile& temp, std::string_view bytes, const std::string& file, bool replace,
           const std::function<int(int fd)>& sync) {
  int error = temp.Write(bytes);
  if (error == 0) error = temp.Sync(sync);
  if (error == 0) error = replace ? temp.Commit(file) : temp.CommitNew(file);
  if (error != 0) return error;
  // The new contents are in place by now whatever the folder's sync says, so
  // its failure is not the write's.
  SyncFolder(FolderOfFile(file), sync);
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
  const std::string file = Resolved(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno;
  const std::string folder = FolderOfFile(file);
  RemoveStaleTemporaries(folder);
  ReplacementFile temp;
  if (const int error = temp.CreateLike(folder, st); error != 0) return error;
  return Finish(temp, bytes, file, true, sync);
}

int WriteNewFile(const std::string& path, std::string_view bytes, bool replace,
                 const std::function<int(int fd)>& sync) {
  // Replacing, a link stays a link and the file keeps what the write-back
  // keeps of it; a new file gets what any new file gets.
  const std::string file = replace ? Resolved(path) : path;
  const std::string folder = FolderOfFile(file);
  RemoveStaleTemporaries(folder);
  ReplacementFile temp;
  struct stat st {};
  const bool replacing = replace && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (const int error = replacing ? temp.CreateLike(folder, st) : temp.CreateNew(folder); error != 0) {
    return error;
  }
  return Finish(temp, bytes, file, replace, sync);
}

FileError FileErrorOf(int error) {
  switch (error) {
    case 0:
      return FileError::kNone;
    case ENOSPC:
    case EDQUOT:
      return FileError::kDiskFull;
    case EACCES:
    case EPERM:
      return FileError::kDenied;
    case EROFS:
      return FileError::kReadOnlyFileSystem;
    case EIO:
      return FileError::kInputOutput;
    case EFBIG:
      return FileError::kTooLarge;
    case ENOENT:
      return FileError::kNoFolder;
    case ENOTDIR:
      return FileError::kNotFolder;
    case EISDIR:
    case ENOTEMPTY:  // a rename onto a folder that holds files
      return FileError::kIsFolder;
    case EEXIST:
      return FileError::kExists;
    case ENAMETOOLONG:
      return FileError::kNameTooLong;
    case EINVAL:
      return FileError::kBadName;
    case ENOMEM:
      return FileError::kNoMemory;
    default:
      return FileError::kOther;
  }
}

std::string SystemErrorText(int error) {
  switch (FileErrorOf(error)) {
    case FileError::kNone:
      return "";
    case FileError::kDiskFull:
      return "ディスクの空き容量が足りません";
    case FileError::kDenied:
      return "書き込みの権限がありません";
    case FileError::kReadOnlyFileSystem:
      return "読み取り専用のファイルシステムです";
    case FileError::kInputOutput:
      return "入出力エラーが発生しました";
    case FileError::kTooLarge:
      return "ファイルが大きすぎます";
    case FileError::kNoFolder:
    case FileError::kNotFolder:
      return "フォルダが見つかりません";
    case FileError::kExists:
      return "同じ名前のファイルがあります";
    case FileError::kNameTooLong:
      return "名前が長すぎます";
    case FileError::kNoMemory:
      return "メモリが足りません";
    case FileError::kIsFolder:
      return "同じ名前のフォルダがあります";
    case FileError::kBadName:
    case FileError::kOther:
      break;
  }
  return "システムエラー " + std::to_string(error);
}

}  // namespace platform
