// The program's four writers of files (the image save, a recording's frame
// files, the settings write-back and a new settings file) all go through one
// replacement file: ended at any step, each leaves the old file or the new
// one, and the next write into the folder leaves no temporary behind. Each
// keeps the owner, group, mode and links of the file it replaces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/component.h"
#include "base/counted_string.h"
#include "files/file_replace.h"
#include "files/frame_recorder.h"
#include "files/image_file.h"
#include "files/replacement_file.h"
#include "imaging_test_util.h"
#include "values/image_buffer.h"

namespace {

namespace fs = std::filesystem;
using imaging_test::ReadAll;
using platform::WriteStep;

platform::Ref<imaging::ImageBuffer> Picture() {
  auto buffer = platform::MakeComponent<imaging::ImageBuffer>();
  buffer->SetFormat(24, 8);
  const components::PixelSpan px = buffer->GetPixels();
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) px.data[y * px.stride + x] = static_cast<std::uint8_t>(x * 10 + y);
  buffer->raw_MarkChanged();
  return buffer;
}

// One writer: what it writes at `file`, 0 or an error number.
struct Writer {
  const char* name;
  bool replaces;  // it writes over an existing file (else it makes new names only)
  std::vector<WriteStep> steps;
  std::function<int(const fs::path& file)> write;
  // Its next write into the folder, as the program makes it.
  std::function<int(const fs::path& folder)> again;
};

std::vector<Writer> Writers() {
  const auto save = [](const fs::path& file) {
    auto image = platform::MakeComponent<imaging::ImageFile>();
    image->raw_SetFileName(platform::CountedString::FromText(file.string()));
    auto picture = Picture();
    if (!platform::Failed(image->raw_Save(picture.get()))) return 0;
    std::int32_t code = 0;
    image->raw_GetErrorCode(&code);
    return 1000 + code;
  };
  const auto frame = [](const fs::path& file) {
    auto picture = Picture();
    imaging::FrameRecorder::Frame f;
    f.span = picture->GetPixels();
    imaging::WriteScratch scratch;
    return imaging::WriteFrameFile(f, platform::FolderOfFile(file.string()), file.string(), scratch);
  };
  const auto writeBack = [](const fs::path& file) {
    return platform::ReplaceFileContents(file.string(), "[Camera]\r\nWindow1=1,2,3,4\r\n");
  };
  const auto newSettings = [](const fs::path& file) {
    return platform::WriteNewFile(file.string(), "[GenICam]\nCamera=Fake_1\n", false);
  };
  // A recording writes into its folder from its start, which is when it
  // clears up what an earlier one left.
  const auto recording = [](const fs::path& folder) {
    auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
    const platform::Status started = recorder->raw_Start(
        platform::CountedString::FromText(folder.string()), platform::CountedString::FromText("next"),
        components::RecordFormat::kBmp, components::PixelType::kGray8);
    recorder->raw_Finish();
    return platform::Failed(started) ? 1 : 0;
  };
  const std::vector<WriteStep> all = {WriteStep::kCreated, WriteStep::kWritten, WriteStep::kSynced,
                                      WriteStep::kNamed,   WriteStep::kInPlace, WriteStep::kFolderSynced};
  std::vector<Writer> writers = {
      {"image save", true, all, save, {}},
      // Frames are not synced one by one (the recorder syncs the folder at its end).
      {"recording frame",
       false,
       {WriteStep::kCreated, WriteStep::kWritten, WriteStep::kInPlace},
       frame,
       recording},
      {"settings write-back", true, all, writeBack, {}},
      {"new settings file",
       false,
       {WriteStep::kCreated, WriteStep::kWritten, WriteStep::kSynced, WriteStep::kInPlace,
        WriteStep::kFolderSynced},
       newSettings,
       {}},
  };
  // The others write again under a name of their own.
  for (Writer& w : writers) {
    if (w.again) continue;
    w.again = [write = w.write, replaces = w.replaces](const fs::path& folder) {
      if (replaces) std::ofstream(folder / "other.bmp") << "old";
      return write(folder / "other.bmp");
    };
  }
  return writers;
}

const char* StepName(WriteStep step) {
  switch (step) {
    case WriteStep::kCreated:
      return "created";
    case WriteStep::kWritten:
      return "written";
    case WriteStep::kSynced:
      return "synced";
    case WriteStep::kNamed:
      return "named";
    case WriteStep::kInPlace:
      return "in place";
    case WriteStep::kFolderSynced:
      return "folder synced";
  }
  return "?";
}

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".zc9")) left.push_back(e.path().filename().string());
  }
  return left;
}

