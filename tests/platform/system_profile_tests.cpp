// The INI value reader and the small system services around it.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/system.h"

namespace {

namespace fs = std::filesystem;

class ProfileFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("zc9-profile-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& content, const std::string& name = "video.ini") {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  fs::path folder_;
};

struct ProfileCase {
  const char* what;
  std::string content;
  const char* section;
  const char* key;
  std::string expected;
};

TEST_F(ProfileFile, ReadsTheValueTheWayAUserWroteIt) {
  const ProfileCase cases[] = {
      {"plain", "[CameraInfo]\nWoiUsable=TRUE\n", "CameraInfo", "WoiUsable", "TRUE"},
      {"section and key in other case", "[camerainfo]\nWOIUSABLE=yes\n", "CameraInfo", "WoiUsable",
       "yes"},
      {"value keeps its case", "[CameraInfo]\nWoiUsable=False\n", "CAMERAINFO", "woiusable",
       "False"},
      {"blanks around everything", "  [ CameraInfo ]  \n\t WoiUsable \t=  TRUE  \n", "CameraInfo",
       "WoiUsable", "TRUE"},
      {"blanks inside the value stay", "[A]\nk= a  b \n", "A", "k", "a  b"},
      {"CR LF line ends", "[CameraInfo]\r\nWoiUsable=FALSE\r\nOther=1\r\n", "CameraInfo",
       "WoiUsable", "FALSE"},
      {"no line end at the end", "[CameraInfo]\nWoiUsable=TRUE", "CameraInfo", "WoiUsable", "TRUE"},
      {"empty value is not the default", "[CameraInfo]\nWoiUsable=\n", "CameraInfo", "WoiUsable",
       ""},
      {"double quotes removed", "[A]\nk=\"  spaced  \"\n", "A", "k", "  spaced  "},
      {"single quotes removed", "[A]\nk='x'\n", "A", "k", "x"},
      {"unbalanced quotes kept", "[A]\nk=\"x\n", "A", "k", "\"x"},
      {"quotes inside kept", "[A]\nk=a \"b\" c\n", "A", "k", "a \"b\" c"},
      {"only the first '=' splits", "[A]\nk=a=b\n", "A", "k", "a=b"},
      {"comment line skipped", "[A]\n;k=commented\nk=real\n", "A", "k", "real"},
      {"indented comment skipped", "[A]\n   ; k=commented\n", "A", "k", "default"},
      {"text after ';' in a value is value", "[A]\nk=1 ; note\n", "A", "k", "1 ; note"},
      {"first of duplicate keys wins", "[A]\nk=first\nk=second\n", "A", "k", "first"},
      {"repeated section adds its keys", "[A]\nx=1\n[B]\nk=b\n[A]\nk=second-a\n", "A", "k",
       "second-a"},
      {"earlier section of the name wins", "[A]\nk=one\n[a]\nk=two\n", "A", "k", "one"},
      {"key of another section not taken", "[B]\nk=b\n[A]\nother=1\n", "A", "k", "default"},
      {"keys before any section belong to none", "k=top\n[A]\n", "A", "k", "default"},
      {"missing section", "[B]\nk=1\n", "A", "k", "default"},
      {"missing key", "[A]\nother=1\n", "A", "k", "default"},
      {"line without '=' ignored", "[A]\nk\nk=2\n", "A", "k", "2"},
      {"section without ']' still a section", "[A\nk=3\n", "A", "k", "3"},
      {"byte order mark ignored", "\xEF\xBB\xBF[A]\nk=bom\n", "A", "k", "bom"},
      {"Japanese value", "[A]\nk=カメラ\n", "A", "k", "カメラ"},
      {"empty file", "", "A", "k", "default"},
      {"value of 255 bytes kept", "[A]\nk=" + std::string(255, 'v') + "\n", "A", "k",
       std::string(255, 'v')},
      {"longer value cut to 255 bytes", "[A]\nk=" + std::string(300, 'v') + "\n", "A", "k",
       std::string(255, 'v')},
      // 85 three-byte characters are 255 bytes; one more must not be cut in half.
      {"cut keeps whole characters", "[A]\nk=" + std::string(1, 'x') + [] {
         std::string s;
         for (int i = 0; i < 90; ++i) s += "あ";
         return s;
       }() + "\n",
       "A", "k", "x" + [] {
         std::string s;
         for (int i = 0; i < 84; ++i) s += "あ";
         return s;
       }()},
  };
  for (const ProfileCase& c : cases) {
    const std::string path = Write(c.content);
    EXPECT_EQ(platform::ReadProfileString(c.section, c.key, "default", path), c.expected) << c.what;
  }
}

TEST_F(ProfileFile, GivesTheDefaultForWhatIsNotAReadableFile) {
  EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", (folder_ / "missing.ini").string()),
            "FALSE");
  EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", folder_.string()), "FALSE");
  EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", ""), "FALSE");
  EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", "/dev/null"), "FALSE");

  const std::string path = Write("[A]\nk=1\n");
  EXPECT_EQ(platform::ReadProfileString("", "k", "FALSE", path), "FALSE");
  EXPECT_EQ(platform::ReadProfileString("A", "", "FALSE", path), "FALSE");

  if (::geteuid() != 0) {  // root reads any file
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(platform::ReadProfileString("A", "k", "FALSE", path), "FALSE");
  }
}

TEST_F(ProfileFile, SurvivesBinaryBytesAndHugeLines) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(binary + "\n[A]\nk=found\n")), "found");

  std::string withNul = "[A]\nk=a";
  withNul += '\0';
  withNul += "b\n";
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(withNul)).size(), 3u);

  // A line far longer than any value, then the key.
  const std::string huge = "[A]\njunk=" + std::string(2u << 20, 'j') + "\nk=after\n";
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(huge)), "after");

  // Beyond the size limit nothing is read, and a line cut by it is not taken.
  const std::string beyond = "[A]\n" + std::string(5u << 20, ';') + "\nk=late\n";
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(beyond)), "d");
  const std::string cut = "[A]\nk=" + std::string(5u << 20, 'c') + "\n";
  EXPECT_EQ(platform::ReadProfileString("A", "k", "d", Write(cut)), "d");
}

TEST(FolderOf, TakesThePartBeforeTheLastSeparator) {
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

TEST(ModuleFileName, IsThisProgramAndNamesTheApplication) {
  const std::string path = platform::ModuleFileName();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(fs::path(path).is_absolute());
  EXPECT_TRUE(fs::is_regular_file(path));
  // The test program's own name, without folder or extension.
  EXPECT_EQ(platform::ApplicationName(), fs::path(path).stem().string());
  EXPECT_EQ(platform::ApplicationName(), "platform_tests");
}

TEST(GetSystemMetric, GivesTheIconSizes) {
  EXPECT_EQ(platform::GetSystemMetric(platform::kSmCxIcon), 32);
  EXPECT_EQ(platform::GetSystemMetric(platform::kSmCyIcon), 32);
  EXPECT_EQ(platform::GetSystemMetric(platform::kSmCxSmIcon), 16);
  EXPECT_EQ(platform::GetSystemMetric(platform::kSmCySmIcon), 16);
  EXPECT_EQ(platform::GetSystemMetric(-1), 0);
}

}  // namespace
