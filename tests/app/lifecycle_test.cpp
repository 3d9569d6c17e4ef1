// The capture dialog's components from creation to release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "capture/capture_dlg.h"
#include "driver/dialog_driver.h"
#include "support/harness.h"

namespace {

using testsupport::CreationStep;
using testsupport::Harness;

// Opens a device, lets the dialog go and compares the order in which its components were made and
// released.
TEST(CaptureDialogLifecycle, ReleasesTheComponentsInReverseOrderOfCreation) {
  Harness h;
  h.OpenWith(h.VideoFile(testsupport::kNoWoiVideoFile),
             [](CCaptureDlg& dlg, platform::DialogDriver&) { ASSERT_TRUE(dlg.m_bOpened); });
  // The filter drops all other calls. Close comes before the first release, while the device and
  // the buffers still exist; the view was created first and goes last.
  EXPECT_EQ(h.world.log.Only({"Create", "Close", "Release"}),
            (std::vector<std::string>{"Create(view)", "Create(file)", "Create(normal)", "Create(chunk)",
                                      "Create(device)", "Create(stopwatch)", "Close()", "Release(stopwatch)",
                                      "Release(device)", "Release(chunk)", "Release(normal)", "Release(file)",
                                      "Release(view)"}));
  // A count above zero would mean that some reference outlived the dialog, which the order of the
  // log alone need not show.
  for (const testsupport::FakeObject* fake : std::initializer_list<const testsupport::FakeObject*>{
           &h.world.file, &h.world.normal, &h.world.chunk, &h.world.device, &h.world.stopWatch,
           &h.world.view}) {
    EXPECT_EQ(fake->RefCount(), 0u) << fake->Name();
  }
}

// One course of the opening and how many Close calls should follow, 0 or 1.
struct OpeningCase {
  friend void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  bool chooseFile;
  const char* failingOp;  // a device operation that fails during the opening, or nullptr
  int closes;
};

class CloseOnDestroy : public testing::TestWithParam<OpeningCase> {};

// Close belongs to a successful opening, and comes exactly once.
TEST_P(CloseOnDestroy, ClosesTheDeviceOnlyAfterASuccessfulOpening) {
  const OpeningCase& c = GetParam();
  Harness h;
  // Set before the dialog opens, because the device is opened while the dialog comes up.
  if (c.failingOp) h.world.device.failures.FailAlways(c.failingOp, platform::E_FAIL, 7);
  const std::string file = h.VideoFile(testsupport::kNoWoiVideoFile);
  // Copied out of the body, since the dialog no longer exists when the result is checked.
  bool opened = false;
  auto body = [&](CCaptureDlg& dlg, platform::DialogDriver&) { opened = dlg.m_bOpened; };
  if (c.chooseFile) {
    h.OpenWith(file, body);
  } else {
    h.OpenWithoutDevice(body);
  }
  ASSERT_TRUE(h.BodyRan());
  // The expected Close count doubles as the expected state: a dialog counts as opened exactly in
  // the case that closes once.
  EXPECT_EQ(opened, c.closes == 1);
  EXPECT_EQ(h.world.log.Count("Close()"), c.closes);
}

// In FirstGrabFailed no failure is set for Open, yet the failed grab leaves the dialog unopened,
// and no Close follows.
INSTANTIATE_TEST_SUITE_P(Openings, CloseOnDestroy,
                         testing::Values(OpeningCase{"Opened", true, nullptr, 1},
                                         OpeningCase{"NoFileChosen", false, nullptr, 0},
                                         OpeningCase{"OpenFailed", true, "Open", 0},
                                         OpeningCase{"FirstGrabFailed", true, "Grab", 0}),
                         [](const testing::TestParamInfo<OpeningCase>& row) {
                           return std::string(row.param.name);
                         });

TEST(CaptureDialogLifecycle, AFailingCloseOnDestroyIsShownAndCloseIsNotRetried) {
  Harness h;
  // Close fails on every call, so a retry would fail as well and show as a second entry in the
  // log.
  h.world.device.failures.FailAlways("Close", platform::E_FAIL, 3);
  // The body is empty because the test is about what happens when the dialog goes away.
  h.OpenWith(h.VideoFile(testsupport::kNoWoiVideoFile), {});
  EXPECT_EQ(h.world.log.Count("Close()"), 1);
  ASSERT_EQ(h.ui.Messages().size(), 1u);
  EXPECT_EQ(h.ui.Messages()[0].title, "エラー");
  // The failed Close must not keep the dialog from giving up its reference to the device.
  EXPECT_EQ(h.world.device.RefCount(), 0u);
}

// The component that cannot be made and the step at which its creation fails: Create, Run or
// Query.
struct CreationCase {
  friend void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  CreationStep step;
};

// Joins component and step, as in deviceCreate and deviceRun; the component alone would give two
// tests the same name. The table must follow the order of the CreationStep values, which index it.
std::string CreationCaseName(const testing::TestParamInfo<CreationCase>& info) {
  static const char* const kSteps[] = {"Create", "Run", "Query"};
  return std::string(info.param.name) + kSteps[static_cast<int>(info.param.step)];
}

class FailedCreation : public testing::TestWithParam<CreationCase> {};

// A component that cannot be made leaves its member empty and says nothing;
// the others are still made, and the first call through the empty one raises
// E_POINTER without reaching anything.
TEST_P(FailedCreation, LeavesTheMemberEmptyUntilItsFirstUseRaisesEPointer) {
  const CreationCase& c = GetParam();
  Harness h;
  h.world.FailCreation(c.name, c.step, platform::E_FAIL);
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver&) {
    const std::string failed = c.name;
    // Each line compares "is empty" with "is the one that failed", so it also proves that the
    // other members were filled.
    EXPECT_EQ(!dlg.m_imageFile, failed == "file");
    EXPECT_EQ(!dlg.m_bufNormal, failed == "normal");
    EXPECT_EQ(!dlg.m_bufChunk, failed == "chunk");
    EXPECT_EQ(!dlg.m_device, failed == "device");
    EXPECT_EQ(!dlg.m_stopWatch, failed == "stopwatch");

    // Taken just before the call through the empty member, so that the log can show that no
    // component was reached.
    const std::size_t mark = h.world.log.Mark();
    // One of the five conditions holds in each case, and its call must throw. ADD_FAILURE is
    // reached only if it did not.
    try {
      if (failed == "file") dlg.m_imageFile->Save(dlg.m_bufNormal.get());
      if (failed == "normal") dlg.m_bufNormal->GetWidth();
      if (failed == "chunk") dlg.m_bufChunk->GetHeight();
      if (failed == "device") dlg.m_device->Open();
      if (failed == "stopwatch") dlg.m_stopWatch->Start();
      ADD_FAILURE() << "no error raised";
    } catch (const platform::ComponentError& error) {
      EXPECT_EQ(error.status(), platform::E_POINTER);
    }
    EXPECT_TRUE(h.world.log.Since(mark).empty());
  });
  ASSERT_TRUE(h.BodyRan());
  // View, file, normal, chunk, device and stopwatch: a failure does not stop the later creations
  // from being tried.
  EXPECT_EQ(h.world.log.Only({"Create"}).size(), 6u) << "every creation was tried";
  if (std::string(c.name) == "normal") {
    // Start-up shows the normal buffer even without a device: that first use
    // of the missing buffer is reported.
    ASSERT_EQ(h.ui.Messages().size(), 1u);
    // 80004003 is the hexadecimal value of E_POINTER, the status of the call through the empty
    // buffer and not the E_FAIL its creation gave.
    EXPECT_NE(h.ui.Messages()[0].text.find("80004003"), std::string::npos) << h.ui.Messages()[0].text;
  } else {
    EXPECT_TRUE(h.ui.Messages().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedCreation,
                         testing::Values(CreationCase{"file", CreationStep::Create},
                                         CreationCase{"normal", CreationStep::Run},
                                         CreationCase{"chunk", CreationStep::Query},
                                         CreationCase{"device", CreationStep::Create},
                                         CreationCase{"device", CreationStep::Run},
                                         CreationCase{"stopwatch", CreationStep::Query}),
                         CreationCaseName);

// The view is used while the dialog initialises, so its absence shows at once, unlike that of the
// file or the stopwatch. The error is caught and shown, and the dialog stays usable enough for the
// body to run.
TEST(CaptureDialogLifecycle, AViewWithoutItsInterfaceIsReportedOnceAndTheDialogStillComesUp) {
  Harness h;
  h.world.FailCreation("view", CreationStep::Query, platform::E_NOINTERFACE);
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver&) {
    EXPECT_FALSE(dlg.m_view);
    // Initialisation went as far as the view's first use.
    EXPECT_EQ(GetRangeMax(dlg.m_exposureSlider), 250);
    // The other components do not depend on the view, so the device is still there.
    EXPECT_TRUE(dlg.m_device);
  });
  ASSERT_TRUE(h.BodyRan());
  ASSERT_EQ(h.ui.Messages().size(), 1u);
  EXPECT_EQ(h.ui.Messages()[0].title, "エラー");
  // The message carries E_POINTER from the first use; the E_NOINTERFACE of the failed creation
  // step is not what is reported.
  EXPECT_NE(h.ui.Messages()[0].text.find("80004003"), std::string::npos) << h.ui.Messages()[0].text;
}

}  // namespace
