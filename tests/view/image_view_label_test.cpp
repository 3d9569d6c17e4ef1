// Labels drawn into the window's own image come from a picture of each label
// kept between paints; they must look as labels drawn in place, and follow
// every change of text, place, font, selection and zoom. Drawn in place is
// what the view does where its overlay is blended (an opacity below 255): at
// 254 every pixel is within two steps of the opaque label (the box and its
// text are blended one after the other); a wrong text, place or colour is
// far more.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "view/image_view_widget.h"
#include "view_fixture.h"

namespace viewtest {
namespace {

// The view painted into an image of the window's format, as the screen is.
QImage RenderToImage(imaging::ImageViewWidget& view) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  view.render(&image);
  return image;
}

int LargestStep(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

TEST_F(ViewTest, KeptLabelPicturesLookAsLabelsDrawnInPlace) {
  Pixels grey(200, 150, 128);
  ASSERT_EQ(view->ShowPixels(grey.Span()), platform::S_OK);
  std::int32_t first = 0, second = 0;
  ASSERT_EQ(view->AddText(1, 10, 10, "1", &first), platform::S_OK);
  ASSERT_EQ(view->AddText(1, 60, 30, "WOI 12", &second), platform::S_OK);
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"as added", [] {}},
      {"new text", [&] { ASSERT_EQ(view->SetText(first, 10, 10, "15"), platform::S_OK); }},
      {"moved", [&] { ASSERT_EQ(view->SetText(second, 80, 90, "WOI 12"), platform::S_OK); }},
      {"selected", [&] { ASSERT_EQ(view->Select(second, true), platform::S_OK); }},
      {"no longer selected", [&] { ASSERT_EQ(view->Select(second, false), platform::S_OK); }},
      {"larger font", [&] { ASSERT_EQ(view->SetLabelFont(24, 16), platform::S_OK); }},
      {"zoomed", [&] { view->SetZoom(2.0); }},
  };
  for (const Step& step : steps) {
    step.change();
    const QImage kept = RenderToImage(*view);
    EXPECT_EQ(RenderToImage(*view), kept) << step.name << ": drawn again";
    ASSERT_EQ(view->SetOverlayOpacity(254), platform::S_OK);
    EXPECT_LE(LargestStep(kept, RenderToImage(*view)), 2) << step.name;
    ASSERT_EQ(view->SetOverlayOpacity(255), platform::S_OK);
  }
}

}  // namespace
}  // namespace viewtest
