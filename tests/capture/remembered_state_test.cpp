// What the capture dialog remembers between runs: the two check items of the
// system menu, the window's placement (only where it fits on a screen), and
// the store's own faults, which give the defaults and never a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "capture/capture_dlg.h"
#include "capture_fixture.h"
#include "platform/settings_store.h"
#include "support/test_names.h"

namespace captest {
namespace {

using C = CCaptureDlg;
using platform::Rect;

platform::SettingsStore& Store() { return platform::CurrentSettings(); }

class RememberedState : public CaptureTest {};

TEST_F(RememberedState, CheckItemsAreKeptForTheNextRun) {
  Run([&] {
    platform::SystemMenu* menu = dlg().GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(IsItemChecked(*menu, C::kIdmInfoLine)) << "off for a new user";
    EXPECT_FALSE(IsItemChecked(*menu, C::kIdmHistogram));
    driver().SystemCommand(C::kIdmInfoLine);
    driver().SystemCommand(C::kIdmHistogram);
    driver().SystemCommand(C::kIdmHistogram);
    EXPECT_TRUE(IsItemChecked(*menu, C::kIdmInfoLine));
    EXPECT_FALSE(IsItemChecked(*menu, C::kIdmHistogram));
  });
  EXPECT_EQ(Store().Read("view/infoLine"), "1");
  EXPECT_EQ(Store().Read("view/histogram"), "0");
  Run([&] {
    EXPECT_EQ(dlg().m_bInfoLine, 1);
    EXPECT_TRUE(IsItemChecked(*dlg().GetSystemMenu(), C::kIdmInfoLine));
    EXPECT_FALSE(IsItemChecked(*dlg().GetSystemMenu(), C::kIdmHistogram));
  });
}

TEST_F(RememberedState, ThePlacementIsPutBackWhereItFitsOnAScreen) {
  const std::vector<Rect> screens = platform::ScreenAreas();
  ASSERT_FALSE(screens.empty());
  const Rect screen = screens[0];
  // Large enough for every control (the window keeps them in view).
  const Rect inside{screen.left + 10, screen.top + 20, screen.left + 10 + 700, screen.top + 20 + 760};
  ASSERT_TRUE(C::FitsOnScreen(inside, screens));
  Store().Write("window/placement", C::FormatWindowPlacement(inside));
  Run([&] { EXPECT_EQ(dlg().GetWindowPlacement(), inside); });

  // Where no screen is now (a monitor that has gone): left to the desktop.
  const Rect away{screen.right + 5000, screen.top, screen.right + 5700, screen.top + 500};
  Store().Write("window/placement", C::FormatWindowPlacement(away));
  Rect shown;
  Run([&] { shown = dlg().GetWindowPlacement(); });
  EXPECT_NE(shown, away);
  // Kept at the end of the run: where the window was then.
  EXPECT_EQ(Store().Read("window/placement"), C::FormatWindowPlacement(shown));
  EXPECT_TRUE(ui.Messages().empty());
}

// Three kinds of bad value: a word where "1" or "0" is written, an empty text, and a placement
// whose third part is no number. None of them may stop the dialog from opening.
TEST_F(RememberedState, ValuesItDidNotWriteGiveTheDefaults) {
  Store().Write("view/infoLine", "yes");
  Store().Write("view/histogram", "");
  Store().Write("window/placement", "10,20,abc,40");
  Run([&] {
    EXPECT_EQ(dlg().m_bInfoLine, 0);
    EXPECT_EQ(dlg().m_bHistogram, 0);
  });
  EXPECT_TRUE(ui.Messages().empty());
}

struct PlacementText {
  const char* name;
  const char* text;
  // Empty where the text must be refused.
  std::optional<Rect> placement;
  friend void PrintTo(const PlacementText& c, std::ostream* os) { *os << c.name; }
};

class PlacementParsing : public ::testing::TestWithParam<PlacementText> {};

TEST_P(PlacementParsing, ReadsOnlyWhatItWrites) {
  EXPECT_EQ(C::ParseWindowPlacement(GetParam().text), GetParam().placement);
  // An accepted text must also come out of the formatter unchanged, so there is just one spelling
  // for each placement.
  if (GetParam().placement) {
    EXPECT_EQ(C::FormatWindowPlacement(*GetParam().placement), GetParam().text);
  }
}

// The text holds left, top, width and height, while Rect holds the four edges: 10,20,700,500 gives
// right 10 + 700 = 710 and bottom 20 + 500 = 520. A left edge below zero is valid, for a screen
// left of the primary one. In EdgeOverflows each number fits in 32 bits, but 2147483000 + 1000 is
// above 2147483647; in NumberOverflows the first number alone is too large.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlacementParsing,
    ::testing::Values(PlacementText{"Kept", "10,20,700,500", Rect{10, 20, 710, 520}},
                      PlacementText{"LeftOfThePrimary", "-1280,0,800,600", Rect{-1280, 0, -480, 600}},
                      PlacementText{"NoWidth", "10,20,0,500", std::nullopt},
                      PlacementText{"NegativeHeight", "10,20,700,-5", std::nullopt},
                      PlacementText{"ThreeValues", "10,20,700", std::nullopt},
                      PlacementText{"FiveValues", "10,20,700,500,1", std::nullopt},
                      PlacementText{"ASpace", "10, 20,700,500", std::nullopt},
                      PlacementText{"EdgeOverflows", "2147483000,0,1000,10", std::nullopt},
                      PlacementText{"NumberOverflows", "99999999999,0,1,1", std::nullopt},
                      PlacementText{"Empty", "", std::nullopt}),
    testsupport::PrintedName());

struct FitCase {
  const char* name;
  Rect window;
  bool fits;
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

class ScreenFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFit, WhollyOnOneScreen) {
  // Two screens side by side, the left one smaller.
  const std::vector<Rect> screens{{0, 0, 1280, 1024}, {1280, 0, 3200, 1200}};
  EXPECT_EQ(C::FitsOnScreen(GetParam().window, screens), GetParam().fits);
}

// Touching an edge still fits: WholeLeft equals its screen, and Right ends at 1200, the bottom of
// its own. AcrossBoth runs from 1000 to 1800 over the border at 1280, so the two screens cover it
// together but neither does alone. BelowTheLeft ends at 1100, which the right screen would allow
// but the left one, 1024 high, does not.
INSTANTIATE_TEST_SUITE_P(Windows, ScreenFit,
                         ::testing::Values(FitCase{"Left", {100, 100, 900, 700}, true},
                                           FitCase{"WholeLeft", {0, 0, 1280, 1024}, true},
                                           FitCase{"Right", {1500, 1000, 2000, 1200}, true},
                                           FitCase{"AcrossBoth", {1000, 100, 1800, 700}, false},
                                           FitCase{"BelowTheLeft", {100, 1000, 900, 1100}, false},
                                           FitCase{"Gone", {4000, 100, 4800, 700}, false},
                                           FitCase{"AboveTheTop", {100, -10, 900, 500}, false}),
                         testsupport::PrintedName());

// The user's store itself: text values written and read back, a file that
// does not parse read as empty and started afresh at the first write.
class UserStore : public ::testing::Test {
 protected:
  std::string Path() const { return files.Path("VideoZC9WOI.ini"); }
  TempDir files;
};

TEST_F(UserStore, WrittenValuesAreReadBackByAnotherStore) {
  {
    // The inner block ends this store before the next one opens, as between two runs of the
    // program.
    platform::QtSettingsStore store(Path());
    EXPECT_EQ(store.Read("view/infoLine"), std::nullopt);
    store.Write("view/infoLine", "1");
    // Slashes and Japanese characters in a value must survive the way through the file.
    store.Write("save/folder", "/画像/カメラ");
  }
  platform::QtSettingsStore again(Path());
  EXPECT_EQ(again.Read("view/infoLine"), "1");
  EXPECT_EQ(again.Read("save/folder"), "/画像/カメラ");
  EXPECT_EQ(again.Read("window/placement"), std::nullopt);
}

TEST_F(UserStore, ADamagedFileReadsAsEmptyAndIsStartedAfresh) {
  // Bytes that are no INI text (a file cut off by a full disk, or overwritten).
  std::string junk;
  // 37 is odd, so the first 256 steps give every byte value once. Zero comes at i = 0 and again at
  // i = 256, and the last check of this test relies on that.
  for (int i = 0; i < 300; ++i) junk.push_back(static_cast<char>(i * 37));
  files.Write("VideoZC9WOI.ini", junk);
  {
    platform::QtSettingsStore store(Path());
    EXPECT_EQ(store.Read("view/infoLine"), std::nullopt);
    // The first write must replace the damaged content, not add to it.
    store.Write("view/histogram", "1");
  }
  platform::QtSettingsStore again(Path());
  EXPECT_EQ(again.Read("view/histogram"), "1");
  // Read as binary, so the bytes are checked just as they are on disk.
  std::ifstream in(Path(), std::ios::binary);
  const std::string rewritten{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(rewritten.find('\0'), std::string::npos) << "nothing of the damaged file is kept";
}

TEST_F(UserStore, AValueOfAnotherKindIsNotText) {
  // QSettings reads @Rect(...) as a rectangle and a value with an unquoted comma as a list of
  // strings. The store must report both as absent and not turn them into text.
  files.Write("VideoZC9WOI.ini", "[window]\nplacement=@Rect(1 2 3 4)\n[view]\ninfoLine=1, 2\n");
  platform::QtSettingsStore store(Path());
  EXPECT_EQ(store.Read("window/placement"), std::nullopt);
  EXPECT_EQ(store.Read("view/infoLine"), std::nullopt);
}

TEST_F(UserStore, AnUnreadableStoreGivesTheDefaultsAndTakesNoWrite) {
  // A folder where the file should be: neither readable nor writable as a file.
  std::filesystem::create_directories(Path());
  platform::QtSettingsStore store(Path());
  EXPECT_EQ(store.Read("view/infoLine"), std::nullopt);
  store.Write("view/infoLine", "1");  // lets the failure pass
  // The failed write must not have removed or replaced the folder.
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

}  // namespace
}  // namespace captest
