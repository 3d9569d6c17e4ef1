// The capture dialog's frame: its state when no device could be opened, the
// keyboard filter, the system menu, the busy text and the minimised icon.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "capture/about_dlg.h"
#include "capture/capture_dlg.h"
#include "driver/dialog_driver.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "support/harness.h"
#include "support/test_names.h"

namespace {

using testsupport::Harness;

TEST(CaptureDialogWithoutDevice, StartsInTheStateOfNoDeviceOpened) {
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver&) {
    EXPECT_EQ(Caption(dlg), "ZEBSample - ZC9カメラ取込");
    EXPECT_FALSE(dlg.m_bOpened);
    EXPECT_EQ(dlg.m_bFreeRun, 0);

    const std::vector<std::int32_t> zeros(16, 0);
    EXPECT_EQ(dlg.m_graphicIds, zeros);
    EXPECT_EQ(dlg.m_labelIds, zeros);
    EXPECT_EQ(dlg.m_edited, zeros);

    ASSERT_TRUE(dlg.m_woiList.IsAttached());
    EXPECT_EQ(GetItemCount(dlg.m_woiList), 0);
    const std::vector<std::pair<std::string, int>> columns = {{"No", 40}, {"xs", 35}, {"ys", 35},
                                                              {"xe", 35}, {"ye", 35}, {"Enable", 55}};
    ASSERT_EQ(GetColumnCount(dlg.m_woiList), 6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(GetColumnTitle(dlg.m_woiList, i), columns[i].first);
      // At least these widths; wider where the font needs it (the WOI tests
      // check that every number is shown whole).
      EXPECT_GE(GetColumnWidth(dlg.m_woiList, i), columns[i].second);
    }
    const unsigned listStyles = platform::kLvsExCheckBoxes | platform::kLvsExFullRowSelect;
    EXPECT_EQ(dlg.m_woiList.GetExtendedStyle() & listStyles, listStyles);

    ASSERT_TRUE(dlg.m_exposureSlider.IsAttached());
    EXPECT_EQ(GetRangeMin(dlg.m_exposureSlider), 1);
    EXPECT_EQ(GetRangeMax(dlg.m_exposureSlider), 250);
    EXPECT_EQ(GetTicFreq(dlg.m_exposureSlider), 10);
    EXPECT_EQ(dlg.m_exposureSlider.GetPos(), 5);

    EXPECT_EQ(GetControlText(dlg, CCaptureDlg::kIdc_Exposure), "5");
    EXPECT_EQ(ComboGetCount(dlg, CCaptureDlg::kIdc_TriggerMode), 0);
    EXPECT_EQ(ComboGetCurSel(dlg, CCaptureDlg::kIdc_TriggerMode), -1);
    EXPECT_TRUE(dlg.IsButtonChecked(CCaptureDlg::kIdc_WoiNormal));
    EXPECT_FALSE(dlg.IsButtonChecked(CCaptureDlg::kIdc_WoiChunk));
    EXPECT_FALSE(dlg.IsButtonChecked(CCaptureDlg::kIdc_WoiEdit));
    EXPECT_FALSE(dlg.IsButtonChecked(CCaptureDlg::kIdc_AScope));
    EXPECT_EQ(GetControlText(dlg, CCaptureDlg::kIdc_Busy), "");

    for (int id : {CCaptureDlg::kIdc_Grab, CCaptureDlg::kIdc_Freerun, CCaptureDlg::kIdc_TriggerMode,
                   CCaptureDlg::kIdc_ExposureSlider, CCaptureDlg::kIdc_WoiNormal, CCaptureDlg::kIdc_WoiChunk,
                   CCaptureDlg::kIdc_WoiEdit, CCaptureDlg::kIdc_WoiList, CCaptureDlg::kIdc_Time}) {
      EXPECT_FALSE(dlg.IsControlEnabled(id)) << id;
    }

    ASSERT_NE(dlg.m_hIcon, nullptr);
    EXPECT_EQ(GetIcon(dlg, true), dlg.m_hIcon);
    EXPECT_EQ(GetIcon(dlg, false), dlg.m_hIcon);
  });
  ASSERT_TRUE(h.BodyRan());
  // The view was set up; the device was never called.
  EXPECT_EQ(h.world.log.Of("view"), (std::vector<std::string>{"Create(view)", "SetDisplayOption(2,0)",
                                                              "ShowImage(normal)", "Release(view)"}));
  EXPECT_EQ(h.world.log.Of("device"),
            (std::vector<std::string>{"Create(device)", "Run(device)", "Release(device)"}));
  EXPECT_TRUE(h.ui.Messages().empty());
}

