// Replacing a file's contents in one step, and what refuses it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/file_replace.h"
#include "files/replacement_file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just like an empty file; the callers here
// all expect text, so neither passes. Binary mode keeps the "\r\n" as written.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the names directly in the folder, dot files included, so a temporary file left behind
// raises the count by one.
std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class FileReplace : public testing::Test {
 protected:
  support::TempFolder files_{"replace"};
};

TEST_F(FileReplace, ThroughALinkKeepsTheLinkAndThePermissions) {
  const std::string target = files_.Write("real.ini", "old");
  ::chmod(target.c_str(), 0640);
  const std::string link = files_.Path("link.ini");
  fs::create_symlink(target, link);

  int syncs = 0;
  // The comma expression counts the sync call, then returns 0 for success.
  EXPECT_EQ(platform::ReplaceFileContents(link, "new\r\n", [&](int) { return ++syncs, 0; }), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "new\r\n");
  // 0640 must outlive the replacement: a newly created file would otherwise show its own creation
  // mode here.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(syncs, 2) << "the file, then its folder";
  EXPECT_EQ(EntriesIn(files_.Root()), 2u);
}

TEST_F(FileReplace, AFailedSyncLeavesTheOldContentsAndNoTemporaryFile) {
  const std::string path = files_.Write("a.ini", "old");
  // The callback fails as a system call does, with errno set and -1 returned; the result is the
  // errno value, not the -1.
  EXPECT_EQ(platform::ReplaceFileContents(path, "new", [](int) { return errno = EIO, -1; }), EIO);
  EXPECT_EQ(ReadAll(path), "old");
  EXPECT_EQ(EntriesIn(files_.Root()), 1u);
  EXPECT_EQ(platform::SystemErrorText(ENOSPC), "ディスクの空き容量が足りません");
}

TEST_F(FileReplace, RefusedForWhatCannotBeWritten) {
  using R = platform::ReplaceRefusal;
  const std::string writable = files_.Write("w.ini", "x");
  const std::string readOnly = files_.Write("r.ini", "x");
  ::chmod(readOnly.c_str(), 0444);
  fs::create_directory(files_.Path("locked"));
  // A folder of its own, since taking write permission from files_ would change the answer for
  // w.ini too. The file is written before the 0555, which stops new entries, and 0755 comes back
  // because entries could not be removed either.
  support::TempFolder lockedFiles{"replace-locked"};
  const std::string inLocked = lockedFiles.Write("l.ini", "x");
  ::chmod(lockedFiles.Root().c_str(), 0555);

  EXPECT_EQ(platform::CheckReplaceable(writable), R::kNone);
  EXPECT_EQ(platform::CheckReplaceable(readOnly), R::kFileReadOnly);
  EXPECT_EQ(platform::CheckReplaceable(inLocked), R::kFolderReadOnly);
  EXPECT_EQ(platform::CheckReplaceable(files_.Path("locked")), R::kNotRegular);
  EXPECT_EQ(platform::CheckReplaceable(files_.Path("none.ini")), R::kMissing);
  ::chmod(lockedFiles.Root().c_str(), 0755);
}

TEST_F(FileReplace, ANewFileNeverTakesTheNameOfAnExistingOne) {
  using Kind = platform::ReplacementFile::Kind;
  files_.Write("taken.bmp", "old");
  for (const Kind kind : {Kind::kUnnamedWhereSupported, Kind::kNamed}) {
    for (const std::string name : {"free.bmp", "taken.bmp"}) {
      platform::ReplacementFile file(kind);
      ASSERT_EQ(file.CreateNew(files_.Root().string()), 0);
      ASSERT_EQ(::write(file.fd(), "new", 3), 3);
      EXPECT_EQ(file.CommitNew(files_.Path(name)), name == "taken.bmp" ? EEXIST : 0) << name;
    }
    EXPECT_EQ(ReadAll(files_.Path("free.bmp")), "new");
    EXPECT_EQ(ReadAll(files_.Path("taken.bmp")), "old");
    EXPECT_EQ(EntriesIn(files_.Root()), 2u) << "nothing else is left in the folder";
    fs::remove(files_.Path("free.bmp"));
  }
}

}  // namespace
