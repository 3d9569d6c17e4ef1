#pragma once

// What the view's information line and histogram say, without a widget: the
// free-run rate, the value of a pixel, the line's text and the histogram's
// counts. The widget draws them (image_view_widget.cpp).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "components/image_buffer.h"
#include "values/clock.h"

namespace imaging {

// Free run's frames per second over the last second, and the ticks that could
// not capture: a tick is due every period from the start, and a frame shown
// round about its n-th due time while fewer than n frames came stands for the
// ticks between that were lost (a capture took longer than the period, or
// the window was held up).
class FrameRateMeter {
 public:
  using Duration = Clock::Duration;

  void Start(Duration now, Duration period);
  void Stop();
  bool Running() const { return running_; }
  void Frame(Duration now);
  // Frames per second among the frames of the second before `now`: (n - 1)
  // over the time from the first to the last of them; n when fewer than two.
  double Rate(Duration now) const;
  std::int64_t Missed() const { return missed_; }

 private:
  static constexpr std::size_t kMaxKept = 4096;
  bool running_ = false;
  Duration start_{};
  Duration period_{};
  std::int64_t frames_ = 0;
  std::int64_t missed_ = 0;
  std::vector<Duration> recent_;  // the frames of about the last second, oldest first
};

// The histogram of an image: per channel (1 for grey, 3 for R, G, B) the
// number of pixels at 0 and at the format's maximum, counted over every
// pixel, and the curve: kBins bins over the value range, counted over an even
// grid of at most kMaxSamples pixels (every pixel of a smaller image), which
// keeps the cost of a frame in free run small while its shape stays true.
struct Histogram {
  static constexpr int kBins = 256;
  static constexpr std::int64_t kMaxSamples = 8192;
  int channels = 0;  // 0 without an image
  std::int32_t maximum = 255;
  std::int64_t pixels = 0;   // pixels of the image
  std::int64_t sampled = 0;  // pixels counted into the bins
  std::array<std::array<std::uint32_t, kBins>, 3> bins{};
  std::array<std::int64_t, 3> zeros{};
  std::array<std::int64_t, 3> clipped{};  // at the maximum (or above it: not a valid sample)
};

// Counts a histogram row by row, so that a caller that goes through the rows
// anyway (the view copying a frame) counts each while it is in the cache.
class HistogramCounter {
 public:
  // Starts counting an image of this size and type (`bits` sets the maximum
  // of deep grey) into `out`, which is cleared; 0 x 0 gives channels 0.
  void Begin(int width, int height, components::PixelType type, std::int32_t bits, Histogram& out);
  // Row y of the image, rows in any order, each once.
  void AddRow(const std::uint8_t* row, int y);
  // The same for 8-bit grey, copying the row to `out` on the way: the counting
  // then costs next to nothing beside the copy.
  void CopyRow8(const std::uint8_t* row, std::uint8_t* out, int y);
  // Completes `out`.
  void Finish();

 private:
  void AddSamples8(const std::uint8_t* row, int y);
  Histogram* out_ = nullptr;
  int width_ = 0;
  int step_ = 1;
  components::PixelType type_ = components::PixelType::kGray8;
  int bits_ = 8;
  // Grey samples go into four tables in turn and are summed at the end: a
  // plain image puts most samples into one bin, and one table would make
  // each increment wait for the one before.
  std::array<std::array<std::uint32_t, Histogram::kBins>, 4> spread_{};
};

// The whole image at once (all three types).
void CountHistogram(const components::PixelSpan& pixels, Histogram& out);

// A pixel's value as the line shows it: the grey value (the raw one of deep
// grey, samples[0]), or "R 10 G 20 B 30".
QString PixelValueText(components::PixelType type, const std::array<int, 3>& samples);

// The pixel type in words: "モノクロ 8ビット", "モノクロ 16ビット (有効 12ビット)", "RGB 8ビット".
QString PixelTypeText(components::PixelType type, std::int32_t bits);

// Everything the information line tells, and its text.
struct InfoLineFacts {
  bool freeRun = false;
  double rate = 0;
  std::int64_t missed = 0;
  int width = 0;
  int height = 0;  // 0 x 0: no image
  components::PixelType type = components::PixelType::kGray8;
  std::int32_t bits = 8;
  double zoom = 1;
  std::optional<QPoint> pixel;  // under the cursor; nothing off the image
  QString value;                // of that pixel
  QString settingsFile;         // its name; empty when none is open
  std::map<std::int32_t, QString> extras;
};
QString InfoLineText(const InfoLineFacts& facts);

// The histogram's box as a picture: translucent dark, with one curve per
// channel inside `plot` (grey filled, colour as three lines), log (log of 1 +
// count) or linear, each scaled to its highest bin. The widget writes the
// counts at 0 and at the maximum over the rest of the box.
void RenderHistogram(const Histogram& histogram, bool logScale, QImage& box, const QRect& plot);

}  // namespace imaging
