// The dialog window: layout from the template, the modal run and its results,
// keys, the close box, errors at dispatch, the system menu, timers, sizes,
// painting and hosted controls.
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/dialog_fixture.h"
#include "platform/icons.h"
#include "platform/system.h"
#include "platform/ui.h"

namespace platformtest {
namespace {

using platform::DialogDriver;
using platform::Msg;

TEST_F(DialogTest, WindowAndControlsFollowTheTemplateInDialogUnits) {
  TestDialog dlg;
  Run(dlg, [](TestDialog& d, DialogDriver&) {
    const platform::BaseUnits u = platform::MeasureBaseUnits("ＭＳ Ｐゴシック", 9);
    EXPECT_EQ(d.Caption(), "テスト ダイアログ");
    EXPECT_EQ(d.ClientWidth(), platform::DluToPixelX(300, u));
    EXPECT_EQ(d.ClientHeight(), platform::DluToPixelY(200, u));
    struct Case {
      int id, x, y, cx, cy;
    } cases[] = {{platform::kIdOk, 240, 5, 50, 14}, {kIdNumber, 5, 5, 40, 14}, {kIdList, 5, 110, 140, 80},
                 {kIdSlider, 70, 90, 100, 14}, {kIdHosted, 180, 110, 110, 80}};
    for (const Case& c : cases) {
      const platform::Rect r = d.GetControlRect(c.id);
      const int left = platform::DluToPixelX(c.x, u), top = platform::DluToPixelY(c.y, u);
      EXPECT_EQ(r, (platform::Rect{left, top, left + platform::DluToPixelX(c.cx, u),
                                   top + platform::DluToPixelY(c.cy, u)}))
          << "control " << c.id;
    }
  });
}

TEST(DluConversion, UsesTheBaseUnitsOverFourAndEight) {
  struct Case {
    int dlu, base, x, y;
  } cases[] = {{0, 8, 0, 0}, {4, 7, 7, 3}, {526, 7, 920, 460}, {3, 13, 9, 4}, {461, 13, 1498, 749}};
  for (const Case& c : cases) {
    const platform::BaseUnits b{c.base, c.base};
    EXPECT_EQ(platform::DluToPixelX(c.dlu, b), c.x) << c.dlu << " at " << c.base;
    EXPECT_EQ(platform::DluToPixelY(c.dlu, b), c.y) << c.dlu << " at " << c.base;
  }
}

}  // namespace
}  // namespace platformtest
