// The WOI windows written back into the settings file from the context menu,
// with the simulated camera: the file compared byte for byte with what it
// should have become, then opened again through the camera.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/creation.h"
#include "capture/capture_dlg.h"
#include "components/class_ids.h"
#include "register.h"
#include "support/harness.h"
#include "support/temp_folder.h"
#include "support/test_names.h"
#include "values/instant_clock.h"

namespace captest {
namespace {

using C = CCaptureDlg;

// Edges are left, top, right and bottom in pixels, the last two inclusive. The defaulted
// comparison is exact and lets all sixteen windows be compared in one EXPECT_EQ.
struct Window {
  std::array<double, 4> edges;
  bool on;
  friend bool operator==(const Window&, const Window&) = default;
};
using Windows = std::array<Window, 16>;

Windows CameraWindows(C& dlg) {
  Windows out{};
  // One rectangle object serves the sixteen reads: GetWoiWindow fills it, so its edges are copied
  // into the result before the next turn overwrites them.
  auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
  for (int n = 0; n < 16; ++n) {
    dlg.m_device->GetWoiWindow(n, rect.get());
    out[n] = {{rect->GetXs(), rect->GetYs(), rect->GetXe(), rect->GetYe()},
              dlg.m_device->GetWoiWindowEnable(n) == 1};
  }
  return out;
}

// Binary mode keeps CR LF and LF apart for the byte comparison. A file that cannot be opened reads
// as empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The keys of windows `from` to 15 at their places on the default 2048 x 1088
// sensor (cells of 512 x 272), off, as lines ending with `eol`.
std::string DefaultKeys(int from, const std::string& eol) {
  std::string out;
  for (int n = from; n < 16; ++n) {
    // Four windows to a row: n = 5 gives xs = 1 * 512 = 512 and ys = 1 * 272 = 272, so the line is
    // Window5=512,272,1023,543. The far edges are inclusive, hence 511 and 271.
    const int xs = n % 4 * 512;
    const int ys = n / 4 * 272;
    out += "Window" + std::to_string(n) + "=" + std::to_string(xs) + "," + std::to_string(ys) + "," +
           std::to_string(xs + 511) + "," + std::to_string(ys + 271) + eol;
    out += "Enable" + std::to_string(n) + "=0" + eol;
  }
  return out;
}

// What happens to the file besides the command: its write permission is taken away before the
// dialog opens it, or its text is replaced between the opening and the command.
enum class Before { kNothing, kReadOnly, kChangedAfterOpening };

struct KeepCase {
  const char* what;
  std::string file;
  std::string expected;  // the file afterwards
  Before before = Before::kNothing;
  const char* reason = "";  // a refusal's words; empty when the write is done
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.what; }

// Files give windows 0 and 1 and Enable0; the camera then moves window 1 and
// switches it on, so Window1 changes, Enable1 and windows 2 to 15 are added.
const std::string kHead = "; my set-up\n[CameraInfo]\nWoiUsable=TRUE\n\n";
// Window 0 stays where it was, so its line must keep even the blanks around the equals sign, and
// the comment line must survive.
const std::string kWoiLf =
    "[Woi]\n; the first two\nWindow0 = 0,0,511,271\nEnable0=1\nWindow1=512,272,1023,543\n";
// The same edges that the test body puts into the camera for window 1; change both together.
const std::string kWritten1Lf = "Window1=96,100,351,201\nEnable1=1\n";
const std::string kHeadCrLf = "[CameraInfo]\r\nWoiUsable=TRUE\r\n\r\n";
const std::string kWoiCrLf = "[Woi]\r\nWindow0=0,0,511,271\r\nEnable0=TRUE\r\nWindow1=512,272,1023,543\r\n";
// A Window1 key under another section and a second section named woi: both must come through
// untouched, with the added keys placed before them.
const std::string kIgnored = "[Notes]\nWindow1=0,0,63,1\n[woi]\nComment=second section\n";

class WoiKeep : public testing::TestWithParam<KeepCase> {
 protected:
  WoiKeep() { imaging::RegisterImagingComponents(); }  // over the harness's fakes, restored with them

