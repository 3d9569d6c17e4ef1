// The settings-file dialog on its own: which path it leaves for each way the
// user ends it, and the file-open dialog that Browse shows.
#include "capture/video_file_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture_fixture.h"
#include "driver/dialog_driver.h"
#include "platform/messages.h"
#include "platform/ui.h"
#include "support/harness.h"

namespace captest {
namespace {

using D = CVideoFileDlg;

// Fixture for tests that run the dialog alone, with its message boxes and file dialogs answered by
// a script. A test queues its file-dialog answers first, then calls RunWith, and afterwards checks
// the returned path or the calls recorded in ui.
class VideoFileDlgTest : public ::testing::Test {
 protected:
  // Browse can set the platform's fallback folder, which outlives a single test. It is remembered
  // here and put back in the destructor, so that the order of the tests does not matter.
  VideoFileDlgTest() : savedFallback_(platform::FallbackFolder()) {}
  ~VideoFileDlgTest() override { platform::SetFallbackFolder(savedFallback_); }

  // Runs dialog 137 with what the user does in it; returns the path it leaves.
  std::string RunWith(const std::function<void(platform::DialogDriver&, D&)>& user) {
    // The user's steps must be registered before RunModal, which runs them while the dialog is
    // open. The path is read only after RunModal returns, so it includes whatever OK or closing
    // did to it.
    D dlg;
    ui.OnModal(D::kTemplateId, [&](platform::Dialog& d) {
      platform::DialogDriver driver(d);
      user(driver, dlg);
    });
    dlg.RunModal();
    return dlg.m_strVideoFile;
  }

  // Must stay above ui, which is bound to a part of it: members are initialised in the order of
  // declaration.
  testsupport::Harness h;  // the application object and the scripted ui
  testsupport::ScriptedUi& ui = h.ui;

