// The INI value reader and the small system services around it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/ini_text.h"
#include "base/profile_read.h"
#include "platform/system.h"
#include "support/fifo_swap.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Fixture that gives each test a folder of its own; SetUp has to run before Write, since Write
// joins file names onto folder_.
class ProfileFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs of the program at the same time apart, and the test name keeps
    // the tests of one run apart.
    folder_ = fs::temp_directory_path() / ("zc9-profile-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder that already exists is no error here, so one left behind by a stopped run with the
    // same id is used again.
    fs::create_directories(folder_);
  }
  // Deleting a file needs rights on its folder, not on the file, so this also clears a file whose
  // own permissions a test has taken away.
  void TearDown() override { fs::remove_all(folder_); }

  // With the default name each call replaces the content of the call before, so a returned path
  // stands for the latest content only.
  std::string Write(const std::string& content, const std::string& name = "video.ini") {
    const fs::path path = folder_ / name;
    // Binary mode keeps CR LF as given, and streaming a std::string writes its full length, NUL
    // bytes included. The unnamed stream closes at the end of the statement, so the content is on
    // disk before a reader gets the path.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  fs::path folder_;
};

// One row of the table: the file's bytes, what is asked for, and the answer. An expected "default"
// means that nothing was found, because the test passes that word as the fallback.
struct ProfileCase {
  const char* what;
  // A std::string rather than a char pointer, because some rows hold NUL bytes; those rows use the
  // s suffix, which keeps the literal's whole length.
  std::string content;
  std::string section;
  std::string key;
  std::string expected;
};

// ASCII text as UTF-16, each byte a unit (a leading mark included).
std::string Utf16(std::string_view ascii, bool big_endian) {
  std::string out;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    // Both marks, FF FE and FE FF, start with a byte of at least FE, so testing the first byte
    // covers either order. The cast matters where char is signed: FF would be -1 there and never
    // pass. Empty text never enters the loop, so ascii[0] exists.
    const bool mark = i < 2 && (static_cast<unsigned char>(ascii[0]) >= 0xFE);
    if (mark) {
      // The mark's two bytes already form one unit and are copied unwidened: FF FE followed by
      // "[A" becomes FF FE 5B 00 41 00 in little-endian.
      out += ascii[i];
      continue;
    }
    // The braces pick the list constructor, which gives a two-byte string with the NUL in it.
    out += big_endian ? std::string{'\0', ascii[i]} : std::string{ascii[i], '\0'};
  }
  return out;
}
// The caller supplies the mark in the matching byte order; nothing here adds or checks one, which
// lets a row leave it out on purpose.
std::string Utf16Le(std::string_view ascii) { return Utf16(ascii, false); }
std::string Utf16Be(std::string_view ascii) { return Utf16(ascii, true); }

