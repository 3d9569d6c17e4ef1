// Saving the image: the save dialog's options, the buffer of the exchanged
// WOI mode, cancelling, and the failure message with the file's own number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture_fixture.h"
#include "platform/settings_store.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "support/temp_folder.h"
#include "support/test_names.h"

namespace captest {
namespace {

using C = CCaptureDlg;

class SaveTest : public CaptureTest {
 protected:
  void RunOpened(const std::function<void()>& body) { RunWhenOpened("WoiUsable=TRUE", body); }
};

TEST_F(SaveTest, OffersBitmapFilesInTheProgramsFolder) {
  RunOpened([&] {
    driver().Click(C::kIdc_SaveImage);
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    const testsupport::FileDialogCall& call = ui.FileDialogs()[0];
    EXPECT_TRUE(call.save);
    EXPECT_EQ(call.ownerTemplate, C::kTemplateId);
    EXPECT_EQ(call.options.filter,
              "bitmap file(*.bmp)|*.bmp|PNG file(*.png)|*.png|TIFF file(*.tif;*.tiff)|*.tif;*.tiff||");
    EXPECT_EQ(call.options.defaultExtension, "bmp");
    EXPECT_EQ(call.options.initialFolder, platform::FolderOf(platform::ModuleFileName()));
    EXPECT_EQ(call.options.initialName, "");
    EXPECT_FALSE(call.options.promptOverwrite);
    EXPECT_TRUE(call.options.hideReadOnly);
    // Cancelled: no component is called.
    EXPECT_TRUE(world.log.empty());
    EXPECT_TRUE(ui.Messages().empty());
  });
}

// The folder of the last save is where the next save dialog opens, also in
// the next run; a save that failed, or a folder that has gone, does not count.
TEST_F(SaveTest, OpensTheFolderOfTheLastSave) {
  const std::string programFolder = platform::FolderOf(platform::ModuleFileName());
  const std::string kept = files.Path("kept");
  std::filesystem::create_directories(kept);
  RunOpened([&] {
    ui.QueueSaveFile(kept + "/frame.bmp");
    driver().Click(C::kIdc_SaveImage);
    world.file.failures.FailOnce("Save", platform::E_FAIL, 5);
    ui.QueueSaveFile(files.Path("frame.bmp"));
    driver().Click(C::kIdc_SaveImage);
    ui.QueueSaveFile(std::nullopt);
    driver().Click(C::kIdc_SaveImage);
  });
  ASSERT_EQ(ui.FileDialogs().size(), 3u);
  EXPECT_EQ(ui.FileDialogs()[0].options.initialFolder, programFolder) << "a new user's first save";
  EXPECT_EQ(ui.FileDialogs()[1].options.initialFolder, kept);
  EXPECT_EQ(ui.FileDialogs()[2].options.initialFolder, kept) << "the failed save is not remembered";
  EXPECT_EQ(platform::CurrentSettings().Read("save/folder"), kept);

  // The folder removed before the next run: the dialog opens where it always did.
  std::filesystem::remove_all(kept);
  RunOpened([&] { driver().Click(C::kIdc_SaveImage); });
  ASSERT_EQ(ui.FileDialogs().size(), 4u);
  EXPECT_EQ(ui.FileDialogs()[3].options.initialFolder, programFolder);
}

struct ModeCase {
  int exchangedMode;  // m_nWoiMode as the last exchange left it
  bool radioChunk;    // the radio buttons now, not yet exchanged
  const char* buffer;
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "Exchanged " << c.exchangedMode << (c.radioChunk ? " radio chunk" : " radio normal");
  }
};

class SaveMode : public SaveTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SaveMode, SavesTheBufferOfTheExchangedMode) {
  RunOpened([&] {
    dlg().m_nWoiMode = GetParam().exchangedMode;
    dlg().CheckButton(C::kIdc_WoiNormal, !GetParam().radioChunk);
    dlg().CheckButton(C::kIdc_WoiChunk, GetParam().radioChunk);
    ui.QueueSaveFile("/images/frame.bmp");
    driver().Click(C::kIdc_SaveImage);
    EXPECT_EQ(world.log.Entries(),
              (std::vector<std::string>{"SetFileName(/images/frame.bmp)",
                                        std::string("Save(") + GetParam().buffer + ")"}));
    EXPECT_EQ(dlg().m_nWoiMode, GetParam().exchangedMode) << "saving runs no exchange";
    EXPECT_TRUE(ui.Messages().empty());
  });
}

INSTANTIATE_TEST_SUITE_P(, SaveMode,
                         ::testing::Values(ModeCase{0, false, "normal"}, ModeCase{1, true, "chunk"},
                                           ModeCase{0, true, "normal"}, ModeCase{1, false, "chunk"},
                                           ModeCase{-1, false, "chunk"}),
                         testsupport::PrintedName());