 private:
  std::string savedFallback_;
};

struct EndingCase {
  friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // No value together with clickBrowse set means that the file dialog is cancelled; without
  // clickBrowse this field is not used.
  std::optional<std::string> browsed;  // the file-open dialog's answer, when Browse is clicked
  bool clickBrowse;
  enum { Ok, CloseBox, EscapeKey } ending;
  std::string expected;
};

class VideoFileDlgEnding : public VideoFileDlgTest, public ::testing::WithParamInterface<EndingCase> {};

// Each case types a path first, then perhaps browses, then ends the dialog. Typing first shows
// whether Browse replaces the text: with a cancelled Browse the box goes back to the empty stored
// path, and OK then leaves "" instead of /typed/camera.ini.
TEST_P(VideoFileDlgEnding, LeavesThePath) {
  const EndingCase& c = GetParam();
  // The answer has to be waiting before the click that opens the file dialog.
  if (c.clickBrowse) ui.QueueOpenFile(c.browsed);
  const std::string path = RunWith([&](platform::DialogDriver& driver, D&) {
    driver.SetEditText(D::kIdc_Path, "/typed/camera.ini");
    if (c.clickBrowse) driver.Click(D::kIdc_Browse);
    switch (c.ending) {
      case EndingCase::Ok:
        driver.Click(platform::kIdOk);
        break;
      case EndingCase::CloseBox:
        driver.Close();
        break;
      case EndingCase::EscapeKey:
        driver.PressKey(platform::kKeyEscape, D::kIdc_Path);
        break;
    }
  });
  EXPECT_EQ(path, c.expected);
}

// The empty prefix is allowed; the names come from the last argument, as in
// VideoFileDlgEnding.LeavesThePath/TypedThenOk.
INSTANTIATE_TEST_SUITE_P(
    , VideoFileDlgEnding,
    ::testing::Values(
        // A typed path counts only with OK.
        EndingCase{"TypedThenOk", std::nullopt, false, EndingCase::Ok, "/typed/camera.ini"},
        EndingCase{"TypedThenCloseBox", std::nullopt, false, EndingCase::CloseBox, ""},
        EndingCase{"TypedThenEscape", std::nullopt, false, EndingCase::EscapeKey, ""},
        // A browsed path is stored at once, whatever ends the dialog.
        EndingCase{"BrowsedThenCloseBox", "/browsed/zc9.ini", true, EndingCase::CloseBox, "/browsed/zc9.ini"},
        EndingCase{"BrowsedThenEscape", "/browsed/zc9.ini", true, EndingCase::EscapeKey, "/browsed/zc9.ini"},
        EndingCase{"BrowsedThenOk", "/browsed/zc9.ini", true, EndingCase::Ok, "/browsed/zc9.ini"},
        // A cancelled browse puts the stored (empty) path back over the typed text.
        EndingCase{"TypedThenBrowseCancelledThenOk", std::nullopt, true, EndingCase::Ok, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The first Browse stores /browsed/first.ini, the typed /typed/other.ini then covers it in the
// box, and the cancelled second Browse brings first.ini back. OK therefore takes first.ini and not
// the typed path.
TEST_F(VideoFileDlgTest, CancelledBrowseShowsTheStoredPathAgain) {
  ui.QueueOpenFile("/browsed/first.ini");
  ui.QueueOpenFile(std::nullopt);
  std::vector<std::string> shown;
  const std::string path = RunWith([&](platform::DialogDriver& driver, D& dlg) {
    driver.Click(D::kIdc_Browse);
    // The box is read inside the dialog's run, right after each Browse, because the returned path
    // alone would not tell what was shown in between.
    shown.push_back(GetControlText(dlg, D::kIdc_Path));
    driver.SetEditText(D::kIdc_Path, "/typed/other.ini");
    driver.Click(D::kIdc_Browse);
    shown.push_back(GetControlText(dlg, D::kIdc_Path));
    driver.Click(platform::kIdOk);
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"/browsed/first.ini", "/browsed/first.ini"}));
  EXPECT_EQ(path, "/browsed/first.ini");
}

// No answer is queued: only the options handed to the file dialog matter here. The filter is a
// description and its pattern separated by bars, closed by a double bar.
TEST_F(VideoFileDlgTest, BrowseOffersIniFilesThatExist) {
  RunWith([](platform::DialogDriver& driver, D&) { driver.Click(D::kIdc_Browse); });
  ASSERT_EQ(ui.FileDialogs().size(), 1u);
  const testsupport::FileDialogCall& call = ui.FileDialogs()[0];
  EXPECT_FALSE(call.save);
  EXPECT_EQ(call.ownerTemplate, D::kTemplateId);
  EXPECT_EQ(call.options.filter, "ini file(*.ini)|*.ini||");
  EXPECT_EQ(call.options.defaultExtension, "ini");
  EXPECT_EQ(call.options.initialFolder, "C:\\QUARN_ZEB\\Video_IniFiles");
  EXPECT_EQ(call.options.initialName, "");
  EXPECT_TRUE(call.options.fileMustExist);
  EXPECT_TRUE(call.options.hideReadOnly);
}

TEST_F(VideoFileDlgTest, MissingSettingsFolderFallsBackToTheShippedSamples) {
  // An empty fallback is the precondition: one that is already set is kept, and Browse would then
  // have nothing to fill in.
  platform::SetFallbackFolder("");
  RunWith([](platform::DialogDriver& driver, D&) { driver.Click(D::kIdc_Browse); });
  // Run from the build folder, the shipped files are the source tree's samples, linked
  // beside the test program.
  EXPECT_EQ(platform::FallbackFolder(), std::filesystem::weakly_canonical(ZC9_SAMPLES_DIR).string());
  // Called without a program path, the function must name the same folder that Browse has just
  // set.
  EXPECT_EQ(D::ShippedVideoFileFolder(), platform::FallbackFolder());
}

// The counterpart of the empty fallback: Browse must not overwrite a folder set before. The path
// is only compared as text and need not exist.
TEST_F(VideoFileDlgTest, AFallbackChosenElsewhereIsKept) {
  platform::SetFallbackFolder("/opt/site/video-settings");
  RunWith([](platform::DialogDriver& driver, D&) { driver.Click(D::kIdc_Browse); });
  EXPECT_EQ(platform::FallbackFolder(), "/opt/site/video-settings");
}

// Where the shipped settings files are found, seen from where the program
// lies: nothing of the build tree counts, only the program's own folder.
struct LayoutCase {
  const char* name;
  std::vector<const char*> folders;  // made below a fresh temporary folder
  // Made after the folders, so a path listed here must lie in one of them.
  std::vector<const char*> files;
  const char* program;
  const char* found;  // "" when there is none
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ShippedSamplesLayout : public ::testing::TestWithParam<LayoutCase> {
 protected:
  ShippedSamplesLayout() {
    // The case's name keeps the cases apart. A later run with the same seed gets the same path, so
    // leftovers are removed before the test starts.
    root_ = std::filesystem::temp_directory_path() /
            ("zc9-layout-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             GetParam().name);
    std::filesystem::remove_all(root_);
  }
  ~ShippedSamplesLayout() override {
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path root_;
};

TEST_P(ShippedSamplesLayout, FoundFromTheProgramsFolder) {
  const LayoutCase& c = GetParam();
  // Folders come first because opening an output stream does not create missing parent folders.
  for (const char* folder : c.folders) std::filesystem::create_directories(root_ / folder);
  for (const char* file : c.files) std::ofstream(root_ / file) << "x";
  // "" must stay an empty string: joined to root_ it would give the root folder itself, not
  // "nothing found".
  const std::string expected = *c.found ? (root_ / c.found).string() : std::string();
  // The program file is never created; its path alone decides where the search looks.
  EXPECT_EQ(D::ShippedVideoFileFolder((root_ / c.program).string()), expected);
}

// Two places count: share/VideoZC9WOI/Video_IniFiles next to the program's bin folder, and
// Video_IniFiles beside the program. When both exist, the share folder wins. In AFileIsNoFolder
// both paths exist as plain files, and the result is still empty.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ShippedSamplesLayout,
    testing::Values(
        LayoutCase{"Installed",
                   {"usr/bin", "usr/share/VideoZC9WOI/Video_IniFiles"},
                   {},
                   "usr/bin/VideoZC9WOI",
                   "usr/share/VideoZC9WOI/Video_IniFiles"},
        LayoutCase{"Portable", {"zc9/Video_IniFiles"}, {}, "zc9/VideoZC9WOI", "zc9/Video_IniFiles"},
        LayoutCase{"InstalledBeforePortable",
                   {"opt/bin/Video_IniFiles", "opt/share/VideoZC9WOI/Video_IniFiles"},
                   {},
                   "opt/bin/VideoZC9WOI",
                   "opt/share/VideoZC9WOI/Video_IniFiles"},
        LayoutCase{"Neither", {"usr/bin", "usr/share/VideoZC9WOI"}, {}, "usr/bin/VideoZC9WOI", ""},
        LayoutCase{"AFileIsNoFolder",
                   {"usr/bin", "usr/share/VideoZC9WOI"},
                   {"usr/share/VideoZC9WOI/Video_IniFiles", "usr/bin/Video_IniFiles"},
                   "usr/bin/VideoZC9WOI",
                   ""}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace captest