TEST(CaptureDialog, AppendsTheVersionItemToItsSystemMenu) {
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver&) {
    platform::SystemMenu* menu = dlg.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    const auto& items = menu->Items();
    // Guards the index below: the size is unsigned, so size() - 2 on a shorter menu would wrap
    // round to a huge number.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2].id, 0u) << "a separator first";
    EXPECT_EQ(items.back().id, 16u);
    EXPECT_EQ(items.back().text, "VideoZC9WOI のﾊﾞｰｼﾞｮﾝ情報(&A)...");
  });
}

// One system command id and whether it should open the version dialog. GoogleTest picks up PrintTo
// to show the case in its output.
struct SysCommandCase {
  unsigned id;
  bool opensVersionDialog;
  friend void PrintTo(const SysCommandCase& c, std::ostream* os) { *os << "Id " << c.id; }
};

class SystemMenuCommand : public testing::TestWithParam<SysCommandCase> {};

TEST_P(SystemMenuCommand, OpensTheVersionDialogOnlyForItsOwnIds) {
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver& user) {
    user.SystemCommand(GetParam().id);
    EXPECT_FALSE(dlg.IsEnded());
  });
  // Only runs of the version dialog's template are counted, so any other modal dialog that ran
  // does not disturb the result. Exactly one run is expected, or none.
  int versionRuns = 0;
  for (int run : h.ui.ModalRuns()) versionRuns += run == CAboutDlg::kTemplateId ? 1 : 0;
  EXPECT_EQ(versionRuns, GetParam().opensVersionDialog ? 1 : 0);
}

// The ids 16 to 31 belong to the version item: both ends are tried, and 15 and 32 just outside.
// That matches ignoring the low four bits: 31 & ~15 is 16, while 32 & ~15 is 32 and 15 & ~15 is 0.
INSTANTIATE_TEST_SUITE_P(Ids, SystemMenuCommand,
                         testing::Values(SysCommandCase{16, true}, SysCommandCase{31, true},
                                         SysCommandCase{32, false}, SysCommandCase{15, false},
                                         SysCommandCase{0xF000, false}, SysCommandCase{0xF010, false}),
                         testsupport::PrintedName());

// The parameter selects the way of closing: 0 to 3 in the order of the switch below, which the
// names in WayOfClosing have to follow.
class VersionDialogClose : public testing::TestWithParam<int> {};

// Each way of closing the version dialog leaves the capture dialog as it was.
TEST_P(VersionDialogClose, LeavesTheCaptureDialogGoingOn) {
  Harness h;
  std::string caption;
  // Registered before the command is sent, because the handler acts as the user while the version
  // dialog is modal. It copies the caption out, since that dialog is gone by the time the text is
  // compared.
  h.ui.OnModal(CAboutDlg::kTemplateId, [&](platform::Dialog& about) {
    caption = Caption(about);
    platform::DialogDriver user(about);
    switch (GetParam()) {
      case 0:
        user.Click(platform::kIdOk);
        break;
      case 1:
        user.PressKey(platform::kKeyReturn);
        break;
      case 2:
        user.PressKey(platform::kKeyEscape);
        break;
      // Value 3, the close box, arrives here.
      default:
        user.Close();
        break;
    }
    EXPECT_TRUE(about.IsEnded());
  });
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver& user) {
    // Entries after the mark are those caused by the system command, so an empty rest means that
    // the version dialog called no component.
    const std::size_t mark = h.world.log.Mark();
    user.SystemCommand(CCaptureDlg::kIdmAbout);
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_TRUE(h.world.log.Since(mark).empty());
    EXPECT_EQ(GetControlText(dlg, CCaptureDlg::kIdc_Exposure), "5");
  });
  // Also proves that the handler ran: otherwise the caption would still be empty.
  EXPECT_EQ(caption, "VideoZC9WOIのﾊﾞｰｼﾞｮﾝ情報");
}