  imaging::ScopedDefaultClock clock_{std::make_shared<imaging::InstantClock>()};
  // Members are built in this order and before the constructor's body, so the clock outlives the
  // harness, and the registration above runs once the harness has placed its fakes.
  testsupport::Harness h;
  support::TempFolder files_{"woi-keep"};
};

TEST_P(WoiKeep, WritesTheCameraWindowsAndTheNextOpeningHasThem) {
  const KeepCase& c = GetParam();
  const std::string path = files_.Write("set-up.ini", c.file);
  if (c.before == Before::kReadOnly) ::chmod(path.c_str(), 0444);
  h.AgreeToTerms();
  h.AnswerVideoFile(path);
  h.Start([&](C& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    const Windows opened = CameraWindows(dlg);
    auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
    rect->PutXs(96);
    rect->PutYs(100);
    rect->PutXe(351);
    rect->PutYe(201);
    dlg.m_device->SetWoiWindow(1, rect.get(), components::kWoiWindowWriteAll);
    dlg.m_device->EnableWoiWindow(1, 1, components::kWoiEnableAtOnce);
    const Windows changed = CameraWindows(dlg);
    // The text put here is also the expected one, so the later comparison shows that the refused
    // command left the newer content alone.
    if (c.before == Before::kChangedAfterOpening) files_.Write("set-up.ini", c.expected);

    h.ui.ClearMessages();
    user.SystemCommand(C::kIdmWriteWoi);
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    const std::string& text = h.ui.Messages()[0].text;
    if (*c.reason) {
      EXPECT_EQ(h.ui.Messages()[0].title, "エラー");
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("書き込みました"), std::string::npos) << text;
    }
    EXPECT_EQ(ReadAll(path), c.expected);

    // Opened again: the windows written, or those the file had.
    h.AnswerVideoFile(path);
    user.Click(C::kIdc_Reselect);
    ASSERT_TRUE(dlg.m_bOpened);
    // This text replaced the one the camera was first opened from, so only the opening is checked,
    // not the windows.
    if (c.before == Before::kChangedAfterOpening) return;
    EXPECT_EQ(CameraWindows(dlg), *c.reason ? opened : changed);
  });
  ASSERT_TRUE(h.BodyRan());
  EXPECT_TRUE(std::filesystem::is_empty(files_.Root()) ||
              std::distance(std::filesystem::directory_iterator(files_.Root()), {}) == 1)
      << "a temporary file was left in the folder";
}

// Added keys go before the blank line that ends the section and use the file's own line ends. The
// file without a [Woi] section also lacks a final line end: the expected text closes that line and
// leaves an empty one before the section.
INSTANTIATE_TEST_SUITE_P(
    , WoiKeep,
    testing::Values(
        KeepCase{"comments and LF, missing keys added at the section's end",
                 kHead + kWoiLf + "\n[Trigger]\nDefaultMode=0\n",
                 kHead + "[Woi]\n; the first two\nWindow0 = 0,0,511,271\nEnable0=1\n" + kWritten1Lf +
                     DefaultKeys(2, "\n") + "\n[Trigger]\nDefaultMode=0\n"},
        KeepCase{"CR LF, a flag written as TRUE", kHeadCrLf + kWoiCrLf,
                 kHeadCrLf +
                     "[Woi]\r\nWindow0=0,0,511,271\r\nEnable0=1\r\nWindow1=96,100,351,201\r\nEnable1=1\r\n" +
                     DefaultKeys(2, "\r\n")},
        KeepCase{"no [Woi] section: added at the end", "[CameraInfo]\r\nWoiUsable=TRUE",
                 "[CameraInfo]\r\nWoiUsable=TRUE\r\n\r\n[Woi]\r\nWindow0=0,0,511,271\r\nEnable0=1\r\n"
                 "Window1=96,100,351,201\r\nEnable1=1\r\n" +
                     DefaultKeys(2, "\r\n")},
        KeepCase{"keys the reader ignores stay as they are",
                 kHead + "[Woi]\n;Window1=0,0,63,1\nWindow0=0,0,511,271\n" + kIgnored,
                 kHead + "[Woi]\n;Window1=0,0,63,1\nWindow0=0,0,511,271\nEnable0=1\n" + kWritten1Lf +
                     DefaultKeys(2, "\n") + kIgnored},
        KeepCase{"a read-only file is refused", kHead + kWoiLf, kHead + kWoiLf, Before::kReadOnly,
                 "読み取り専用"},
        KeepCase{"a file changed since the opening is refused", kHead + kWoiLf,
                 kHead + kWoiLf + "Enable1=0\n", Before::kChangedAfterOpening, "変更されています"}),
    testsupport::PrintedName());

// Derived from the parameterised fixture for its set-up only. TEST_F runs these once and without a
// parameter, so GetParam must not be called here.
class WoiKeepRefusal : public WoiKeep {};

TEST_F(WoiKeepRefusal, NeedsAnOpenCamera) {
  h.OpenWithoutDevice([&](C&, platform::DialogDriver& user) {
    h.ui.ClearMessages();
    user.SystemCommand(C::kIdmWriteWoi);
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    EXPECT_NE(h.ui.Messages()[0].text.find("カメラが開かれていません"), std::string::npos);
  });
}

TEST_F(WoiKeepRefusal, IsOffInEditMode) {
  const std::string path = files_.Write("set-up.ini", kHead + kWoiLf);
  h.OpenWith(path, [&](C& dlg, platform::DialogDriver& user) {
    user.Click(C::kIdc_WoiEdit);
    EXPECT_FALSE(IsItemEnabled(*dlg.GetSystemMenu(), C::kIdmWriteWoi));
    h.ui.ClearMessages();
    // The driver finds the greyed item in the menu and returns without sending the command, so not
    // even a refusal appears. The second click on the edit button ends edit mode and the item
    // comes back.
    user.SystemCommand(C::kIdmWriteWoi);
    EXPECT_TRUE(h.ui.Messages().empty());
    user.Click(C::kIdc_WoiEdit);
    EXPECT_TRUE(IsItemEnabled(*dlg.GetSystemMenu(), C::kIdmWriteWoi));
  });
  EXPECT_EQ(ReadAll(path), kHead + kWoiLf);
}

}  // namespace
}  // namespace captest
