// ReadControls and WriteControls of the capture dialog.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "capture/capture_dlg.h"
#include "driver/dialog_driver.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/test_names.h"

namespace {

using testsupport::Harness;

// The two messages tell apart text that is no whole number and a number outside 1 to 250; ReadCase
// names the one it expects.
constexpr const char* kNotAnInteger = "整数を入力してください。";
constexpr const char* kOutOfRange = "1 から 250 までの整数を入力してください。";

// An exposure text, whether the read succeeds, and what it leaves in the member and on the screen.
struct ReadCase {
  const char* exposureText;
  bool valid;
  int exposureAfter;    // m_nExposureMs after the read (5 before it)
  const char* message;  // nullptr when none
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << "Text \"" << c.exposureText << "\""; }
};

class ReadExposure : public testing::TestWithParam<ReadCase> {};

// Reading goes in a fixed order: trigger mode, exposure, then WOI mode and the two check boxes. A
// bad exposure ends it there, so the first is already updated while the last three keep their old
// 0.
TEST_P(ReadExposure, ParsesChecksTheRangeAndStopsAtTheFailingMember) {
  const ReadCase& c = GetParam();
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver& user) {
    // Members after the exposure: their controls say otherwise, so a read that
    // goes on past the exposure shows.
    dlg.CheckButton(CCaptureDlg::kIdc_WoiNormal, false);
    dlg.CheckButton(CCaptureDlg::kIdc_WoiChunk, true);
    dlg.CheckButton(CCaptureDlg::kIdc_WoiEdit, true);
    dlg.CheckButton(CCaptureDlg::kIdc_AScope, true);
    // Any value but -1 would do: the change shows that the trigger mode was read.
    dlg.m_nTriggerMode = 2;  // the empty combo box reads as -1
    user.SetEditText(CCaptureDlg::kIdc_Exposure, c.exposureText);
    // The focus starts on another control, so finding it on the exposure box afterwards shows that
    // the failed read moved it there.
    dlg.FocusControl(CCaptureDlg::kIdc_Grab);

    EXPECT_EQ(dlg.ReadControls(), c.valid);

    EXPECT_EQ(dlg.m_nTriggerMode, -1) << "read before the exposure";
    EXPECT_EQ(dlg.m_nExposureMs, c.exposureAfter);
    if (c.valid) {
      EXPECT_TRUE(h.ui.Messages().empty());
      // The WOI mode is the index of the checked radio button: normal is 0 and chunk is 1.
      EXPECT_EQ(dlg.m_nWoiMode, 1);
      EXPECT_EQ(dlg.m_bWoiEdit, 1);
      EXPECT_EQ(dlg.m_bAScope, 1);
      // Leaves the lambda only; the checks below it are for a failed read.
      return;
    }
    // Exactly one message, and asserted because the next line takes the first element.
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    const testsupport::ShownMessage& m = h.ui.Messages()[0];
    EXPECT_EQ(m.text, c.message);
    EXPECT_EQ(m.title, platform::ApplicationName());
    // The style packs icon and buttons into one number, so each part is masked out before it is
    // compared.
    EXPECT_EQ(m.style & platform::kMbIconMask, platform::kMbIconExclamation);
    EXPECT_EQ(m.style & platform::kMbButtonMask, platform::kMbOk);
    EXPECT_EQ(FocusedControl(dlg), CCaptureDlg::kIdc_Exposure);
    EXPECT_EQ(dlg.m_nWoiMode, 0);
    EXPECT_EQ(dlg.m_bWoiEdit, 0);
    EXPECT_EQ(dlg.m_bAScope, 0);
  });
  EXPECT_TRUE(h.BodyRan());
}

// Blanks around the number are accepted but not between digits. The limits 1 and 250 are tried
// together with their neighbours 0 and 251.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadExposure,
    testing::Values(ReadCase{"17", true, 17, nullptr}, ReadCase{"  42 ", true, 42, nullptr},
                    ReadCase{"1", true, 1, nullptr}, ReadCase{"250", true, 250, nullptr},
                    // Stored, then out of range: the value stays in the member.
                    ReadCase{"0", false, 0, kOutOfRange}, ReadCase{"251", false, 251, kOutOfRange},
                    ReadCase{"-3", false, -3, kOutOfRange},
                    // Not a whole number: the member keeps its old value.
                    ReadCase{"", false, 5, kNotAnInteger}, ReadCase{"abc", false, 5, kNotAnInteger},
                    ReadCase{"1.5", false, 5, kNotAnInteger}, ReadCase{"12ms", false, 5, kNotAnInteger},
                    ReadCase{"1 2", false, 5, kNotAnInteger}),
    testsupport::PrintedName());