// Turns the parameter into the test's name. The index is not checked, so a fifth way of closing
// needs an entry here as well as in the switch and in the value list.
std::string WayOfClosing(const testing::TestParamInfo<int>& info) {
  constexpr const char* kWays[] = {"Ok", "Enter", "Escape", "CloseBox"};
  return kWays[info.param];
}

INSTANTIATE_TEST_SUITE_P(OkEnterEscapeCloseBox, VersionDialogClose, testing::Values(0, 1, 2, 3),
                         WayOfClosing);

// Enter and Escape, wherever the focus is, neither press a button nor end the dialog.
TEST(CaptureDialogKeys, EnterAndEscapeLeaveTheDialogOpenAndPressNothing) {
  Harness h;
  // A device is opened for this test because without one Grab, Freerun and the WOI controls are
  // disabled, and a key on them would prove little.
  const std::string file = h.VideoFile(testsupport::kWoiVideoFile);
  h.OpenWith(file, [&](CCaptureDlg& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened);
    // Counted after the opening, so that modal dialogs run by the opening itself are left out of
    // the comparison at the end.
    const std::size_t runs = h.ui.ModalRuns().size();
    for (int id : {CCaptureDlg::kIdc_Grab, CCaptureDlg::kIdc_Freerun, CCaptureDlg::kIdc_TriggerMode,
                   CCaptureDlg::kIdc_Exposure, CCaptureDlg::kIdc_ExposureSlider, CCaptureDlg::kIdc_Reselect,
                   CCaptureDlg::kIdc_SaveImage, CCaptureDlg::kIdc_ZoomIn, CCaptureDlg::kIdc_AScope,
                   CCaptureDlg::kIdc_WoiNormal, CCaptureDlg::kIdc_WoiEdit, CCaptureDlg::kIdc_View}) {
      for (int key : {platform::kKeyReturn, platform::kKeyEscape}) {
        // A fresh mark for each key press ties a logged call to the one control and key named in
        // the failure text.
        const std::size_t mark = h.world.log.Mark();
        dlg.FocusControl(id);
        user.PressKey(key);
        EXPECT_FALSE(dlg.IsEnded()) << "control " << id << " key " << key;
        EXPECT_TRUE(h.world.log.Since(mark).empty()) << "control " << id << " key " << key;
      }
    }
    EXPECT_EQ(h.ui.ModalRuns().size(), runs);
    EXPECT_TRUE(h.ui.Messages().empty());
    // Looks for free running separately, since a timer that was started need not have logged a
    // call yet.
    EXPECT_FALSE(dlg.HasTimer(CCaptureDlg::kFreeRunTimer));
  });
  EXPECT_TRUE(h.BodyRan());
}

// Setting busy twice and clearing it once must leave the text empty: SetBusy is a plain switch,
// not a counter of nested calls.
TEST(CaptureDialog, SetBusyShowsAndClearsTheBusyText) {
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver&) {
    dlg.SetBusy(true);
    EXPECT_EQ(GetControlText(dlg, CCaptureDlg::kIdc_Busy), "カメラ通信中");
    dlg.SetBusy(true);
    EXPECT_EQ(GetControlText(dlg, CCaptureDlg::kIdc_Busy), "カメラ通信中");
    dlg.SetBusy(false);
    EXPECT_EQ(GetControlText(dlg, CCaptureDlg::kIdc_Busy), "");
  });
}

TEST(CaptureDialog, AMinimisedWindowIsDraggedByItsIcon) {
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver& user) {
    user.Minimize();
    const std::intptr_t icon = dlg.SendMessage(platform::Message{platform::Msg::kQueryDragIcon});
    EXPECT_EQ(reinterpret_cast<platform::IconHandle>(icon), dlg.m_hIcon);
    user.Restore();
  });
}