// A name whose extension the writer does not write is refused with the
// reason, and the save dialog comes back with the name as typed (here
// cancelled); the types it writes are saved in any letter case.
TEST_F(SaveTest, ANameOfATypeTheWriterDoesNotWriteIsRefused) {
  RunOpened([&] {
    const std::pair<const char*, bool> names[] = {
        {"/images/shot.jpg", false}, {"/images/shot.xyz", false}, {"/images/shot.bmp.txt", false},
        {"/images.d/shot", false},   {"/images/shot.PNG", true},  {"/images/shot.tif", true},
        {"/images/shot.tiff", true}, {"/images/shot.Bmp", true},
    };
    for (const auto& [name, saved] : names) {
      world.log.Clear();
      ui.ClearMessages();
      const std::size_t dialogs = ui.FileDialogs().size();
      ui.QueueSaveFile(name);
      driver().Click(C::kIdc_SaveImage);
      EXPECT_EQ(world.log.Contains("Save(normal)"), saved) << name;
      if (saved) {
        EXPECT_TRUE(ui.Messages().empty()) << name;
        EXPECT_EQ(ui.FileDialogs().size(), dialogs + 1) << name;
        continue;
      }
      ASSERT_EQ(ui.FileDialogs().size(), dialogs + 2) << name << ": the dialog comes back";
      const std::filesystem::path typed(name);
      EXPECT_EQ(ui.FileDialogs().back().options.initialName, typed.filename().string());
      EXPECT_EQ(ui.FileDialogs().back().options.initialFolder, typed.parent_path().string());
      EXPECT_EQ(ui.FileDialogs().back().options.filter, ui.FileDialogs()[dialogs].options.filter);
      ASSERT_EQ(ui.Messages().size(), 1u) << name;
      const std::string& text = ui.Messages()[0].text;
      EXPECT_EQ(text.substr(0, text.find('\n')), "この名前では保存できません。");
      EXPECT_NE(text.find(name), std::string::npos) << "the message names the file: " << text;
      EXPECT_TRUE(world.log.empty()) << name << ": the writer is not called";
    }
  });
}

class SaveFailure : public SaveTest, public ::testing::WithParamInterface<int> {};

TEST_P(SaveFailure, ShowsTheFilesOwnNumber) {
  RunOpened([&] {
    world.file.failures.FailOnce("Save", platform::E_FAIL, GetParam());
    ui.QueueSaveFile("/no/such/folder/frame.bmp");
    driver().Click(C::kIdc_SaveImage);
    EXPECT_EQ(world.log.Entries(),
              (std::vector<std::string>{"SetFileName(/no/such/folder/frame.bmp)", "Save(normal)",
                                        "GetErrorCode(file)", "GetErrorText(file)"}));
    ASSERT_EQ(ui.Messages().size(), 1u);
    // A writer that gives no reason leaves the message as it is.
    EXPECT_EQ(ui.Messages()[0].text, "保存に失敗しました。err_no = " + std::to_string(GetParam()));
    EXPECT_EQ(ui.Messages()[0].title, kErrorTitle);
    EXPECT_EQ(ui.Messages()[0].style, platform::kMbOk | platform::kMbIconWarning);
    EXPECT_EQ(ui.Messages()[0].ownerTemplate, C::kTemplateId);
  });
}

INSTANTIATE_TEST_SUITE_P(, SaveFailure, ::testing::Values(0, 3, -2), [](const auto& row) {
  return "Code" + testsupport::NameFromText(std::to_string(row.param));
});

// The writer's reason, when it gives one, is the message's second line; a
// failure to give it leaves the first line alone.
TEST_F(SaveTest, AFailedSaveGivesTheWritersReasonOnASecondLine) {
  RunOpened([&] {
    world.file.failures.FailOnce("Save", platform::E_FAIL, 4);
    world.file.errorText = "フォルダがありません";
    ui.QueueSaveFile("/no/such/folder/frame.bmp");
    driver().Click(C::kIdc_SaveImage);
    EXPECT_EQ(ui.MessageTexts(),
              std::vector<std::string>{"保存に失敗しました。err_no = 4\nフォルダがありません"});

    ui.ClearMessages();
    world.file.failures.FailOnce("Save", platform::E_FAIL, 8);
    world.file.failures.FailOnce("GetErrorText", platform::E_FAIL, 0);
    ui.QueueSaveFile("/no/such/folder/frame.bmp");
    driver().Click(C::kIdc_SaveImage);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{"保存に失敗しました。err_no = 8"});
  });
}

// The save dialog opens in the program's folder, unless the program is
// installed: then the system's bin folder is no place for images and the
// user's own folder is offered.
TEST(SaveStartFolder, IsTheProgramsFolderUnlessTheProgramIsInstalled) {
  support::TempFolder root("save-folder");
  const auto at = [&](const char* relative) { return (root.Root() / relative).string(); };
  for (const char* folder : {"usr/bin", "usr/share/VideoZC9WOI", "zc9/Video_IniFiles", "home/pictures"}) {
    std::filesystem::create_directories(root.Root() / folder);
  }
  struct Case {
    const char* what;
    std::string program;
    std::string userFolder;
    std::string expected;
  };
  const Case cases[] = {
      {"installed", at("usr/bin/VideoZC9WOI"), at("home/pictures"), at("home/pictures")},
      {"installed, no user folder known", at("usr/bin/VideoZC9WOI"), "", at("usr/bin")},
      {"a copied program folder", at("zc9/VideoZC9WOI"), at("home/pictures"), at("zc9")},
      {"no program path", "", at("home/pictures"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(C::SaveStartFolder(c.program, c.userFolder), c.expected) << c.what;
}

TEST_F(CaptureTest, SavingBeforeAnyImageStillCallsSave) {
  Choose("");
  Run([&] {
    world.log.Clear();
    ui.QueueSaveFile("/images/empty.bmp");
    driver().Click(C::kIdc_SaveImage);
    EXPECT_TRUE(world.log.Contains("Save(normal)"));
  });
}

}  // namespace
}  // namespace captest
