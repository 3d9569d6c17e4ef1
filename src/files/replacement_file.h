#pragma once

// Putting a new file in place of an old one so that a crash at any moment
// leaves the old file or the new one under the name, and no temporary file
// behind: the new contents go into an unnamed file of the same folder
// (O_TMPFILE), which gets a name only once it is complete. Where the file
// system has no unnamed files, a hidden named one is used instead; such a
// file left by a crash is removed by a later save into the same folder.
// Needs nothing but the standard library and POSIX.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// The file a name stands for: the end of its chain of symbolic links, so that
// writing it keeps the links (a dangling link names the file to create); the
// name itself when it is no link. Link targets that are relative are taken
// from the link's folder. Sets `error` to ELOOP for a chain of more than 40
// links, and to 0 otherwise.
std::string ResolveLinks(const std::string& path, int& error);

class ReplacementFile {
 public:
  enum class Kind { kUnnamedWhereSupported, kNamed };

  // `prefix` names a named temporary file: prefix + six letters and digits.
  explicit ReplacementFile(std::string prefix, Kind kind = Kind::kUnnamedWhereSupported)
      : prefix_(std::move(prefix)), kind_(kind) {}
  ~ReplacementFile();  // what was not committed goes, named file included
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Makes the new file in `folder` with the permission bits `mode`; 0 or the
  // system's error number. Write its contents to fd() and sync it, then
  // Commit.
  int Create(const std::string& folder, mode_t mode);
  int fd() const { return fd_; }
  bool Unnamed() const { return unnamed_; }
  // Closes the new file and puts it in place of `file` (in the folder given
  // to Create) in one step; 0 or the system's error number, and then the old
  // file is as it was and nothing is left of the new one.
  int Commit(const std::string& file);
  // The same for a name that must not exist yet: an existing file of that
  // name is never replaced (EEXIST), and nothing is left of the new one.
  int CommitNew(const std::string& file);

 private:
  int LinkUnnamedAs(const std::string& name) const;
  void Abandon();

  std::string prefix_;
  Kind kind_;
  std::string folder_;
  std::string named_;  // the named temporary file, when there is one
  int fd_ = -1;
  bool unnamed_ = false;
};

// Removes what crashed saves left in `folder`: regular files of this user
// named `prefix` followed by six letters and digits, not locked by a save
// still writing them and unchanged for `staleSeconds`. Anything else, of
// any name, is left alone.
void RemoveStaleTemporaries(const std::string& folder, std::string_view prefix, int staleSeconds = 60);

}  // namespace platform
