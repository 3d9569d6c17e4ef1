// Writes pictures of the view for the documentation into the folder that
// ZC9_SCREENSHOT_DIR names (scripts/take-screenshots runs it). Not a test: it
// checks nothing but that each picture was written.
#include <QDir>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <string>

#include "view/view_fixture.h"

namespace viewtest {
namespace {

// A test chart: a soft gradient, a bright disc and a few bars.
Pixels Chart(int w, int h) {
  Pixels p(w, h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double v = 40 + 120.0 * x / w + 40.0 * y / h;
      const double dx = x - w * 0.62, dy = y - h * 0.45;
      if (dx * dx + dy * dy < (h * 0.2) * (h * 0.2)) v = 230 - std::sqrt(dx * dx + dy * dy) * 0.6;
      if (y > h * 0.75 && y < h * 0.85 && (x / 24) % 2 == 0) v = 250;
      p.At(x, y) = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return p;
}

class Screenshots : public ViewTest {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("ZC9_SCREENSHOT_DIR");
    ASSERT_TRUE(dir && *dir) << "ZC9_SCREENSHOT_DIR is not set";
    folder = QString::fromLocal8Bit(dir);
    ASSERT_TRUE(QDir().mkpath(folder));
    Make(imaging::ImageViewOptions{}, 530, 400);
    Pixels chart = Chart(512, 384);
    ASSERT_EQ(view->ShowPixels(chart.Span()), platform::S_OK);
    // Windows laid out like the camera's sixteen, each with its number label.
    for (int n = 0; n < 16; ++n) {
      const double xs = 32 + (n % 4) * 120, ys = 20 + (n / 4) * 90;
      ids[n] = AddRect(xs, ys, xs + 95, ys + 59);
      std::int32_t label = 0;
      ASSERT_EQ(view->AddText(1, xs + 5, ys + 5, QString::number(n), &label), platform::S_OK);
    }
    view->SetLayerEditable(1, false);
    view->show();
  }
  void Save(const char* name) { ASSERT_TRUE(view->grab().save(folder + "/" + name)) << name; }
  QString folder;
  std::int32_t ids[16]{};
};

TEST_F(Screenshots, Graphics) { Save("view-graphics.png"); }

TEST_F(Screenshots, EditModeWithASelectedRectangle) {
  view->SetEditMode(true);
  view->SetLayerEditable(1, true);
  ASSERT_EQ(view->Select(ids[5], true), platform::S_OK);
  QTest::mouseMove(view->viewport(), QPoint(200, 140));
  Save("view-edit.png");
}

TEST_F(Screenshots, AScope) {
  view->SetAScope(true);
  QTest::mouseMove(view->viewport(), QPoint(300, 170));
  Save("view-ascope.png");
}

}  // namespace
}  // namespace viewtest
