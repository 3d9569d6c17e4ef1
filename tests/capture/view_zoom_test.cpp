// The zoom buttons and their enabling, fitting the image, AScope, and the view
// following the window's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_dlg.h"
#include "capture_fixture.h"
#include "platform/dialog.h"
#include "support/fake_components.h"
#include "support/test_names.h"

namespace captest {
namespace {

using C = CCaptureDlg;

// Fixture for tests of the view with an opened camera. Zooms are checked in two ways: ZoomsSent
// gives what the dialog asked for, world.view.zoom what the fake view kept, and the two can differ
// when a test sets a zoomRule.
class ViewTest : public CaptureTest {
 protected:
  void RunOpened(const std::function<void()>& body) { RunWhenOpened("WoiUsable=FALSE", body); }
  // Puts the view at a known place and size (pixels, client coordinates).
  void PlaceView(int left, int top, int width, int height) {
    // Rect takes edges, not a size: a 700 x 500 view at (245, 5) has its right edge at 945 and its
    // bottom at 505.
    dlg().MoveControl(C::kIdc_View, platform::Rect{left, top, left + width, top + height}, false);
  }
  std::vector<double> ZoomsSent() const {
    std::vector<double> zooms;
    // The first 8 characters are "SetZoom(", and stod stops at the closing bracket, so
    // "SetZoom(1.5)" gives 1.5.
    for (const std::string& e : world.log.Only({"SetZoom"})) zooms.push_back(std::stod(e.substr(8)));
    return zooms;
  }
};

struct ZoomCase {
  friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // A string rather than a literal pointer, so that long runs can be built, as std::string(19,
  // '+').
  std::string clicks;  // '-' zoom out, '+' zoom in, '1' x1, 'F' Full
  double zoom;
  bool outEnabled;
  bool inEnabled;
};

class ZoomButtons : public ViewTest, public ::testing::WithParamInterface<ZoomCase> {};

// The zoom starts at 1.0 and a step is 0.5. The result is read from the view, and the buttons are
// checked only after the last click.
TEST_P(ZoomButtons, FollowTheZoomReadBack) {
  const ZoomCase& c = GetParam();
  RunOpened([&] {
    PlaceView(245, 5, 700, 500);
    // A letter other than '-', '+' and '1' falls through to the fit button.
    for (char k : c.clicks) {
      driver().Click(k == '-'   ? C::kIdc_ZoomOut
                     : k == '+' ? C::kIdc_ZoomIn
                     : k == '1' ? C::kIdc_ZoomActual
                                : C::kIdc_ZoomFit);
    }
    EXPECT_DOUBLE_EQ(world.view.zoom, c.zoom);
    EXPECT_EQ(Enabled(C::kIdc_ZoomOut), c.outEnabled);
    EXPECT_EQ(Enabled(C::kIdc_ZoomIn), c.inEnabled);
  });
}

INSTANTIATE_TEST_SUITE_P(
    , ZoomButtons,
    ::testing::Values(ZoomCase{"OneOutReachesTheLowerBound", "-", 0.5, false, true},
                      ZoomCase{"SecondOutIsDisabled", "--", 0.5, false, true},
                      ZoomCase{"OutThenIn", "-+", 1.0, true, true},
                      ZoomCase{"EighteenInReachTenStillEnabled", std::string(18, '+'), 10.0, true, true},
                      ZoomCase{"NineteenInPassTen", std::string(19, '+'), 10.5, true, false},
                      ZoomCase{"TwentiethInIsDisabled", std::string(20, '+'), 10.5, true, false},
                      ZoomCase{"OutAfterTheTopEnablesIn", std::string(19, '+') + "-", 10.0, true, true},
                      ZoomCase{"ActualAfterTheTop", std::string(19, '+') + "1", 1.0, true, true},
                      ZoomCase{"ActualAfterTheBottom", "-1", 1.0, true, true},
                      // 640 x 480 in 700 x 500: the height ratio is the smaller.
                      ZoomCase{"FitEnablesBoth", "-F", 500.0 / 480.0, true, true},
                      ZoomCase{"FitAfterTheTop", std::string(19, '+') + "F", 500.0 / 480.0, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewTest, TheButtonsUseTheZoomTheViewKept) {
  // The rule stands for a view that limits what it is asked for: of the requests 1.5, 2.0 and 2.5
  // it keeps the last as 2.25. The next step down must start from there, giving 1.75; a dialog
  // counting from its own request would send 2.0.
  world.view.zoomRule = [](double requested) { return std::min(requested, 2.25); };
  RunOpened([&] {
    for (int i = 0; i < 3; ++i) driver().Click(C::kIdc_ZoomIn);
    EXPECT_EQ(ZoomsSent(), (std::vector<double>{1.5, 2.0, 2.5}));
    EXPECT_TRUE(Enabled(C::kIdc_ZoomIn));
    driver().Click(C::kIdc_ZoomOut);
    EXPECT_DOUBLE_EQ(ZoomsSent().back(), 1.75) << "one step below the kept 2.25";
  });
}

// The enabling follows the zoom the view reports, not the one asked for: a view
// that keeps to 0.75 .. 10.0 never reaches a bound, so neither button goes off.
TEST_F(ViewTest, TheEnablingFollowsTheZoomReadBack) {
  // Both limits lie just inside the values that turn a button off, 0.5 below and 10.5 above.
  world.view.zoomRule = [](double requested) { return std::clamp(requested, 0.75, 10.0); };
  RunOpened([&] {
    driver().Click(C::kIdc_ZoomOut);
    EXPECT_EQ(ZoomsSent(), std::vector<double>{0.5});
    EXPECT_TRUE(Enabled(C::kIdc_ZoomOut)) << "the view kept 0.75";
    // Back to 1.0 first: from the kept 0.75, nineteen steps would ask for 10.25 at most and not
    // for the 10.5 that is checked.
    driver().Click(C::kIdc_ZoomActual);
    for (int i = 0; i < 19; ++i) driver().Click(C::kIdc_ZoomIn);
    EXPECT_DOUBLE_EQ(ZoomsSent().back(), 10.5);
    EXPECT_DOUBLE_EQ(world.view.zoom, 10.0);
    EXPECT_TRUE(Enabled(C::kIdc_ZoomIn)) << "the view kept 10.0";
  });
}

struct FitCase {
  int bufferWidth, bufferHeight;
  int viewWidth, viewHeight;
  double zoom;
  friend void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.bufferWidth << "x" << c.bufferHeight << " in " << c.viewWidth << "x" << c.viewHeight;
  }
};

class FitZoom : public ViewTest, public ::testing::WithParamInterface<FitCase> {};

// The zoom is the smaller of view width / buffer width and view height / buffer height, so the
// whole image fits.
TEST_P(FitZoom, FitsTheNormalBufferIntoTheView) {
  const FitCase& c = GetParam();
  // Set before the camera is opened, since the normal buffer takes its size when it is set up.
  world.device.normalWidth = c.bufferWidth;
  world.device.normalHeight = c.bufferHeight;
  RunOpened([&] {
    PlaceView(245, 5, c.viewWidth, c.viewHeight);
    dlg().m_nWoiMode = 1;  // the view may show the chunk image: the fit still uses the normal buffer
    driver().Click(C::kIdc_ZoomFit);
    // The whole log is compared, so the size is read once and one zoom is sent. Num writes the
    // number as the log does, which keeps the text comparison exact.
    EXPECT_EQ(world.log.Entries(),
              (std::vector<std::string>{"GetWidth()", "GetHeight()",
                                        "SetZoom(" + testsupport::CallLog::Num(c.zoom) + ")"}));
  });
}

// For 2048 x 1088 the width decides: 700 / 2048 = 0.34 against 500 / 1088 = 0.46. In the third row
// both ratios are 7. The last row gives 20, so a fit is not held to the 10.5 at which "+" stops.
INSTANTIATE_TEST_SUITE_P(, FitZoom,
                         ::testing::Values(FitCase{640, 480, 700, 500, 500.0 / 480.0},
                                           FitCase{2048, 1088, 700, 500, 700.0 / 2048.0},
                                           FitCase{100, 50, 700, 350, 7.0},
                                           FitCase{64, 64, 1280, 1280, 20.0}),
                         [](const auto& row) {
                           // Test names may not hold spaces or punctuation, so the printed form
                           // cannot serve; the first row is named 640x480In700x500.
                           const FitCase& c = row.param;
                           return std::to_string(c.bufferWidth) + "x" + std::to_string(c.bufferHeight) +
                                  "In" + std::to_string(c.viewWidth) + "x" + std::to_string(c.viewHeight);
                         });

TEST_F(CaptureTest, FitWithoutAnImageFormatLeavesTheZoom) {
  Choose("");  // no camera: the normal buffer was never set up (0 x 0)
  Run([&] {
    // One step out gives a state that a wrong fit would disturb: zoom 0.5 with "-" off. At the
    // initial 1.0 with both buttons on, a fit that merely enabled them would go unnoticed.
    driver().Click(C::kIdc_ZoomOut);
    ASSERT_FALSE(Enabled(C::kIdc_ZoomOut));
    // Drops the SetZoom of the step out, so that one found below could only come from the fit.
    world.log.Clear();
    driver().Click(C::kIdc_ZoomFit);
    EXPECT_TRUE(world.log.Only({"SetZoom"}).empty());
    EXPECT_DOUBLE_EQ(world.view.zoom, 0.5);
    EXPECT_FALSE(Enabled(C::kIdc_ZoomOut)) << "nothing changed, the buttons neither";
    EXPECT_TRUE(ui.Messages().empty());
  });
}

// A window shrunk to the view's corner leaves the view without room: a fit
// would ask for a zoom of 0.
TEST_F(ViewTest, FitIntoAViewWithoutRoomLeavesTheZoom) {
  RunOpened([&] {
    // Each side is tried at 0 in turn, because either one alone makes the smaller ratio 0.
    for (const auto& [width, height] : {std::pair{0, 300}, std::pair{300, 0}}) {
      PlaceView(245, 5, width, height);
      driver().Click(C::kIdc_ZoomFit);
    }
    EXPECT_TRUE(ZoomsSent().empty());
    EXPECT_DOUBLE_EQ(world.view.zoom, 1.0);
  });
}

struct LowZoomCase {
  double start;
  std::vector<double> sent;
  double after;
  friend void PrintTo(const LowZoomCase& c, std::ostream* os) { *os << "From " << c.start; }
};

class ZoomOutAtTheBottom : public ViewTest, public ::testing::WithParamInterface<LowZoomCase> {};

// A step that would end at 0 or below is not sent, but the click still turns "-" off and leaves
// "+" on.
TEST_P(ZoomOutAtTheBottom, NeverAsksForZeroOrLess) {
  RunOpened([&] {
    // A fit can leave "－" enabled at any zoom.
    world.view.zoom = GetParam().start;
    // The zoom was written straight into the fake view, so no handler has updated the button; a
    // disabled one would ignore the click.
    dlg().EnableControl(C::kIdc_ZoomOut, true);
    driver().Click(C::kIdc_ZoomOut);
    EXPECT_EQ(ZoomsSent(), GetParam().sent);
    EXPECT_DOUBLE_EQ(world.view.zoom, GetParam().after);
    EXPECT_FALSE(Enabled(C::kIdc_ZoomOut));
    EXPECT_TRUE(Enabled(C::kIdc_ZoomIn));
  });
}

// From 0.5 a step would give 0 and from 0.3 it would give -0.2, so nothing is sent. The difference
// 0.6 - 0.5 is written out because in doubles it is not exactly 0.1, and the lists are compared
// exactly.
INSTANTIATE_TEST_SUITE_P(, ZoomOutAtTheBottom,
                         ::testing::Values(LowZoomCase{0.5, {}, 0.5}, LowZoomCase{0.3, {}, 0.3},
                                           LowZoomCase{0.6, {0.6 - 0.5}, 0.6 - 0.5},
                                           LowZoomCase{1.0, {0.5}, 0.5}),
                         testsupport::PrintedName());

struct ResizeCase {
  friend void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int clientWidth, clientHeight;
  platform::Rect view;
  bool viewMissing = false;  // the view component could not be had
  // Only the size message, for a size the window itself never takes (it
  // keeps its controls in view): the handler still never makes the view
  // negative.
  bool messageOnly = false;
};

class Resize : public ViewTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(Resize, KeepsTheMarginToTheClientEdges) {
  const ResizeCase& c = GetParam();
  auto body = [&] {
    PlaceView(245, 5, 300, 300);
    if (c.messageOnly) {
      dlg().SendMessage(
          platform::Message{platform::Msg::kSize, 0, c.clientHeight, platform::kSizeRestored, c.clientWidth});
    } else {
      driver().ResizeClient(c.clientWidth, c.clientHeight);
    }
    EXPECT_EQ(dlg().GetControlRect(C::kIdc_View), c.view);
  };
  if (!c.viewMissing) {
    RunOpened(body);
    return;
  }
  world.FailCreation("view", testsupport::CreationStep::Query, platform::E_NOINTERFACE);
  CloseFileDialog();
  Run([&] {
    ASSERT_FALSE(dlg().m_view);
    body();
  });
}

INSTANTIATE_TEST_SUITE_P(
    , Resize,
    ::testing::Values(ResizeCase{"Example", 900, 800, {245, 5, 245 + 635, 5 + 775}},
                      ResizeCase{"Large", 1600, 1200, {245, 5, 1580, 1180}},
                      // Smaller than the view's corner plus the margin: an empty view, not a negative one.
                      ResizeCase{"NarrowerThanTheCorner", 250, 700, {245, 5, 245, 680}, false, true},
                      ResizeCase{"LowerThanTheCorner", 900, 20, {245, 5, 880, 5}, false, true},
                      ResizeCase{"IgnoredWhileTheViewIsMissing", 900, 700, {245, 5, 545, 305}, true}),
    [](const auto& row) { return std::string(row.param.name); });

// However small the window is made, every control but the view stays whole
// in it: the buttons at the bottom (re-select, save, zoom, AScope) among them.
TEST_F(ViewTest, TheWindowKeepsEveryControlInView) {
  RunOpened([&] {
    for (const auto& [width, height] : {std::pair{500, 400}, std::pair{100, 100}, std::pair{1, 1}}) {
      driver().ResizeClient(width, height);
      for (int id : {C::kIdc_Reselect, C::kIdc_SaveImage, C::kIdc_ZoomOut, C::kIdc_ZoomIn, C::kIdc_ZoomActual,
                     C::kIdc_ZoomFit, C::kIdc_AScope, C::kIdc_WoiList, C::kIdc_Grab}) {
        const platform::Rect r = dlg().GetControlRect(id);
        EXPECT_LE(r.right, dlg().ClientWidth()) << width << " x " << height << ": control " << id;
        EXPECT_LE(r.bottom, dlg().ClientHeight()) << width << " x " << height << ": control " << id;
      }
    }
  });
}

TEST_F(ViewTest, MinimisingLeavesTheViewAndRestoringAppliesTheMargin) {
  RunOpened([&] {
    driver().ResizeClient(900, 700);
    const platform::Rect before = dlg().GetControlRect(C::kIdc_View);
    driver().Minimize();
    ASSERT_TRUE(dlg().IsMinimized());
    EXPECT_EQ(dlg().GetControlRect(C::kIdc_View), before);
    // Shrunk while minimised, so the margin is wrong until something corrects it. Without this the
    // old rectangle could already fit, and the checks would pass even if restoring did nothing.
    PlaceView(before.left, before.top, 100, 100);
    driver().Restore();
    const platform::Rect after = dlg().GetControlRect(C::kIdc_View);
    EXPECT_EQ(after.right, dlg().ClientWidth() - 20);
    EXPECT_EQ(after.bottom, dlg().ClientHeight() - 20);
  });
}

TEST_F(ViewTest, MaximisingGrowsTheView) {
  RunOpened([&] {
    driver().Maximize();
    const platform::Rect view = dlg().GetControlRect(C::kIdc_View);
    // The maximised size is not fixed here, so the edges are measured from the client area as it
    // now is.
    EXPECT_EQ(view.right, dlg().ClientWidth() - 20);
    EXPECT_EQ(view.bottom, dlg().ClientHeight() - 20);
  });
}

// The first click checks the box and the second clears it. The full log shows that each click
// makes one call and no other component is involved.
TEST_F(ViewTest, AScopeFollowsTheCheckBox) {
  RunOpened([&] {
    driver().Click(C::kIdc_AScope);
    driver().Click(C::kIdc_AScope);
    EXPECT_EQ(world.log.Entries(), (std::vector<std::string>{"SetAScope(1)", "SetAScope(0)"}));
  });
}

TEST_F(CaptureTest, AScopeWithAFailingExchangeTellsTheViewNothing) {
  // An exposure outside the range the dialog accepts makes the exchange that the click runs fail
  // with the range message. The box has already changed by then and stays checked, while the view
  // keeps its 0.
  world.device.exposureUs = 300000;
  Choose(SettingsFile());
  Run([&] {
    world.log.Clear();
    driver().Click(C::kIdc_AScope);
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{kRangeMessage});
    EXPECT_TRUE(world.log.empty());
    EXPECT_TRUE(dlg().IsButtonChecked(C::kIdc_AScope));
    EXPECT_EQ(world.view.aScope, 0);
  });
}

// Without a camera the view component is still there, so the steps work as usual: 1.0 goes to 1.5,
// and x1 sends 1, which the log writes without decimals.
TEST_F(CaptureTest, ZoomButtonsWorkWithoutACamera) {
  Choose("");
  Run([&] {
    driver().Click(C::kIdc_ZoomIn);
    driver().Click(C::kIdc_ZoomActual);
    EXPECT_EQ(world.log.Only({"SetZoom"}), (std::vector<std::string>{"SetZoom(1.5)", "SetZoom(1)"}));
  });
}

}  // namespace
}  // namespace captest
