// Opening the camera from a settings file: the order of the device calls, what
// each outcome leaves in the controls, the WoiUsable rule, the trigger list and
// the exposure read from the device, and choosing the file again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture_fixture.h"
#include "driver/dialog_driver.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "support/test_names.h"

namespace captest {
namespace {

using C = CCaptureDlg;

// Dialog 137 first; the camera gets a moment between Open and SetupBuffer, and
// is put in normal trigger mode before its first image.
const std::vector<std::string> kOpenedCalls = {"RunModal(137)", "SetVideoFile",          "Open",
                                               "Sleep(350)",    "SetTriggerMode",        "SetupBuffer",
                                               "Grab",          "GetTriggerSourceCount", "GetExposureTime"};
// An opening whose file allows WOI also reads the sixteen windows for the list.
std::vector<std::string> OpenedWithWoiCalls() {
  // The window reads follow GetExposureTime, so they go after the nine common calls. Each window
  // adds a pair, and order counts because the whole vector is compared: 9 + 16 * 2 = 41 entries.
  std::vector<std::string> calls = kOpenedCalls;
  for (int n = 0; n < CCaptureDlg::kWoiWindowCount; ++n) {
    // The enable flag of a window is read straight after its rectangle, window by window, not in
    // two separate passes.
    calls.push_back("GetWoiWindow");
    calls.push_back("GetWoiWindowEnable");
  }
  return calls;
}
// The opening's calls up to and including `last`, then the message box.
std::vector<std::string> OpenedCallsUpTo(const std::string& last, const std::string& message) {
  // `last` must be one of kOpenedCalls: for an unknown name std::find gives end(), and the + 1
  // would step past it. For "SetupBuffer", found at index 5, the first six entries are copied and
  // the box becomes the seventh.
  std::vector<std::string> calls(kOpenedCalls.begin(),
                                 std::find(kOpenedCalls.begin(), kOpenedCalls.end(), last) + 1);
  // The box follows the failed call directly. On this path no GetErrorCode or GetErrorText comes
  // between them, unlike the failures of Open and Grab that the opening handles itself.
  calls.push_back("MessageBox(" + message + ")");
  return calls;
}
// These two texts end in the half-width full stop ｡ while kUncaught uses the full-width 。, and the
// comparison is exact, so the characters must not be unified.
constexpr const char* kOpenFailed = "ビデオデバイスのオープンに失敗しました｡";
constexpr const char* kFirstGrabFailed = "ビデオの取込に失敗しました｡";
// An error that no handler catches: the dialog's own box, with the status.
constexpr const char* kUncaught = "エラーが発生しました。(0x80004005)";

// One row per way an opening can end. The flags are separate because a late failure leaves a
// partial state: when GetTriggerSourceCount fails, the camera is opened and capture is enabled,
// yet no image is shown and the WOI controls stay disabled.
struct OpeningCase {
  const char* name;
  enum { WoiTrue, WoiFalse, EmptyPath } file;
  // Spelled as in the call log, because the same word selects the operation that is made to fail.
  const char* failing;                // the device operation that fails, or null
  std::vector<std::string> calls;     // the device's calls, dialog 137, waits and messages
  std::vector<std::string> messages;  // each compared up to its length
  bool opened;
  // Does not imply `opened`: an empty path shows the normal buffer with no camera behind it.
  bool imageShown;
  bool captureEnabled;  // Grab and Freerun
  bool woiEnabled;      // 1004, 1006 and 1061
  bool triggersRead;    // the trigger list was rebuilt
  bool exposureRead;    // the exposure came from the device
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OpeningCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class OpeningOutcome : public CaptureTest, public ::testing::WithParamInterface<OpeningCase> {};

// All preparation comes before Run, because the opening happens during the dialog's start-up; the
// body then looks at what that opening left behind.
TEST_P(OpeningOutcome, CallsAndControls) {
  const OpeningCase& c = GetParam();
  // 12000 us reads as 12 ms, which differs from the 5 that the field holds when nothing was read,
  // so the two outcomes cannot be mistaken for each other.
  world.device.exposureUs = 12000;
  // E_FAIL is the 0x80004005 that appears in kUncaught; changing the status here means changing
  // that text too.
  if (c.failing) world.device.failures.FailOnce(c.failing, platform::E_FAIL, 5);
  std::string path;
  if (c.file != OpeningCase::EmptyPath)
    path = SettingsFile(c.file == OpeningCase::WoiTrue ? "WoiUsable=TRUE" : "WoiUsable=FALSE");
  Choose(path);
  // Puts message boxes and modal dialogs into the log of the device calls. Without it
  // RunModal(137) and MessageBox would be absent from the sequence and their place among the calls
  // could not be checked.
  ui.LogTo(&world.log);

  Run([&] {
    EXPECT_EQ(DeviceCallsAndWaits(), c.calls);
    // The row's own call list decides whether the path is checked, so rows that stop before Open,
    // with an empty path or a failing SetVideoFile, need no extra flag.
    if (std::count(c.calls.begin(), c.calls.end(), "Open")) {
      EXPECT_EQ(world.device.videoFile, path);
    }
    if (std::count(c.calls.begin(), c.calls.end(), "Grab")) {
      EXPECT_TRUE(world.log.Contains("Grab(normal)")) << "the first image goes to the normal buffer";
    }
    // Fatal on purpose: the loop indexes both lists by the same i, and a shorter message list
    // would be read past its end.
    ASSERT_EQ(ui.Messages().size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      // Only the beginning is compared, cut to the expected length, so text that the device adds
      // after the fixed sentence does not matter here.
      EXPECT_EQ(ui.Messages()[i].text.substr(0, c.messages[i].size()), c.messages[i]);
      EXPECT_EQ(ui.Messages()[i].title, kErrorTitle);
      EXPECT_EQ(ui.Messages()[i].style, platform::kMbOk | platform::kMbIconWarning);
    }
    EXPECT_EQ(dlg().m_bOpened, c.opened);
    EXPECT_EQ(world.log.Contains("ShowImage(normal)"), c.imageShown);
    EXPECT_EQ(Enabled(C::kIdc_Grab), c.captureEnabled);
    EXPECT_EQ(Enabled(C::kIdc_Freerun), c.captureEnabled);
    for (int id : {C::kIdc_WoiNormal, C::kIdc_WoiChunk, C::kIdc_WoiEdit}) {
      EXPECT_EQ(Enabled(id), c.woiEnabled) << id;
    }
    // Holds for every row, including the one that allows WOI and has just read all the windows:
    // opening alone does not enable the list.
    EXPECT_FALSE(Enabled(C::kIdc_WoiList));
    if (c.triggersRead) {
      EXPECT_EQ(TriggerEntries(), (std::vector<std::string>{"ノーマル", "内部トリガ(SW)"}));
    } else {
      EXPECT_TRUE(TriggerEntries().empty()) << "the trigger list stays as start-up left it";
    }
    if (c.exposureRead) {
      EXPECT_EQ(dlg().m_exposureSlider.GetPos(), 12);
      if (c.imageShown) {
        EXPECT_EQ(Text(C::kIdc_Exposure), "12");
      }
    } else {
      // No exposure was taken over, so both the field and the member keep 5. This also covers a
      // GetExposureTime that was called and failed.
      EXPECT_EQ(Text(C::kIdc_Exposure), "5");
      EXPECT_EQ(dlg().m_nExposureMs, 5);
    }
    // An image alone is not enough for this check, since the empty path shows one while the
    // trigger list has no entries and therefore no selection.
    if (c.opened && c.imageShown) {
      EXPECT_EQ(ComboGetCurSel(dlg(), C::kIdc_TriggerMode), 0);
    }
  });
}

// The six flags are positional, in the order opened, imageShown, captureEnabled, woiEnabled,
// triggersRead, exposureRead. Read together, the rows fix where each state changes: the camera
// counts as opened only once the first Grab has succeeded, and the WOI controls and the image come
// after the exposure was read. The empty prefix keeps test names short, as in
// OpeningOutcome.CallsAndControls/OpenFailed.
INSTANTIATE_TEST_SUITE_P(
    , OpeningOutcome,
    ::testing::Values(OpeningCase{"OpenedWithWoi",
                                  OpeningCase::WoiTrue,
                                  nullptr,
                                  OpenedWithWoiCalls(),
                                  {},
                                  true,
                                  true,
                                  true,
                                  true,
                                  true,
                                  true},
                      OpeningCase{"OpenedWithoutWoi",
                                  OpeningCase::WoiFalse,
                                  nullptr,
                                  kOpenedCalls,
                                  {},
                                  true,
                                  true,
                                  true,
                                  false,
                                  true,
                                  true},
                      OpeningCase{"EmptyPath",
                                  OpeningCase::EmptyPath,
                                  nullptr,
                                  {"RunModal(137)"},
                                  {},
                                  false,
                                  true,
                                  false,
                                  false,
                                  false,
                                  false},
                      OpeningCase{"OpenFailed",
                                  OpeningCase::WoiTrue,
                                  "Open",
                                  {"RunModal(137)", "SetVideoFile", "Open", "GetErrorCode", "GetErrorText",
                                   std::string("MessageBox(") + kOpenFailed + ")"},
                                  {kOpenFailed},
                                  false,
                                  false,
                                  false,
                                  false,
                                  false,
                                  false},
                      OpeningCase{"FirstCaptureFailed",
                                  OpeningCase::WoiTrue,
                                  "Grab",
                                  {"RunModal(137)", "SetVideoFile", "Open", "Sleep(350)", "SetTriggerMode",
                                   "SetupBuffer", "Grab", "GetErrorCode", "GetErrorText",
                                   std::string("MessageBox(") + kFirstGrabFailed + ")"},
                                  {kFirstGrabFailed},
                                  false,
                                  false,
                                  false,
                                  false,
                                  false,
                                  false},
                      // The calls that no handler of the opening catches: the dialog's
                      // own box for an uncaught error, never the opening's message, and
                      // the sequence ends there.
                      OpeningCase{"SetVideoFileFailed",
                                  OpeningCase::WoiTrue,
                                  "SetVideoFile",
                                  OpenedCallsUpTo("SetVideoFile", kUncaught),
                                  {kUncaught},
                                  false,
                                  false,
                                  false,
                                  false,
                                  false,
                                  false},
                      OpeningCase{"SetupBufferFailed",
                                  OpeningCase::WoiTrue,
                                  "SetupBuffer",
                                  OpenedCallsUpTo("SetupBuffer", kUncaught),
                                  {kUncaught},
                                  false,
                                  false,
                                  false,
                                  false,
                                  false,
                                  false},
                      OpeningCase{"GetTriggerSourceCountFailed",
                                  OpeningCase::WoiTrue,
                                  "GetTriggerSourceCount",
                                  OpenedCallsUpTo("GetTriggerSourceCount", kUncaught),
                                  {kUncaught},
                                  true,
                                  false,
                                  true,
                                  false,
                                  false,
                                  false},
                      OpeningCase{"GetExposureTimeFailed",
                                  OpeningCase::WoiTrue,
                                  "GetExposureTime",
                                  OpenedCallsUpTo("GetExposureTime", kUncaught),
                                  {kUncaught},
                                  true,
                                  false,
                                  true,
                                  false,
                                  true,
                                  false}),
    [](const auto& row) { return std::string(row.param.name); });

// Closing the dialog is a different answer from confirming an empty field, but it has to end the
// same way: no device call, no message, and a working Reselect button.
TEST_F(CaptureTest, ClosingTheSettingsDialogWithoutAPathOpensNothing) {
  CloseFileDialog();
  Run([&] {
    EXPECT_TRUE(DeviceCalls().empty());
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_FALSE(dlg().m_bOpened);
    EXPECT_FALSE(Enabled(C::kIdc_Grab));
    EXPECT_TRUE(Enabled(C::kIdc_Reselect)) << "the choice is offered again";
  });
}

TEST_F(CaptureTest, ABrowsedFileOpensTheDeviceAlsoWhenTheDialogIsClosed) {
  const std::string path = SettingsFile();
  // The answer is queued before dialog 137 appears, because the click on Browse asks for the file
  // name at once.
  ui.QueueOpenFile(path);
  ui.OnModal(CVideoFileDlg::kTemplateId, [](platform::Dialog& d) {
    platform::DialogDriver user(d);
    user.Click(CVideoFileDlg::kIdc_Browse);
    // Closed without OK: the browsed path counts as chosen from the moment it was picked.
    user.Close();
  });
  Run([&] {
    EXPECT_TRUE(dlg().m_bOpened);
    EXPECT_EQ(world.device.videoFile, path);
  });
}

struct WoiCase {
  friend void PrintTo(const WoiCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // Written to the file as it stands, so a row can also vary the section and key names, not just
  // the value.
  std::string content;  // the whole settings file; empty: no file at all
  bool usable;
};

class WoiUsableRule : public CaptureTest, public ::testing::WithParamInterface<WoiCase> {};

TEST_P(WoiUsableRule, EnablesTheWoiControls) {
  const WoiCase& c = GetParam();
  // missing.ini is only a path that nothing writes. The opening must still succeed, as the
  // assertion below demands, and only the WOI controls tell the difference.
  Choose(c.content.empty() ? files.Path("missing.ini") : files.Write("woi.ini", c.content));
  Run([&] {
    ASSERT_TRUE(dlg().m_bOpened);
    for (int id : {C::kIdc_WoiNormal, C::kIdc_WoiChunk, C::kIdc_WoiEdit}) {
      EXPECT_EQ(Enabled(id), c.usable) << id;
    }
    EXPECT_FALSE(Enabled(C::kIdc_WoiList));
  });
}

// The rule the rows draw: a key that is present allows WOI unless its whole value is FALSE in any
// ASCII case, so "0" and an empty value allow it. A missing key, section or file counts as FALSE.
// Section and key names are matched without regard to case.
INSTANTIATE_TEST_SUITE_P(
    , WoiUsableRule,
    ::testing::Values(WoiCase{"FALSE", "[CameraInfo]\nWoiUsable=FALSE\n", false},
                      WoiCase{"false", "[CameraInfo]\nWoiUsable=false\n", false},
                      WoiCase{"False", "[CameraInfo]\nWoiUsable=False\n", false},
                      WoiCase{"MixedCase", "[CameraInfo]\nWoiUsable=fAlSe\n", false},
                      WoiCase{"TRUE", "[CameraInfo]\nWoiUsable=TRUE\n", true},
                      WoiCase{"Zero", "[CameraInfo]\nWoiUsable=0\n", true},
                      WoiCase{"EmptyValue", "[CameraInfo]\nWoiUsable=\n", true},
                      // The whole value is compared, not its beginning or its end.
                      WoiCase{"FalseAndMore", "[CameraInfo]\nWoiUsable=FALSE1\n", true},
                      WoiCase{"FalseAtTheEnd", "[CameraInfo]\nWoiUsable=NOTFALSE\n", true},
                      // Only ASCII letters change case: full-width letters are not FALSE.
                      WoiCase{"FullWidthFalse", "[CameraInfo]\nWoiUsable=ＦＡＬＳＥ\n", true},
                      WoiCase{"NamesInOtherCase", "[camerainfo]\nwoiusable=TRUE\n", true},
                      WoiCase{"NoKey", "[CameraInfo]\nName=ZC9\n", false},
                      WoiCase{"KeyInAnotherSection", "[Sensor]\nWoiUsable=TRUE\n", false},
                      WoiCase{"NoFile", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

struct TriggerCase {
  int sources;
  std::vector<std::string> entries;
  friend void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.sources << " sources"; }
};

class TriggerSources : public CaptureTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerSources, FillTheTriggerList) {
  // Set before Run, because the count is read once during the opening and the list is built from
  // that reading.
  world.device.triggerSourceCount = GetParam().sources;
  Choose(SettingsFile());
  Run([&] {
    EXPECT_EQ(TriggerEntries(), GetParam().entries);
    EXPECT_EQ(ComboGetCurSel(dlg(), C::kIdc_TriggerMode), 0);
    // The log keeps the arguments, so this checks the mode that was sent and not merely that a
    // call was made.
    EXPECT_TRUE(world.log.Contains("SetTriggerMode(0)")) << "the camera is told the mode the list shows";
  });
}

const std::vector<std::string> kTwoModes = {"ノーマル", "内部トリガ(SW)"};
const std::vector<std::string> kThreeModes = {"ノーマル", "内部トリガ(SW)", "外部トリガ(Ext)"};

// The step lies at two sources: 0 and 1 give two entries, 2 gives three, and 5 still gives three,
// so the list does not grow with the count.
INSTANTIATE_TEST_SUITE_P(, TriggerSources,
                         ::testing::Values(TriggerCase{0, kTwoModes}, TriggerCase{1, kTwoModes},
                                           TriggerCase{2, kThreeModes}, TriggerCase{5, kThreeModes}),
                         [](const auto& row) { return "Sources" + std::to_string(row.param.sources); });

// The first queued answer serves the start-up and the second the click on Reselect. A list that
// was extended instead of rebuilt would hold 2 + 3 = 5 entries after the second opening.
TEST_F(CaptureTest, EachOpeningRebuildsTheTriggerList) {
  world.device.triggerSourceCount = 1;
  Choose(SettingsFile());
  Choose(SettingsFile());
  Run([&] {
    EXPECT_EQ(TriggerEntries(), kTwoModes);
    // Moves the selection off 0 first; otherwise the later checks for 0 would pass even if the
    // re-opening reset nothing.
    driver().SelectComboItem(C::kIdc_TriggerMode, 1);
    world.device.triggerSourceCount = 3;
    driver().Click(C::kIdc_Reselect);
    EXPECT_EQ(TriggerEntries(), kThreeModes);
    EXPECT_EQ(ComboGetCurSel(dlg(), C::kIdc_TriggerMode), 0);
    EXPECT_EQ(dlg().m_nTriggerMode, 0);
  });
}

// The slider and the field can disagree: the slider is held within 1 to 250, while the field shows
// the converted value unchanged.
struct ExposureCase {
  int deviceUs;
  int slider;
  const char* field;
  bool valid;  // whether the next data exchange from the controls passes
  friend void PrintTo(const ExposureCase& c, std::ostream* os) { *os << c.deviceUs << " us"; }
};

class ExposureAtOpening : public CaptureTest, public ::testing::WithParamInterface<ExposureCase> {};

// The order of the checks matters. ReadControls is what reports a value out of range, so the check
// that the opening itself stayed silent has to come before it.
TEST_P(ExposureAtOpening, ConvertsMicroseconds) {
  const ExposureCase& c = GetParam();
  world.device.exposureUs = c.deviceUs;
  Choose(SettingsFile());
  Run([&] {
    EXPECT_EQ(dlg().m_exposureSlider.GetPos(), c.slider);
    EXPECT_EQ(Text(C::kIdc_Exposure), c.field);
    // The member follows the field, not the slider: for 251000 us it is 251 although the slider
    // stands at 250.
    EXPECT_EQ(dlg().m_nExposureMs, std::stoi(c.field));
    EXPECT_TRUE(Enabled(C::kIdc_ExposureSlider));
    EXPECT_TRUE(Enabled(C::kIdc_Exposure));
    EXPECT_TRUE(ui.Messages().empty()) << "writing to the controls reports nothing";
    EXPECT_EQ(dlg().ReadControls(), c.valid);
    if (c.valid) {
      EXPECT_TRUE(ui.Messages().empty());
    } else {
      EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kRangeMessage});
    }
  });
}

// Microseconds are divided by 1000 and the rest is dropped. 999 becomes 0, below the range, with
// the slider at 1; 250999 becomes 250 and is still valid; 251000 becomes 251 and is refused at the
// next exchange.
INSTANTIATE_TEST_SUITE_P(, ExposureAtOpening,
                         ::testing::Values(ExposureCase{999, 1, "0", false}, ExposureCase{5500, 5, "5", true},
                                           ExposureCase{250999, 250, "250", true},
                                           ExposureCase{251000, 250, "251", false},
                                           ExposureCase{300000, 250, "300", false}),
                         [](const auto& row) { return std::to_string(row.param.deviceUs) + "us"; });

TEST_F(CaptureTest, ReselectStopsFreeRunBeforeTheSettingsDialog) {
  Choose(SettingsFile());
  Run([&] {
    driver().Click(C::kIdc_Freerun);
    ASSERT_EQ(dlg().m_bFreeRun, 1);
    // The starting values are the opposite of what is expected, so the test fails if dialog 137 is
    // never shown and the handler does not run.
    int freeRun = -1;
    bool timer = true, grabEnabled = false;
    std::string caption;
    // The state is sampled while the dialog is up. Checked after the click, it could not tell
    // whether free run ended before the dialog or after it.
    ui.OnModal(CVideoFileDlg::kTemplateId, [&](platform::Dialog& d) {
      freeRun = dlg().m_bFreeRun;
      timer = dlg().HasTimer(C::kFreeRunTimer);
      caption = Text(C::kIdc_Freerun);
      grabEnabled = Enabled(C::kIdc_Grab);
      d.EndDialog(platform::kAnswerCancel);
    });
    driver().Click(C::kIdc_Reselect);
    EXPECT_EQ(freeRun, 0);
    EXPECT_FALSE(timer);
    EXPECT_EQ(caption, "Freerun");
    EXPECT_TRUE(grabEnabled);
  });
}

struct ReselectCase {
  const char* name;
  const char* failing;             // a device operation that fails, or null
  // Compared as a whole, so a dialog that should not appear is caught as well as one that is
  // missing.
  std::vector<std::string> calls;  // after the click, with dialog 137 and messages
  bool opened;
  bool captureEnabled;  // Grab and Freerun
};

void PrintTo(const ReselectCase& c, std::ostream* os) { *os << c.name; }

class ReselectWhileOpened : public CaptureTest, public ::testing::WithParamInterface<ReselectCase> {};

// The open device is closed before dialog 137 is shown; a Close that fails is
// reported as an uncaught error and ends the re-selection there.
TEST_P(ReselectWhileOpened, ClosesFirst) {
  const ReselectCase& c = GetParam();
  Choose(SettingsFile());
  // The answer for the re-selection. In the row where Close fails it stays unused, because dialog
  // 137 is not reached.
  Choose("");
  ui.LogTo(&world.log);
  Run([&] {
    ASSERT_TRUE(dlg().m_bOpened);
    // Drops the calls of the start-up opening, so the comparison begins at the click.
    world.log.Clear();
    // Armed only after the camera is open, just ahead of the click whose Close it is meant for.
    if (c.failing) world.device.failures.FailOnce(c.failing, platform::E_FAIL, 4);
    driver().Click(C::kIdc_Reselect);
    EXPECT_EQ(DeviceCallsAndWaits(), c.calls);
    EXPECT_EQ(dlg().m_bOpened, c.opened);
    // Without a camera there is nothing to capture; a Close that failed ended
    // the re-selection with the camera still open.
    EXPECT_EQ(Enabled(C::kIdc_Grab), c.captureEnabled);
    EXPECT_EQ(Enabled(C::kIdc_Freerun), c.captureEnabled);
  });
}

// With an empty path the camera is closed first and stays closed. When Close fails there is no
// RunModal(137) in the list, and the opened flag and the capture buttons stay as they were.
INSTANTIATE_TEST_SUITE_P(
    , ReselectWhileOpened,
    ::testing::Values(
        ReselectCase{"EmptyPath", nullptr, {"Close", "RunModal(137)"}, false, false},
        ReselectCase{
            "CloseFailed", "Close", {"Close", std::string("MessageBox(") + kUncaught + ")"}, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CaptureTest, ReselectWithAnEmptyPathShowsTheNormalBufferAndNoMessage) {
  Choose(SettingsFile());
  Choose("");
  Run([&] {
    const std::size_t mark = world.log.Mark();
    driver().Click(C::kIdc_Reselect);
    // The dialog itself is missing from this list because the ui is not connected to the log in
    // this test. What remains shows that nothing was opened or grabbed.
    EXPECT_EQ(world.log.Since(mark), (std::vector<std::string>{"Close()", "ShowImage(normal)"}));
    EXPECT_TRUE(ui.Messages().empty());
  });
}

// A new dialog 137 each time: the path of the last opening is not offered again.
TEST_F(CaptureTest, TheSettingsDialogsFieldIsEmptyOnEveryShowing) {
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    // The path is captured by value, since the handler runs long after this loop turn has ended.
    // One handler is queued for the start-up and one for each of the two clicks.
    ui.OnModal(CVideoFileDlg::kTemplateId, [&, path = SettingsFile()](platform::Dialog& d) {
      // Read before anything is typed; the path entered afterwards is what a reused dialog would
      // show the next time.
      shown.push_back(GetControlText(d, CVideoFileDlg::kIdc_Path));
      platform::DialogDriver user(d);
      user.SetEditText(CVideoFileDlg::kIdc_Path, path);
      user.Click(platform::kIdOk);
    });
  }
  Run([&] {
    ASSERT_TRUE(dlg().m_bOpened);
    driver().Click(C::kIdc_Reselect);
    driver().Click(C::kIdc_Reselect);
  });
  // Three entries also prove that the dialog appeared three times, so a skipped showing fails here
  // too.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "", ""}));
}

TEST_F(CaptureTest, DeviceNotProvenIsNotClosedBeforeTheNextOpen) {
  // Open succeeds and the first image fails, which leaves the camera not counted as opened.
  world.device.failures.FailOnce("Grab", platform::E_FAIL, 3);
  Choose(SettingsFile());
  Choose(SettingsFile());
  Run([&] {
    ASSERT_FALSE(dlg().m_bOpened);
    driver().Click(C::kIdc_Reselect);
    EXPECT_FALSE(world.log.Contains("Close()"));
    // Counts over the whole log: one Open from the start-up and one from the click, with no Close
    // between them.
    EXPECT_EQ(world.log.Count("Open()"), 2);
    EXPECT_TRUE(dlg().m_bOpened);
  });
}

// Re-opening while CHUNK read-out is chosen: a file that allows WOI keeps the
// choice (camera switched, chunk buffer set up, a CHUNK image shown); one
// that does not puts the radio buttons on normal read-out.
struct ChunkReselectCase {
  const char* name;
  const char* woiUsable;
  // Holds only the four operations that the test picks out of the log, in their order.
  std::vector<std::string> calls;  // after the new file's windows are read
  int mode;
  const char* shown;
};

void PrintTo(const ChunkReselectCase& c, std::ostream* os) { *os << c.name; }

class ReselectInChunkMode : public CaptureTest, public ::testing::WithParamInterface<ChunkReselectCase> {};

TEST_P(ReselectInChunkMode, KeepsModeButtonsCameraAndImageTogether) {
  const ChunkReselectCase& c = GetParam();
  Choose(SettingsFile("WoiUsable=TRUE"));
  Choose(SettingsFile(std::string("WoiUsable=") + c.woiUsable));
  Run([&] {
    driver().Click(C::kIdc_WoiChunk);
    // The click changes the radio button, and the exchange carries it into m_nWoiMode. The test
    // needs the mode set before the re-opening, so that keeping or resetting it can be seen.
    ASSERT_TRUE(dlg().ReadControls());
    ASSERT_EQ(dlg().m_nWoiMode, 1);
    // Taken after the click on CHUNK, so that the calls made by that click are not counted as part
    // of the re-opening.
    const std::size_t mark = world.log.Mark();
    driver().Click(C::kIdc_Reselect);
    std::vector<std::string> picked;
    for (const std::string& e : world.log.Since(mark)) {
      for (const char* op : {"SetWoiMode(", "SetupBuffer(", "Grab(", "ShowImage("}) {
        // rfind with position 0 matches only at the start of the entry, which makes it a prefix
        // test.
        if (e.rfind(op, 0) == 0) picked.push_back(e);
      }
    }
    EXPECT_EQ(picked, c.calls);
    EXPECT_EQ(dlg().m_nWoiMode, c.mode);
    EXPECT_EQ(dlg().IsButtonChecked(C::kIdc_WoiChunk), c.mode == 1);
    EXPECT_EQ(dlg().IsButtonChecked(C::kIdc_WoiNormal), c.mode == 0);
    EXPECT_EQ(world.view.shown, c.shown);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui.Messages().empty()) << ui.MessageTexts().front();
  });
}

// Both rows first take a normal image, as every opening does. With WOI allowed the camera is then
// switched and a second image taken, and only that one is shown; there is no ShowImage(normal) in
// between.
INSTANTIATE_TEST_SUITE_P(
    , ReselectInChunkMode,
    ::testing::Values(ChunkReselectCase{"WoiAllowed",
                                        "TRUE",
                                        {"SetupBuffer(normal)", "Grab(normal)", "SetWoiMode(1,0)",
                                         "SetupBuffer(chunk)", "Grab(chunk)", "ShowImage(chunk)"},
                                        1,
                                        "chunk"},
                      ChunkReselectCase{"WoiNotAllowed",
                                        "FALSE",
                                        {"SetupBuffer(normal)", "Grab(normal)", "ShowImage(normal)"},
                                        0,
                                        "normal"}),
    [](const auto& row) { return std::string(row.param.name); });

// A typed path starting with "~/" is in the home folder, as in a shell.
TEST_F(CaptureTest, ATypedPathStartingWithTildeIsInTheHomeFolder) {
  Choose("~/zc9-typed.ini");
  Run([&] { EXPECT_EQ(world.device.videoFile, platform::ExpandHomeFolder("~") + "/zc9-typed.ini"); });
  // Guards the check above: if the home folder could not be resolved and "~" came back unchanged,
  // both sides there would agree without any expansion.
  EXPECT_NE(platform::ExpandHomeFolder("~"), "~");
}

// The CHUNK image of a re-opening is a single grab: its failure shows the
// device's code, and nothing at code 0.
struct ChunkGrabFailure {
  int code;
  std::vector<std::string> messages;
  friend void PrintTo(const ChunkGrabFailure& c, std::ostream* os) { *os << "Code" << c.code; }
};

class ReselectChunkGrabFails : public CaptureTest, public ::testing::WithParamInterface<ChunkGrabFailure> {};

TEST_P(ReselectChunkGrabFails, FollowsTheSingleGrabsRule) {
  Choose(SettingsFile("WoiUsable=TRUE"));
  Choose(SettingsFile("WoiUsable=TRUE"));
  Run([&] {
    driver().Click(C::kIdc_WoiChunk);
    // Failures of one operation are used up in order. This entry with S_OK lets the first Grab,
    // the normal image, pass, so that the E_FAIL behind it meets the chunk grab. Without it the
    // opening itself would fail.
    world.device.failures.FailOnce("Grab", platform::S_OK);  // the opening's own image
    world.device.failures.FailOnce("Grab", platform::E_FAIL, GetParam().code);
    driver().Click(C::kIdc_Reselect);
    // A failed CHUNK image does not undo the opening, since the camera already proved itself with
    // the normal image.
    ASSERT_TRUE(dlg().m_bOpened);
    EXPECT_EQ(world.log.Count("Grab(chunk)"), 1);
    EXPECT_EQ(ui.MessageTexts(), GetParam().messages);
    // The view changes to the chunk buffer even though its grab failed, so the image shown still
    // matches the chosen mode.
    EXPECT_EQ(world.view.shown, "chunk");
  });
}

INSTANTIATE_TEST_SUITE_P(, ReselectChunkGrabFails,
                         ::testing::Values(ChunkGrabFailure{0, {}},
                                           ChunkGrabFailure{7, {"取込エラー発生 ( 7,)"}}),
                         testsupport::PrintedName());

}  // namespace
}  // namespace captest
