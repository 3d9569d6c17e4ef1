#pragma once

// The program's one way of writing a file so that a crash at any moment
// leaves the old file or the new one under the name: the image save, the
// recorder's frame files, the settings write-back and a new settings file all
// write through ReplacementFile. The new contents go into an unnamed file of
// the same folder (O_TMPFILE), which gets a name only once it is complete.
// Where the file system has no unnamed files, a hidden named one is used
// instead; such a file left by a crash is removed by a later write of any of
// them into the same folder (RemoveStaleTemporaries).
// Needs nothing but the standard library and POSIX.

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// What a named temporary file is called: this prefix and six letters and
// digits, the same for every writer of the program.
inline constexpr std::string_view kTemporaryPrefix = ".zc9tmp-";

// How a file or folder is made durable: like ::fsync, 0 or -1 with errno set.
using SyncFn = std::function<int(int fd)>;

// The file a name stands for: the end of its chain of symbolic links, so that
// writing it keeps the links (a dangling link names the file to create); the
// name itself when it is no link. Link targets that are relative are taken
// from the link's folder. Sets `error` to ELOOP for a chain of more than 40
// links, and to 0 otherwise.
std::string ResolveLinks(const std::string& path, int& error);

// The folder a file name is in ("." for a name without one).
std::string FolderOfFile(const std::string& file);

// The steps of a write, in their order, for tests that end the process
// between two of them.
enum class WriteStep {
  kCreated,  // the new file exists, empty, with its owner and mode
  kWritten,  // it holds the new contents
  kSynced,   // they are on the disk
  kNamed,    // it has a hidden name of its own (replacing an existing file only)
  kInPlace,  // it has the file's name
  kFolderSynced,
};
// Called at each step when set, and with `namedOnly` every write takes the
// named temporary file; the program sets neither.
using WriteStepHook = void (*)(WriteStep step);
void SetWriteStepHook(WriteStepHook hook, bool namedOnly = false);

class ReplacementFile {
 public:
  enum class Kind { kUnnamedWhereSupported, kNamed };

  explicit ReplacementFile(Kind kind = Kind::kUnnamedWhereSupported) : kind_(kind) {}
  ~ReplacementFile();  // what was not committed goes, named file included
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Makes the new file in `folder` for a name no file has yet: the owner and
  // the permissions any new file gets there (0666 less the umask, which the
  // system applies, and the folder's default ACL or group where it has one).
  // 0 or the system's error number.
  int CreateNew(const std::string& folder);
  // Makes the new file in `folder` to take the place of the file `old` was
  // read from: its owner and group where the system lets us (it does for the
  // administrator, and a user may give a file to a group of their own), then
  // its permission bits, set-group-id included. 0 or the system's error number.
  int CreateLike(const std::string& folder, const struct stat& old);

  // Write the contents to fd(), then Sync, then Commit or CommitNew.
  int fd() const { return fd_; }
  // Writes all of `bytes`, however few each write takes; 0 or the error number.
  int Write(std::string_view bytes);
  // The contents onto the disk before the name points to them; 0 or the error number.
  int Sync(const SyncFn& sync = {});
  // Closes the new file and puts it in place of `file` (in the folder given
  // to Create) in one step; 0 or the system's error number, and then the old
  // file is as it was and nothing is left of the new one.
  int Commit(const std::string& file);
  // The same for a name that must not exist yet: an existing file of that
  // name is never replaced (EEXIST), and nothing is left of the new one.
  int CommitNew(const std::string& file);
  // Gives up the new file: nothing is left of it.
  void Discard() { Abandon(); }

 private:
  int Open(const std::string& folder, mode_t mode);
  int LinkUnnamedAs(const std::string& name) const;
  void Abandon();

  Kind kind_;
  std::string folder_;
  std::string named_;  // the named temporary file, when there is one
  int fd_ = -1;
  bool unnamed_ = false;
  bool written_ = false;  // kWritten reported
};

// Makes a rename or a new name in `folder` durable: until the folder is on the
// disk, a power cut may bring the old name back. 0 or the error number; a
// file system that cannot sync a folder at all (EINVAL) counts as done.
int SyncFolder(const std::string& folder, const SyncFn& sync = {});

// Removes what crashed writes left in `folder`: regular files of this user
// named kTemporaryPrefix (or one of the prefixes earlier versions used)
// followed by six letters and digits, not locked by a write still going on
// and unchanged for `staleSeconds`. Anything else, of any name, is left alone.
void RemoveStaleTemporaries(const std::string& folder, int staleSeconds = 60);

}  // namespace platform
