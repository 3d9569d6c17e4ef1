// What showing a frame costs in the image view: the copy of a full default
// sensor frame and one repaint at the fitting zoom, next to a plain copy of
// the same bytes.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixels/view_frame.h"
#include "platform/templates.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "values/image_buffer.h"
#include "values/rect_obj.h"
#include "view/image_view.h"
#include "view/image_view_widget.h"

namespace {

constexpr int kFrameWidth = 2048;
constexpr int kFrameHeight = 1088;

// Control 1000's size in pixels, as the capture dialog's template gives it.
QSize ViewTemplateSize() {
  const platform::DialogTemplate* t = platform::FindDialogTemplate(resources::kIdCaptureDialog);
  if (t) {
    const platform::BaseUnits units = platform::MeasureBaseUnits(t->fontName, t->pointSize);
    for (const platform::ControlTemplate& c : t->controls)
      if (c.id == 1000) return QSize(platform::DluToPixelX(c.cx, units), platform::DluToPixelY(c.cy, units));
  }
  return QSize(530, 660);
}

platform::Ref<components::IImageBuffer> Frame(components::PixelType type = components::PixelType::kGray8,
                                              std::int32_t bits = 8) {
  auto buffer = platform::MakeComponent<imaging::ImageBuffer, components::IImageBuffer>();
  buffer->SetFormatOf(kFrameWidth, kFrameHeight, type, bits);
  const components::PixelSpan px = buffer->GetPixels();
  // A pattern in every byte (for 16-bit grey, samples of the whole range).
  const std::size_t rowBytes = static_cast<std::size_t>(px.width) * components::BytesPerPixel(type);
  for (int y = 0; y < px.height; ++y)
    for (std::size_t i = 0; i < rowBytes; ++i)
      px.data[y * px.stride + i] = static_cast<std::uint8_t>((i ^ static_cast<std::size_t>(y)) & 0xFF);
  return buffer;
}

void BM_ViewShowAndPaint(benchmark::State& state) {
  QWidget parent;
  platform::HostedControl made;
  const std::vector<std::uint8_t> init = resources::ImageViewInitData();
  if (imaging::CreateImageViewControl(&parent, init, &made) != platform::S_OK) {
    state.SkipWithError("the view could not be made");
    return;
  }
  platform::Ref<components::IImageView> view;
  made.object.QueryInto(view);
  const QSize size = ViewTemplateSize();
  made.widget->resize(size);
  auto frame = Frame();
  view->SetZoom(std::min(static_cast<double>(size.width()) / kFrameWidth,
                         static_cast<double>(size.height()) / kFrameHeight));
  // A few rectangles and labels over it, as in WOI mode.
  for (int n = 0; n < 16; ++n) {
    auto rect = platform::MakeComponent<imaging::RectObj, components::IRectObj>();
    rect->PutXs(n * 128);
    rect->PutYs(n * 64);
    rect->PutXe(n * 128 + 127);
    rect->PutYe(n * 64 + 63);
    view->AddRectGraphic(rect.get(), 1);
  }
  QImage target(size, QImage::Format_RGB32);
  for (auto _ : state) {
    view->ShowImage(frame.get());
    made.widget->render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetBytesProcessed(state.iterations() * kFrameWidth * kFrameHeight);
  state.counters["view_w"] = size.width();
  state.counters["view_h"] = size.height();
}
BENCHMARK(BM_ViewShowAndPaint)->Unit(benchmark::kMicrosecond);

// ShowImage alone: the copy into the view's own image (a view of no size has
// no screen image to make), for a frame of each type.
void ShowImageOf(benchmark::State& state, components::PixelType type, std::int32_t bits) {
  QWidget parent;
  platform::HostedControl made;
  if (imaging::CreateImageViewControl(&parent, {}, &made) != platform::S_OK) return;
  platform::Ref<components::IImageView> view;
  made.object.QueryInto(view);
  made.widget->resize(0, 0);
  auto frame = Frame(type, bits);
  for (auto _ : state) view->ShowImage(frame.get());
  state.SetBytesProcessed(state.iterations() * kFrameWidth * kFrameHeight * components::BytesPerPixel(type));
}

void BM_ViewShowImage(benchmark::State& state) { ShowImageOf(state, components::PixelType::kGray8, 8); }
BENCHMARK(BM_ViewShowImage)->Unit(benchmark::kMicrosecond);
void BM_ViewShowImageMono16(benchmark::State& state) {
  ShowImageOf(state, components::PixelType::kGray16, 12);
}
BENCHMARK(BM_ViewShowImageMono16)->Unit(benchmark::kMicrosecond);
void BM_ViewShowImageRgb8(benchmark::State& state) { ShowImageOf(state, components::PixelType::kRgb8, 8); }
BENCHMARK(BM_ViewShowImageRgb8)->Unit(benchmark::kMicrosecond);

// Converting a whole 16-bit grey frame into the 8-bit grey the view keeps for
// the screen. Its output is one byte a pixel, the size BM_FrameMemcpy copies:
// compare the two of the same run.
void BM_ViewConvertMono16(benchmark::State& state) {
  auto frame = Frame(components::PixelType::kGray16, 12);
  const components::PixelSpan px = frame->GetPixels();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
  for (auto _ : state) {
    for (int y = 0; y < kFrameHeight; ++y)
      imaging::Gray16RowToGray8(px.data + static_cast<std::size_t>(y) * px.stride,
                                out.data() + static_cast<std::size_t>(y) * kFrameWidth, kFrameWidth, px.bits);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameWidth * kFrameHeight);
}
BENCHMARK(BM_ViewConvertMono16)->Unit(benchmark::kMicrosecond);

// The same for colour into opaque 32-bit words, next to a plain copy of as
// many bytes as it writes.
void BM_ViewConvertRgb8(benchmark::State& state) {
  auto frame = Frame(components::PixelType::kRgb8, 8);
  const components::PixelSpan px = frame->GetPixels();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
  for (auto _ : state) {
    for (int y = 0; y < kFrameHeight; ++y)
      imaging::Rgb8RowToRgb32(px.data + static_cast<std::size_t>(y) * px.stride,
                              out.data() + static_cast<std::size_t>(y) * kFrameWidth, kFrameWidth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameWidth * kFrameHeight * 4);
}
BENCHMARK(BM_ViewConvertRgb8)->Unit(benchmark::kMicrosecond);

void BM_ViewColourFrameCopy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4;
  std::vector<std::uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ViewColourFrameCopy)->Unit(benchmark::kMicrosecond);

// The same bytes copied plainly, for comparison when the camera's own
// memcpy benchmark is not at hand.
void BM_ViewFrameCopy(benchmark::State& state) {
  std::vector<std::uint8_t> from(kFrameWidth * kFrameHeight, 7), to(kFrameWidth * kFrameHeight);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameWidth * kFrameHeight);
}
BENCHMARK(BM_ViewFrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
