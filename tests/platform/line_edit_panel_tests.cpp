// A field whose panel is drawn from a kept picture looks exactly as one the
// style draws at every repaint, in each state a field can be in, and follows
// a change of state or palette instead of showing the picture kept before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/line_edit_panel.h"

namespace platformtest {
namespace {

QImage Render(QLineEdit& edit) {
  QImage image(edit.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::magenta);  // whatever the panel leaves uncovered shows
  edit.render(&image);
  return image;
}

struct PanelCase {
  const char* name;
  std::function<void(QLineEdit&)> set;
};

TEST(LineEditPanelTest, LooksAsTheStyleDrawsItInEveryState) {
  ASSERT_NE(QApplication::instance(), nullptr);
  const PanelCase cases[] = {
      {"plain", [](QLineEdit&) {}},
      {"disabled", [](QLineEdit& e) { e.setEnabled(false); }},
      {"read-only on the window's colour",
       [](QLineEdit& e) {
         e.setReadOnly(true);
         QPalette p = e.palette();
         p.setColor(QPalette::Base, p.color(QPalette::Window));
         e.setPalette(p);
       }},
      {"without frame", [](QLineEdit& e) { e.setFrame(false); }},
      {"right-aligned text", [](QLineEdit& e) { e.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
  };
  for (const PanelCase& c : cases) {
    QWidget window;
    QLineEdit plain(QStringLiteral("12.34ms"), &window), cached(QStringLiteral("12.34ms"), &window);
    platform::CachePanelOf(&cached);
    for (QLineEdit* e : {&plain, &cached}) {
      e->resize(80, 23);
      c.set(*e);
    }
    EXPECT_EQ(Render(cached), Render(plain)) << c.name;
    // Drawn again from the kept picture, and after the text changed.
    EXPECT_EQ(Render(cached), Render(plain)) << c.name << ", again";
    plain.setText(QStringLiteral("0.05ms"));
    cached.setText(QStringLiteral("0.05ms"));
    EXPECT_EQ(Render(cached), Render(plain)) << c.name << ", new text";
  }
}

TEST(LineEditPanelTest, FollowsAChangeOfStatePaletteAndSize) {
  QWidget window;
  QLineEdit plain(QStringLiteral("1"), &window), cached(QStringLiteral("1"), &window);
  platform::CachePanelOf(&cached);
  const std::function<void(QLineEdit&)> steps[] = {
      [](QLineEdit& e) { e.resize(80, 23); },
      [](QLineEdit& e) { e.setEnabled(false); },
      [](QLineEdit& e) { e.setEnabled(true); },
      [](QLineEdit& e) {
        QPalette p = e.palette();
        p.setColor(QPalette::Base, Qt::yellow);
        e.setPalette(p);
      },
      [](QLineEdit& e) { e.resize(120, 30); },
  };
  int n = 0;
  for (const auto& step : steps) {
    step(plain);
    step(cached);
    EXPECT_EQ(Render(cached), Render(plain)) << "after step " << n++;
  }
}

}  // namespace
}  // namespace platformtest
