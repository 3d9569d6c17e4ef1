// The two arguments the program answers without a window, and that every
// other argument still starts it.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One command line and its expected answer. An empty exitCode means that the program goes on to
// start, which differs from an exit code of 0.
struct ArgsCase {
  const char* name;
  std::vector<std::string> args;  // after the program name
  std::optional<int> exitCode;    // nothing: the program starts
  const char* outputStart;        // what standard output begins with
};

// Shows a case by its name in GoogleTest's output; found through the argument's type, so it has to
// stay in the same namespace as ArgsCase.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLine, AnswersOnlyVersionAndHelp) {
  const ArgsCase& c = GetParam();
  // The strings own the text that argv points into. All of them are inserted before the first
  // data() is taken, because a growing vector would move them and leave the pointers dangling.
  std::vector<std::string> storage = {"VideoZC9WOI"};
  storage.insert(storage.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);  // as main gets it

  std::ostringstream out;
  // The span stops before the closing null: with no arguments argv has two entries and the span
  // one.
  EXPECT_EQ(AnswerCommandLine(std::span<char* const>(argv.data(), argv.size() - 1), out), c.exitCode);
  EXPECT_EQ(out.str().substr(0, std::string(c.outputStart).size()), c.outputStart);
  // An empty outputStart matches any output, so silence is checked on its own when the program is
  // to start.
  if (!c.exitCode) {
    EXPECT_EQ(out.str(), "");
  }
}

// The options match only when spelled exactly, wherever they stand among the arguments, and the
// first of the two decides.
INSTANTIATE_TEST_SUITE_P(
    Args, CommandLine,
    testing::Values(
        ArgsCase{"None", {}, std::nullopt, ""},
        ArgsCase{"QtOptions", {"-platform", "offscreen", "-style", "fusion"}, std::nullopt, ""},
        ArgsCase{"AFileName", {"ZC9_Standard.ini"}, std::nullopt, ""},
        ArgsCase{"NearMisses", {"-version", "--Version", "--help=all", "-h"}, std::nullopt, ""},
        ArgsCase{"Version", {"--version"}, 0, "VideoZC9WOI 1.0.0.1\nFileDescription:   ZC9カメラ取込\n"},
        ArgsCase{"Help", {"--help"}, 0, "Usage: VideoZC9WOI [--version | --help | --list-cameras |\n"},
        ArgsCase{"VersionAfterQtOptions", {"-platform", "xcb", "--version"}, 0, "VideoZC9WOI 1.0.0.1\n"},
        ArgsCase{"TheFirstOfTheTwoWins", {"--help", "--version"}, 0, "Usage:"}),
    [](const testing::TestParamInfo<ArgsCase>& param) { return std::string(param.param.name); });

// Without a display Qt would abort; the program says why and exits with 1.
TEST(CommandLine, ADisplayIsAVariableOrQtsPlatformOption) {
  struct Case {
    const char* what;
    std::vector<std::string> args;       // after the program name
    std::vector<std::string> variables;  // the ones set, each to "x"
    bool display;
  };
  const Case cases[] = {
      {"nothing", {}, {}, false},
      {"an X display", {}, {"DISPLAY"}, true},
      {"a Wayland display", {}, {"WAYLAND_DISPLAY"}, true},
      {"Qt's platform variable", {}, {"QT_QPA_PLATFORM"}, true},
      {"Qt's platform option", {"-platform", "offscreen"}, {}, true},
      {"the option with its value joined", {"-platform=offscreen"}, {}, true},
      {"other options only", {"-style", "fusion", "ZC9_Standard.ini"}, {}, false},
  };
  for (const Case& c : cases) {
    // A lambda without captures can become a plain function pointer but cannot see locals, so the
    // names sit in a static that each case overwrites.
    static std::vector<std::string> set;  // read by the plain function below
    set = c.variables;
    // Answers as getenv does: a value for a set variable, null for an unset one.
    const auto env = [](const char* name) -> const char* {
      for (const std::string& v : set)
        if (v == name) return "x";
      return nullptr;
    };
    std::vector<std::string> storage = {"VideoZC9WOI"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    EXPECT_EQ(HasDisplay(argv, env), c.display) << c.what;
  }
}

TEST(CommandLine, VersionRecordIsPrintedWholeOneFieldALine) {
  // Writable arrays, because argv holds char* and a string literal is const.
  char program[] = "VideoZC9WOI";
  char version[] = "--version";
  char* argv[] = {program, version};
  std::ostringstream out;
  ASSERT_EQ(AnswerCommandLine(argv, out), 0);
  // Values start in the twentieth column. An empty field ends at its colon, with no trailing
  // blanks.
  EXPECT_EQ(out.str(),
            "VideoZC9WOI 1.0.0.1\n"
            "FileDescription:   ZC9カメラ取込\n"
            "FileVersion:       1.0.0.1\n"
            "ProductVersion:    1.0.0.1\n"
            "ProductName:       VideoZC9WOI ｱﾌﾟﾘｹｰｼｮﾝ\n"
            "CompanyName:\n"
            "InternalName:      VideoZC9WOI\n"
            "OriginalFilename:  VideoZC9WOI.EXE\n"
            "LegalTrademarks:\n"
            "Language:          0x0411, code page 1200\n");
}

TEST(CommandLine, AnswerThatCannotBeWrittenFails) {
  char program[] = "VideoZC9WOI";
  char help[] = "--help";
  char* argv[] = {program, help};
  std::ostringstream out;
  // The stream is broken before the call, so the help text is lost and the exit code has to be 1
  // instead of 0.
  out.setstate(std::ios::badbit);  // as std::cout on a full disk
  EXPECT_EQ(AnswerCommandLine(argv, out), 1);
}

}  // namespace
