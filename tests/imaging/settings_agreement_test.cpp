// The camera and the capture program read one settings file: on every file
// that the camera accepts, the program's "WoiUsable" says what the camera
// does with WOI CHUNK mode.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "base/ini_text.h"
#include "devices/video_settings.h"

namespace imaging {
namespace {

using namespace std::string_literals;

// One settings text with both readers' expected answers. They are stated separately because a text
// the camera refuses can still give the program an answer.
struct AgreementCase {
  const char* what;
  std::string text;
  std::int32_t camera_error;  // kSettingsOk: accepted, and then both must agree
  bool usable;                // what the program concludes
};

// GoogleTest finds this by argument type and prints the description instead of the raw bytes of
// the row.
void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.what; }

class SettingsAgreement : public testing::TestWithParam<AgreementCase> {};

TEST_P(SettingsAgreement, ProgramSeesWhatTheCameraDoes) {
  const AgreementCase& c = GetParam();
  const SettingsResult camera = ParseVideoSettings(c.text);
  const bool program =
      WoiUsableFromText(platform::ini::ProfileString(c.text, "CameraInfo", "WoiUsable", "FALSE"));
  EXPECT_EQ(camera.error, c.camera_error) << camera.message;
  EXPECT_EQ(program, c.usable);
  if (camera.ok()) {
    EXPECT_EQ(camera.settings.woiUsable, program);
  }
}

// Rows with NUL bytes need the s suffix: a plain literal would end at its first NUL when it
// becomes a std::string. In the UTF-16 row the digit 1 is written \x31, since "\01" would be one
// octal escape. Mixed quotes are not taken off, so that value is not FALSE and counts as usable.
const AgreementCase kAgreementCases[] = {
    {"plain", "[CameraInfo]\nWoiUsable=TRUE\n", kSettingsOk, true},
    {"section with two closing brackets", "[CameraInfo]]\nWoiUsable=TRUE\n", kSettingsOk, false},
    {"unclosed section", "[CameraInfo\nWoiUsable=TRUE\n", kSettingsSyntax, false},
    {"unclosed section after the right one", "[CameraInfo]\n[Sensor\nWoiUsable=TRUE\n", kSettingsSyntax,
     true},
    {"text after the bracket", "[CameraInfo] x\nWoiUsable=TRUE\n", kSettingsSyntax, true},
    {"lone CR line ends", "[CameraInfo]\rWoiUsable=TRUE\r", kSettingsOk, true},
    {"CR inside the value's line", "[CameraInfo]\nWoiUsable=FALSE\rModel=x\n", kSettingsOk, false},
    {"CR inside a key", "[CameraInfo]\nWoi\rUsable=TRUE\n", kSettingsSyntax, false},
    {"section given twice", "[CameraInfo]\nModel=x\n[CameraInfo]\nWoiUsable=TRUE\n", kSettingsDuplicate,
     false},
    {"key without '=' first", "[CameraInfo]\nWoiUsable\nWoiUsable=TRUE\n", kSettingsSyntax, false},
    {"NUL in the value", "[CameraInfo]\nWoiUsable=FALSE\0x\n"s, kSettingsBinary, false},
    {"UTF-16", "\xFF\xFE[\0C\0a\0m\0e\0r\0a\0I\0n\0f\0o\0]\0\n\0W\0o\0i\0U\0s\0a\0b\0l\0e\0=\0\x31\0"s,
     kSettingsBinary, true},
    {"single quotes", "[CameraInfo]\nWoiUsable='FALSE'\n", kSettingsOk, false},
    {"double quotes", "[CameraInfo]\nWoiUsable=\"false\"\n", kSettingsOk, false},
    {"mixed quotes", "[CameraInfo]\nWoiUsable='FALSE\"\n", kSettingsOk, true},
    {"quoted value at the cut", "[CameraInfo]\nWoiUsable=\"" + std::string(255, 'F') + "\"\n", kSettingsOk,
     true},
    {"blanks and case", "[ camerainfo ] \n\t woiusable = false \n", kSettingsOk, false},
    {"byte-order mark", "\xEF\xBB\xBF[CameraInfo]\r\nWoiUsable=FALSE\r\n", kSettingsOk, false},
    {"comments are keys nobody asks for", "[CameraInfo]\n;WoiUsable=TRUE\n#WoiUsable=TRUE\n", kSettingsOk,
     false},
    {"key before any section", "WoiUsable=TRUE\n[CameraInfo]\n", kSettingsSyntax, false},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsAgreement, testing::ValuesIn(kAgreementCases),
                         [](const testing::TestParamInfo<AgreementCase>& row) {
                           // Test names must be unique and made of letters, digits and
                           // underscores, so "key without '=' first" becomes
                           // key_without_____first. Two descriptions that differ only in
                           // punctuation would clash.
                           std::string name;
                           for (const char* p = row.param.what; *p != '\0'; ++p) {
                             // isalnum is undefined for negative values, which a plain char can
                             // have, hence the cast.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace imaging