TEST_F(ProfileFile, ReadsTheValueTheWayAUserWroteIt) {
  const ProfileCase cases[] = {
      {"plain", "[CameraInfo]\nWoiUsable=TRUE\n", "CameraInfo", "WoiUsable", "TRUE"},
      {"section and key in other case", "[camerainfo]\nWOIUSABLE=yes\n", "CameraInfo", "WoiUsable", "yes"},
      {"value keeps its case", "[CameraInfo]\nWoiUsable=False\n", "CAMERAINFO", "woiusable", "False"},
      {"blanks around everything", "  [ CameraInfo ]  \n\t WoiUsable \t=  TRUE  \n", "CameraInfo",
       "WoiUsable", "TRUE"},
      {"blanks inside the value stay", "[A]\nk= a  b \n", "A", "k", "a  b"},
      {"CR LF line ends", "[CameraInfo]\r\nWoiUsable=FALSE\r\nOther=1\r\n", "CameraInfo", "WoiUsable",
       "FALSE"},
      {"no line end at the end", "[CameraInfo]\nWoiUsable=TRUE", "CameraInfo", "WoiUsable", "TRUE"},
      {"empty value is not the default", "[CameraInfo]\nWoiUsable=\n", "CameraInfo", "WoiUsable", ""},
      {"double quotes removed", "[A]\nk=\"  spaced  \"\n", "A", "k", "  spaced  "},
      {"single quotes removed", "[A]\nk='x'\n", "A", "k", "x"},
      {"unbalanced quotes kept", "[A]\nk=\"x\n", "A", "k", "\"x"},
      {"quotes inside kept", "[A]\nk=a \"b\" c\n", "A", "k", "a \"b\" c"},
      {"only the first '=' splits", "[A]\nk=a=b\n", "A", "k", "a=b"},
      {"comment line is a key of its own", "[A]\n;k=commented\nk=real\n", "A", "k", "real"},
      {"indented comment is a key too", "[A]\n   ; k=commented\n", "A", ";k", "default"},
      {"and can be asked for", "[A]\n;k=commented\n", "A", ";k", "commented"},
      {"text after ';' in a value is value", "[A]\nk=1 ; note\n", "A", "k", "1 ; note"},
      {"first of duplicate keys wins", "[A]\nk=first\nk=second\n", "A", "k", "first"},
      {"only the first section of a name is searched", "[A]\nx=1\n[B]\nk=b\n[A]\nk=second-a\n", "A", "k",
       "default"},
      {"earlier section of the name wins", "[A]\nk=one\n[a]\nk=two\n", "A", "k", "one"},
      {"key of another section not taken", "[B]\nk=b\n[A]\nother=1\n", "A", "k", "default"},
      {"keys before any section are not in the first", "k=top\n[A]\n", "A", "k", "default"},
      {"they are in the section without a name", "k=top\n[A]\n", "", "k", "top"},
      {"which hides a later []", "[]\nk=v\n", "", "k", "default"},
      {"missing section", "[B]\nk=1\n", "A", "k", "default"},
      {"missing key", "[A]\nother=1\n", "A", "k", "default"},
      {"a key without '=' hides a later one", "[A]\nk\nk=2\n", "A", "k", "default"},
      {"'=' with nothing after is empty", "[A]\nk =\nk=2\n", "A", "k", ""},
      {"'[' without ']' is no section", "[A\nk=3\n", "A", "k", "default"},
      {"but a key of the section before", "[A]\n[B\nk=3\n", "A", "k", "3"},
      {"a section ends at its last ']'", "[A]]\nk=4\n", "A]", "k", "4"},
      {"so [A]] is not [A]", "[A]]\nk=4\n", "A", "k", "default"},
      {"text after the last ']' ignored", "[A] ; note\nk=5\n", "A", "k", "5"},
      {"'=' after ']' ignored too", "[A]=x\nk=6\n", "A", "k", "6"},
      {"lone CR ends a line", "[A]\rj=1\rk=7\r", "A", "k", "7"},
      {"CR, LF and CR LF mixed", "[A]\rj=1\nk=2\r\nm=4\rn=5\n\r\rq=6", "A", "q", "6"},
      {"CR inside a line ends it", "[A]\nk=8\rrest\n", "A", "k", "8"},
      {"CR cuts a key from its '='", "[A]\nk\r=9\n", "A", "k", "default"},
      {"vertical tab and form feed are blanks", "[A]\n\vk\f=\v10\f\n", "A", "k", "10"},
      {"names asked for lose their blanks", "[A]\nk=11\n", " A\t", " k ", "11"},
      {"byte order mark ignored", "\xEF\xBB\xBF[A]\nk=bom\n", "A", "k", "bom"},
      {"a second one is text", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=bom\n", "A", "k", "default"},
      {"UTF-16 little-endian", Utf16Le("\xFF\xFE[A]\r\nk=wide\r\n"), "A", "k", "wide"},
      {"UTF-16 big-endian", Utf16Be("\xFE\xFF[A]\nk=wide\n"), "A", "k", "wide"},
      {"UTF-16 to UTF-8", "\xFF\xFE[\0A\0]\0\n\0k\0=\0\xAB\x30\xE1\x30"s, "A", "k", "カメ"},
      {"UTF-16 lone surrogate", "\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8x\0"s, "A", "k", "\xEF\xBF\xBDx"},
      {"UTF-16 without a mark is not", Utf16Le("[A]\r\nk=wide\r\n"), "A", "k", "default"},
      {"Japanese value", "[A]\nk=カメラ\n", "A", "k", "カメラ"},
      {"empty file", "", "A", "k", "default"},
      {"NUL ends the value", "[A]\nk=a\0b\nj=2\n"s, "A", "k", "a"},
      {"blanks before a NUL stay", "[A]\nk=a \0b\n"s, "A", "k", "a "},
      {"quotes looked for up to the NUL", "[A]\nk=\"a\0b\"\n"s, "A", "k", "\"a"},
      {"'=' found past a NUL", "[A]\nk\0=v\n"s, "A", "k", "v"},
      {"NUL in a section name", "[A\0x]\nk=v\n"s, "A", "k", "v"},
      {"long names are found", "[" + std::string(32766, 's') + "]\n" + std::string(32766, 'k') + "=long\n",
       std::string(32766, 's'), std::string(32766, 'k'), "long"},
      {"a longer name asked for gives the default", "[" + std::string(32767, 's') + "]\nk=long\n",
       std::string(32767, 's'), "k", "default"},
      {"value of 255 bytes kept", "[A]\nk=" + std::string(255, 'v') + "\n", "A", "k", std::string(255, 'v')},
      {"longer value cut to 255 bytes", "[A]\nk=" + std::string(300, 'v') + "\n", "A", "k",
       std::string(255, 'v')},
      {"quoted 253 fit", "[A]\nk=\"" + std::string(253, 'q') + "\"\n", "A", "k", std::string(253, 'q')},
      {"quoted 254 lose the closing quote", "[A]\nk=\"" + std::string(254, 'q') + "\"\n", "A", "k",
       std::string(254, 'q')},
      {"quoted 255 lose their last byte", "[A]\nk=\"" + std::string(255, 'q') + "\"\n", "A", "k",
       std::string(254, 'q')},
      {"quoted 256 are cut", "[A]\nk=\"" + std::string(256, 'q') + "\"\n", "A", "k", std::string(255, 'q')},
      // 85 three-byte characters are 255 bytes; one more must not be cut in half.
      {"cut keeps whole characters",
       "[A]\nk=" + std::string(1, 'x') +
           [] {
             std::string s;
             for (int i = 0; i < 90; ++i) s += "あ";
             return s;
           }() +
           "\n",
       "A", "k",
       "x" +
           [] {
             std::string s;
             for (int i = 0; i < 84; ++i) s += "あ";
             return s;
           }()},
  };
  for (const ProfileCase& c : cases) {
    const std::string path = Write(c.content);
    EXPECT_EQ(platform::ReadProfileString(c.section, c.key, "default", path), c.expected) << c.what;
    // The index for many look-ups in one text answers alike.
    const std::string text = platform::ReadProfileText(path);
    EXPECT_EQ(platform::ini::ProfileIndex(text).ProfileString(c.section, c.key, "default"), c.expected)
        << c.what << " (index)";
  }
}

TEST_F(ProfileFile, GivesTheDefaultForWhatIsNotAReadableFile) {
  EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", (folder_ / "missing.ini").string()), "FALSE");
  // The path of a folder exists but is no file to read text from.
  EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", folder_.string()), "FALSE");
  EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", ""), "FALSE");
  EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", "/dev/null"), "FALSE");

  const std::string path = Write("[A]\nk=1\n");
  // The file has no keys before [A], so the section without a name holds nothing to find here.
  EXPECT_EQ(platform::ReadProfileString("", "k", "FALSE", path), "FALSE");
  EXPECT_EQ(platform::ReadProfileString("A", "", "FALSE", path), "FALSE");

  if (::geteuid() != 0) {  // root reads any file
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", path), "FALSE");
  }
}

TEST_F(ProfileFile, NeverWaitsOnAFifoPutInPlaceOfTheFile) {
  const support::FifoSwapResult r =
      support::ReadWhileAFifoIsSwappedIn(folder_ / "video.ini", "[A]\nk=file\n", [&] {
        // The fallback "none" differs from the stored value, so the result tells a real read from
        // a refused one.
        return platform::ReadProfileString("A", "k", "none", (folder_ / "video.ini").string()) == "file";
      });
  EXPECT_TRUE(r.came_back) << "a read waited for a writer of the FIFO";
  // Both counts must be above zero: a run that met only one of the two outcomes would say nothing
  // about the swap.
  EXPECT_GT(r.regular, 0);
  EXPECT_GT(r.refused, 0);
}

TEST_F(ProfileFile, SurvivesBinaryBytesAndHugeLines) {
  std::string binary;
  // 131 is odd, so any 256 steps in a row give each byte value once, and 4096 steps go round 16
  // times. NUL, CR, LF, brackets and '=' therefore all occur.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
  // The line end put before [A] closes whatever line the binary bytes left open, so the header
  // starts a line of its own.
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(binary + "\n[A]\nk=found\n")), "found");

  // A line far longer than any value, then the key.
  const std::string huge = "[A]\njunk=" + std::string(2u << 20, 'j') + "\nk=after\n";
  // The skipped value is 2 MiB long; its length must not keep the following line from being found.
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(huge)), "after");

  // Beyond the size limit nothing is read, and a line cut by it is not taken.
  const std::string beyond = "[A]\n" + std::string(5u << 20, ';') + "\nk=late\n";
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(beyond)), "d");
  const std::string cut = "[A]\nk=" + std::string(5u << 20, 'c') + "\n";
  // Here the key starts early but its line runs past the limit. Unlike a complete line of 300
  // bytes, which gives its first 255, this one gives the default.
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(cut)), "d");
}