// As if a while had passed since a crashed write left the file.
void MakeStale(const fs::path& file) {
  const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

WriteStep g_endAt = WriteStep::kCreated;

// A child process runs the write and ends itself, as a kill would, when the
// write reaches the step.
int WriteEndedAt(const Writer& writer, const fs::path& file, WriteStep step, bool named) {
  g_endAt = step;
  const pid_t child = ::fork();
  if (child == 0) {
    platform::SetWriteStepHook(
        [](WriteStep reached) {
          if (reached == g_endAt) ::_exit(0);
        },
        named);
    writer.write(file);
    ::_exit(1);  // the step never came
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ended at each step, with an unnamed and with a named temporary: the name
// holds the old file (or none) or the whole new one, never a part; what a
// named temporary left goes with the next write of any of the four into the
// folder once it is stale.
TEST(SafeWrite, EndedAtAnyStepEachWriterLeavesTheOldFileOrTheNewAndNoTemporary) {
  const std::string old = "the old contents";
  const std::vector<Writer> writers = Writers();
  for (const Writer& w : writers) {
    imaging_test::TempFolder reference;
    const fs::path whole = reference / "whole.bmp";
    if (w.replaces) reference.Write("whole.bmp", old);
    ASSERT_EQ(w.write(whole), 0) << w.name;
    const std::string fresh = ReadAll(whole);
    for (const bool named : {false, true}) {
      for (const WriteStep step : w.steps) {
        if (step == WriteStep::kNamed && named) continue;  // a named temporary has its name already
        SCOPED_TRACE(std::string(w.name) + ", ended when " + StepName(step) +
                     (named ? ", named temporary" : ", unnamed temporary"));
        imaging_test::TempFolder folder;
        const fs::path file = folder / "file.bmp";
        if (w.replaces) folder.Write("file.bmp", old);
        ASSERT_EQ(WriteEndedAt(w, file, step, named), 0) << "the write did not reach the step";

        const bool done = step >= WriteStep::kInPlace;
        if (w.replaces) {
          EXPECT_EQ(ReadAll(file), done ? fresh : old);
        } else {
          EXPECT_EQ(fs::exists(file), done);
          if (done) {
            EXPECT_EQ(ReadAll(file), fresh);
          }
        }
        for (const std::string& left : Temporaries(folder.path())) MakeStale(folder / left);

        // The next write into the folder, by another of the writers.
        const Writer& next = writers[(&w - writers.data() + 1) % writers.size()];
        ASSERT_EQ(next.again(folder.path()), 0) << next.name;
        EXPECT_EQ(Temporaries(folder.path()), std::vector<std::string>{}) << "after " << next.name;
      }
    }
  }
}

// What each writer keeps of the file it writes over: its owner and group (a
// group of the user's own, or any for the administrator), its mode with the
// set-group-id bit, a symbolic link to it. A hard link keeps the old
// contents: writing in place would leave a partial file under every name
// after a crash. A new file gets what the umask leaves of 0666.
TEST(SafeWrite, EachWriterKeepsTheOwnerModeAndLinksOfTheFileItReplaces) {
  const bool root = ::geteuid() == 0;
  gid_t otherGroup = ::getegid();
  if (root) {
    otherGroup = 65534;
  } else {
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    groups.resize(
        static_cast<std::size_t>(std::max(0, ::getgroups(static_cast<int>(groups.size()), groups.data()))));
    for (const gid_t g : groups) {
      if (g != ::getegid()) otherGroup = g;
    }
  }
  const uid_t owner = root ? 65534 : ::geteuid();
  const mode_t oldMask = ::umask(027);
  const auto replaceExisting = [](const fs::path& file) {
    return platform::WriteNewFile(file.string(), "[GenICam]\n", true);
  };
  std::vector<Writer> writers = Writers();
  writers.push_back({"settings file written over", true, {}, replaceExisting, {}});
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    imaging_test::TempFolder folder;
    if (!w.replaces) {
      ASSERT_EQ(w.write(folder / "new.bmp"), 0);
      struct stat st {};
      ASSERT_EQ(::stat((folder / "new.bmp").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u) << "0666 less the umask 027";
      // A link in the way of a new name is never written through.
      fs::create_symlink("elsewhere.bmp", folder / "taken.bmp");
      EXPECT_NE(w.write(folder / "taken.bmp"), 0);
      EXPECT_TRUE(fs::is_symlink(folder / "taken.bmp"));
      EXPECT_FALSE(fs::exists(folder / "elsewhere.bmp"));
      continue;
    }
    const fs::path file = folder.Write("file.bmp", "old");
    ASSERT_EQ(::chown(file.c_str(), owner, otherGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 02750), 0);
    fs::create_symlink("file.bmp", folder / "link.bmp");
    fs::create_hard_link(file, folder / "hard.bmp");
    ASSERT_EQ(w.write(folder / "link.bmp"), 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, otherGroup);
    EXPECT_EQ(st.st_mode & 07777, 02750u);
    EXPECT_TRUE(fs::is_symlink(folder / "link.bmp"));
    EXPECT_NE(ReadAll(file), "old");
    EXPECT_EQ(ReadAll(folder / "hard.bmp"), "old");
  }
  ::umask(oldMask);
}

}  // namespace