// With neither radio button checked the read still succeeds: -1 stands for no choice and is not
// treated as an error.
TEST(ReadControls, StoresMinusOneWhenNoRadioButtonIsChecked) {
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver&) {
    dlg.CheckButton(CCaptureDlg::kIdc_WoiNormal, false);
    dlg.CheckButton(CCaptureDlg::kIdc_WoiChunk, false);
    EXPECT_TRUE(dlg.ReadControls());
    EXPECT_EQ(dlg.m_nWoiMode, -1);
  });
}

// The members before the call, what the controls should show, and in the two After fields what the
// check members hold once WriteControls returns.
struct WriteCase {
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int triggerMode, exposureMs, woiMode, woiEdit, aScope;
  const char* exposureText;
  bool normalChecked, chunkChecked, woiEditChecked, aScopeChecked;
  int woiEditAfter, aScopeAfter;
};

class WriteMembers : public testing::TestWithParam<WriteCase> {};

// Writing accepts whatever the members hold: an exposure of 300 appears as "300" without a
// message, although ReadControls would refuse that text.
TEST_P(WriteMembers, ShowsTheMembersWithoutValidating) {
  const WriteCase& c = GetParam();
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver&) {
    // The combo box is empty without a device. Two entries make 0 and 1 valid selections and leave
    // 5 as an index with no item.
    dlg.ComboAddString(CCaptureDlg::kIdc_TriggerMode, "ノーマル");
    dlg.ComboAddString(CCaptureDlg::kIdc_TriggerMode, "内部トリガ(SW)");
    dlg.m_nTriggerMode = c.triggerMode;
    dlg.m_nExposureMs = c.exposureMs;
    dlg.m_nWoiMode = c.woiMode;
    dlg.m_bWoiEdit = c.woiEdit;
    dlg.m_bAScope = c.aScope;

    dlg.WriteControls();

    // An index without an item clears the selection: 5 and -1 both give -1, while 1 stays 1.
    const int expectedSel = c.triggerMode >= 0 && c.triggerMode < 2 ? c.triggerMode : -1;
    EXPECT_EQ(ComboGetCurSel(dlg, CCaptureDlg::kIdc_TriggerMode), expectedSel);
    EXPECT_EQ(GetControlText(dlg, CCaptureDlg::kIdc_Exposure), c.exposureText);
    EXPECT_EQ(dlg.IsButtonChecked(CCaptureDlg::kIdc_WoiNormal), c.normalChecked);
    EXPECT_EQ(dlg.IsButtonChecked(CCaptureDlg::kIdc_WoiChunk), c.chunkChecked);
    EXPECT_EQ(dlg.IsButtonChecked(CCaptureDlg::kIdc_WoiEdit), c.woiEditChecked);
    EXPECT_EQ(dlg.IsButtonChecked(CCaptureDlg::kIdc_AScope), c.aScopeChecked);
    // The reset of a bad check value is written back to the member and not just shown: 3 and -1
    // both become 0.
    EXPECT_EQ(dlg.m_bWoiEdit, c.woiEditAfter);
    EXPECT_EQ(dlg.m_bAScope, c.aScopeAfter);
    // The exposure, by contrast, is neither clamped nor changed.
    EXPECT_EQ(dlg.m_nExposureMs, c.exposureMs);
  });
  EXPECT_TRUE(h.ui.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Members, WriteMembers,
    testing::Values(WriteCase{"Defaults", 0, 5, 0, 0, 0, "5", true, false, false, false, 0, 0},
                    WriteCase{"OutOfRangeShownAsIs", 1, 300, 1, 1, 1, "300", false, true, true, true, 1, 1},
                    WriteCase{"ZeroShownAsIs", 0, 0, 0, 0, 0, "0", true, false, false, false, 0, 0},
                    WriteCase{"NoSuchItem", 5, 12, 0, 0, 0, "12", true, false, false, false, 0, 0},
                    WriteCase{"NoSelection", -1, 12, 0, 0, 0, "12", true, false, false, false, 0, 0},
                    WriteCase{"NoRadioForMinusOne", 0, 5, -1, 0, 0, "5", false, false, false, false, 0, 0},
                    // A check member outside 0 to 2 is reset to 0 before it is shown.
                    WriteCase{"CheckOutOfRangeReset", 0, 5, 0, 3, -1, "5", true, false, false, false, 0, 0}),
    [](const testing::TestParamInfo<WriteCase>& row) { return std::string(row.param.name); });

}  // namespace