TEST(FolderOf, TakesThePartBeforeTheLastSeparator) {
  // Either kind of slash counts, whichever comes last. A file directly under the root keeps "/" as
  // its folder, while a bare name gives an empty one.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/VideoZC9WOI", "/usr/bin"},
      {"C:\\QUARN_ZEB\\VideoZC9WOI.exe", "C:\\QUARN_ZEB"},
      {"dir/sub\\file", "dir/sub"},
      {"/VideoZC9WOI", "/"},
      {"VideoZC9WOI", ""},
      {"", ""},
      {"/usr/bin/", "/usr/bin"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(platform::FolderOf(path), folder) << path;
}

TEST(ExpandHomeFolder, TakesATildeAtTheStartAsTheHomeFolder) {
  const char* saved = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer from getenv; afterwards saved is only
  // tested for null.
  const std::string before = saved ? saved : "";
  // HOME belongs to the whole process, so a fixed value makes the answers independent of the
  // machine but has to be undone below.
  setenv("HOME", "/home/user", 1);
  const std::pair<const char*, const char*> cases[] = {
      {"~/cameras/zc9.ini", "/home/user/cameras/zc9.ini"},
      {"~", "/home/user"},
      {"~user/zc9.ini", "~user/zc9.ini"},  // another user's folder is not ours to guess
      {"/data/~/zc9.ini", "/data/~/zc9.ini"},
      {"zc9.ini", "zc9.ini"},
      {"", ""},
  };
  // EXPECT carries on after a mismatch, so the code that restores HOME is still reached; an ASSERT
  // would return before it.
  for (const auto& [typed, expanded] : cases) EXPECT_EQ(platform::ExpandHomeFolder(typed), expanded) << typed;
  // An unset HOME and an empty one are different states: the first is removed again, the second is
  // set back to empty.
  if (saved) {
    setenv("HOME", before.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST(ModuleFileName, IsThisProgramAndNamesTheApplication) {
  const std::string path = platform::ModuleFileName();
  // Stops the test here, as the checks below mean nothing for an empty path.
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(fs::path(path).is_absolute());
  EXPECT_TRUE(fs::is_regular_file(path));
  // The test program's own name, without folder or extension.
  EXPECT_EQ(platform::ApplicationName(), fs::path(path).stem().string());
  // Ties the test to the name of its executable: renaming the program breaks this line, though the
  // comparison before it would still hold.
  EXPECT_EQ(platform::ApplicationName(), "platform_tests");
}

TEST(GetSystemMetric, GivesTheIconSizes) {
  EXPECT_EQ(platform::GetSystemMetric(platform::kSmCxIcon), 32);
  EXPECT_EQ(platform::GetSystemMetric(platform::kSmCyIcon), 32);
  EXPECT_EQ(platform::GetSystemMetric(platform::kSmCxSmIcon), 16);
  EXPECT_EQ(platform::GetSystemMetric(platform::kSmCySmIcon), 16);
  // An index that is no known metric answers 0.
  EXPECT_EQ(platform::GetSystemMetric(-1), 0);
}

}  // namespace