// The window alone, without its controls, as it paints itself now.
QImage PaintWindowOnly(QWidget* window) {
  QImage image(window->size(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels. Filling it with a loud colour gives any pixel the window
  // fails to paint a known value.
  image.fill(Qt::magenta);
  // Passing DrawWindowBackground alone drops DrawChildren from the default flags, which keeps the
  // controls out of the picture.
  window->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return image;
}

// Counts the pixels in the area that differ from the given colour. QRect's right() and bottom()
// are inclusive, hence <=; a rectangle of width 0 has right() one below left() and counts nothing.
// The area must lie inside the image.
int PixelsUnlike(const QImage& image, const QRect& area, QRgb background) {
  int unlike = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) unlike += image.pixel(x, y) != background ? 1 : 0;
  }
  return unlike;
}

TEST(CaptureDialog, DrawsItsIconCentredOnlyWhileMinimised) {
  Harness h;
  h.OpenWithoutDevice([&](CCaptureDlg& dlg, platform::DialogDriver& user) {
    QWidget* window = user.Window();
    ASSERT_NE(window, nullptr);
    const int iw = platform::GetSystemMetric(platform::kSmCxIcon);
    const int ih = platform::GetSystemMetric(platform::kSmCyIcon);

    const QImage normal = PaintWindowOnly(window);
    int x = 0, y = 0;
    // Asks the dialog's own function for the place, so this test checks where the icon is painted
    // and CenteredIcon below checks the arithmetic.
    CCaptureDlg::CenteredIconPosition(dlg.ClientWidth(), dlg.ClientHeight(), iw, ih, x, y);
    const QRect iconArea(x, y, iw, ih);
    // The area's own corner serves as reference: in a restored window the whole area must be one
    // plain colour, whichever that is.
    const QRgb background = normal.pixel(x, y);
    EXPECT_EQ(PixelsUnlike(normal, iconArea, background), 0) << "no icon while the window is restored";

    user.Minimize();
    ASSERT_TRUE(dlg.IsMinimized());
    const QImage minimised = PaintWindowOnly(window);
    // Computed again because minimising may change the client size. The reference colour now comes
    // from the window's corner, as the area's corner may belong to the icon.
    CCaptureDlg::CenteredIconPosition(dlg.ClientWidth(), dlg.ClientHeight(), iw, ih, x, y);
    // An eighth is enough, 128 of the 1024 pixels of a 32 by 32 icon, because parts of an icon can
    // be transparent or match the background.
    EXPECT_GT(PixelsUnlike(minimised, QRect(x, y, iw, ih), minimised.pixel(0, 0)), iw * ih / 8);
    // Nothing of it outside its place.
    EXPECT_EQ(PixelsUnlike(minimised, QRect(0, 0, x, minimised.height()), minimised.pixel(0, 0)), 0);
    user.Restore();
  });
  ASSERT_TRUE(h.BodyRan());
}

// Client and icon sizes with the expected top left corner of the icon.
struct IconCase {
  int clientWidth, clientHeight, iconWidth, iconHeight;
  int x, y;
  friend void PrintTo(const IconCase& c, std::ostream* os) {
    *os << "Client " << c.clientWidth << "x" << c.clientHeight << " icon " << c.iconWidth << "x"
        << c.iconHeight;
  }
};

class CenteredIcon : public testing::TestWithParam<IconCase> {};

// The expected position is (client - icon + 1) / 2 in integer arithmetic on each axis. For 160 by
// 120 and a 16 pixel icon that is 145 / 2 = 72 and 105 / 2 = 52.
TEST_P(CenteredIcon, RoundsHalfUpAndTruncatesTowardZero) {
  const IconCase& c = GetParam();
  // Start values that no case expects, so an output left unwritten shows even where the answer is
  // 0.
  int x = 12345, y = 12345;
  CCaptureDlg::CenteredIconPosition(c.clientWidth, c.clientHeight, c.iconWidth, c.iconHeight, x, y);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CenteredIcon,
                         testing::Values(IconCase{100, 50, 32, 32, 34, 9},  // (68 + 1) / 2, (18 + 1) / 2
                                         IconCase{32, 32, 32, 32, 0, 0},
                                         IconCase{33, 34, 32, 32, 1, 1},    // odd slack rounds up
                                         IconCase{30, 31, 32, 32, 0, 0},    // -1 / 2 and 0 / 2 are 0
                                         IconCase{0, 0, 32, 32, -15, -15},  // -31 / 2 truncates to -15
                                         IconCase{160, 120, 16, 16, 72, 52}),
                         testsupport::PrintedName());

}  // namespace
