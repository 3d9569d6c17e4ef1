#include "view/image_view_info.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "pixels/row_path.h"

#ifdef ZC9_AVX2_CODE
#include <immintrin.h>
#endif

namespace imaging {

using components::PixelSpan;
using components::PixelType;

// ---- Frame rate --------------------------------------------------------------

void FrameRateMeter::Start(Duration now, Duration period) {
  running_ = period > Duration::zero();
  start_ = now;
  period_ = period;
  frames_ = 0;
  missed_ = 0;
  recent_.clear();
}

void FrameRateMeter::Stop() {
  running_ = false;
  recent_.clear();
}

void FrameRateMeter::Frame(Duration now) {
  if (!running_) return;
  ++frames_;
  // The tick this frame answers: the due time nearest to it.
  const std::int64_t due = (now - start_ + period_ / 2) / period_;
  missed_ = std::max(missed_, due - frames_);
  const Duration second = std::chrono::seconds(1);
  const auto old =
      std::find_if(recent_.begin(), recent_.end(), [&](Duration t) { return now - t <= second; });
  recent_.erase(recent_.begin(), old);
  if (recent_.size() >= kMaxKept) recent_.erase(recent_.begin());
  recent_.push_back(now);
}

double FrameRateMeter::Rate(Duration now) const {
  if (!running_) return 0;
  const Duration second = std::chrono::seconds(1);
  const auto first =
      std::find_if(recent_.begin(), recent_.end(), [&](Duration t) { return now - t <= second && t <= now; });
  const auto count = recent_.end() - first;
  if (count < 2) return static_cast<double>(count);
  const double span = std::chrono::duration<double>(recent_.back() - *first).count();
  return span > 0 ? static_cast<double>(count - 1) / span : 0.0;
}

// ---- Histogram ---------------------------------------------------------------

namespace {

std::uint16_t Sample16(const std::uint8_t* row, int x) {
  std::uint16_t v;
  std::memcpy(&v, row + 2 * static_cast<std::size_t>(x), sizeof v);
  return v;
}

// The step of the sampling grid: every step-th pixel of every step-th row,
// at most Histogram::kMaxSamples of them.
int SampleStep(std::int64_t width, std::int64_t height) {
  int step = 1;
  while (((width + step - 1) / step) * ((height + step - 1) / step) > Histogram::kMaxSamples) ++step;
  return step;
}

void CountEnds8(const std::uint8_t* p, int n, std::int64_t& zeros, std::int64_t& full) {
  for (int x = 0; x < n; ++x) {
    zeros += p[x] == 0;
    full += p[x] == 255;
  }
}

#ifdef ZC9_AVX2_CODE
// The same, 32 pixels at a time: each compare gives -1 per match, so
// subtracting it counts; the byte counters are summed before they can wrap.
// With kCopy the row goes to `out` on the way, the loads being the copy's own.
template <bool kCopy>
__attribute__((target("avx2"))) void CountEnds8Avx2(const std::uint8_t* p, std::uint8_t* out, int n,
                                                    std::int64_t& zeros, std::int64_t& full) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(-1);
  __m256i sumZeros = zero;
  __m256i sumFull = zero;
  int x = 0;
  while (x + 32 <= n) {
    __m256i z = zero;
    __m256i f = zero;
    for (int k = 0; k < 255 && x + 32 <= n; ++k, x += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x));
      if constexpr (kCopy) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), v);
      z = _mm256_sub_epi8(z, _mm256_cmpeq_epi8(v, zero));
      f = _mm256_sub_epi8(f, _mm256_cmpeq_epi8(v, ones));
    }
    sumZeros = _mm256_add_epi64(sumZeros, _mm256_sad_epu8(z, zero));
    sumFull = _mm256_add_epi64(sumFull, _mm256_sad_epu8(f, zero));
  }
  alignas(32) std::int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sumZeros);
  zeros += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sumFull);
  full += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  if constexpr (kCopy) std::memcpy(out + x, p + x, static_cast<std::size_t>(n - x));
  CountEnds8(p + x, n - x, zeros, full);
}
#endif

}  // namespace

void HistogramCounter::Begin(int width, int height, PixelType type, std::int32_t bits, Histogram& out) {
  out = Histogram{};
  out_ = &out;
  width_ = 0;
  if (width <= 0 || height <= 0) return;
  width_ = width;
  type_ = type;
  bits_ = type == PixelType::kGray16 ? std::clamp<int>(bits, 1, 16) : 8;
  out.channels = type == PixelType::kRgb8 ? 3 : 1;
  out.maximum = (1 << bits_) - 1;
  out.pixels = static_cast<std::int64_t>(width) * height;
  step_ = SampleStep(width, height);
  for (auto& table : spread_) table.fill(0);
}

void HistogramCounter::AddRow(const std::uint8_t* row, int y) {
  if (width_ == 0) return;
  Histogram& out = *out_;
  const bool sampled = y % step_ == 0;
  const int w = width_;
  const int step = step_;
  const std::uint32_t maximum = static_cast<std::uint32_t>(out.maximum);
  if (type_ == PixelType::kGray8) {
#ifdef ZC9_AVX2_CODE
    if (UseAvx2(RowPath::kBest))
      CountEnds8Avx2<false>(row, nullptr, w, out.zeros[0], out.clipped[0]);
    else
#endif
      CountEnds8(row, w, out.zeros[0], out.clipped[0]);
    AddSamples8(row, y);
    return;
  } else if (type_ == PixelType::kGray16) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = Sample16(row, x);
      out.zeros[0] += v == 0;
      out.clipped[0] += v >= maximum;
    }
    if (sampled) {
      int n = 0;
      for (int x = 0; x < w; x += step, ++n) {
        const std::uint32_t v = std::min<std::uint32_t>(Sample16(row, x), maximum);
        ++spread_[n & 3][(v * Histogram::kBins) >> bits_];
      }
    }
  } else {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const std::uint8_t v = row[3 * x + c];
        out.zeros[c] += v == 0;
        out.clipped[c] += v == 255;
      }
    if (sampled)
      for (int x = 0; x < w; x += step)
        for (int c = 0; c < 3; ++c) ++out.bins[c][row[3 * x + c]];
  }
  if (sampled) out.sampled += (w + step - 1) / step;
}

void HistogramCounter::AddSamples8(const std::uint8_t* row, int y) {
  if (y % step_ != 0) return;
  int n = 0;
  for (int x = 0; x < width_; x += step_, ++n) ++spread_[n & 3][row[x]];
  out_->sampled += (width_ + step_ - 1) / step_;
}

void HistogramCounter::CopyRow8(const std::uint8_t* row, std::uint8_t* out, int y) {
  if (width_ == 0) return;
#ifdef ZC9_AVX2_CODE
  if (UseAvx2(RowPath::kBest)) {
    CountEnds8Avx2<true>(row, out, width_, out_->zeros[0], out_->clipped[0]);
    AddSamples8(row, y);
    return;
  }
#endif
  std::memcpy(out, row, static_cast<std::size_t>(width_));
  AddRow(row, y);
}

void HistogramCounter::Finish() {
  if (width_ == 0 || type_ == PixelType::kRgb8) return;
  for (const auto& table : spread_)
    for (int b = 0; b < Histogram::kBins; ++b) out_->bins[0][b] += table[b];
}

void CountHistogram(const PixelSpan& px, Histogram& out) {
  HistogramCounter counter;
  counter.Begin(px.data ? px.width : 0, px.height, px.type, px.bits, out);
  for (int y = 0; y < px.height && px.data; ++y)
    counter.AddRow(px.data + static_cast<std::size_t>(y) * px.stride, y);
  counter.Finish();
}

// ---- Texts -------------------------------------------------------------------

QString PixelValueText(PixelType type, const std::array<int, 3>& samples) {
  if (type == PixelType::kRgb8)
    return QStringLiteral("R %1 G %2 B %3").arg(samples[0]).arg(samples[1]).arg(samples[2]);
  return QString::number(samples[0]);
}

QString PixelTypeText(PixelType type, std::int32_t bits) {
  switch (type) {
    case PixelType::kGray16:
      return bits >= 16 ? QStringLiteral("モノクロ 16ビット")
                        : QStringLiteral("モノクロ 16ビット (有効 %1ビット)").arg(bits);
    case PixelType::kRgb8:
      return QStringLiteral("RGB 8ビット");
    case PixelType::kGray8:
      break;
  }
  return QStringLiteral("モノクロ 8ビット");
}

namespace {

QString ZoomPercent(double zoom) {
  QString text = QString::number(zoom * 100.0, 'f', 1);
  if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
  return text + QLatin1Char('%');
}

}  // namespace

QString InfoLineText(const InfoLineFacts& f) {
  QStringList parts;
  if (f.freeRun)
    parts << QStringLiteral("表示 %1 fps  更新の遅れ %2 回").arg(f.rate, 0, 'f', 1).arg(f.missed);
  else
    parts << QStringLiteral("フリーラン停止中");
  if (f.width > 0 && f.height > 0)
    parts << QStringLiteral("%1×%2 %3").arg(f.width).arg(f.height).arg(PixelTypeText(f.type, f.bits));
  else
    parts << QStringLiteral("画像なし");
  parts << QStringLiteral("倍率 %1").arg(ZoomPercent(f.zoom));
  if (f.pixel) parts << QStringLiteral("(%1, %2) 値 %3").arg(f.pixel->x()).arg(f.pixel->y()).arg(f.value);
  if (!f.settingsFile.isEmpty()) parts << QStringLiteral("設定 %1").arg(f.settingsFile);
  for (const auto& [key, text] : f.extras)
    if (!text.isEmpty()) parts << text;
  return parts.join(QStringLiteral("  |  "));
}

// ---- The graph ---------------------------------------------------------------

void RenderHistogram(const Histogram& h, bool logScale, QImage& box, const QRect& plot) {
  // Premultiplied: the translucent ground, the curves opaque over it; one
  // picture, so that a paint blends the box once.
  box.fill(QColor(0, 0, 0, 160));
  const QRect inside = plot.intersected(box.rect());
  if (h.channels == 0 || inside.isEmpty()) return;
  const int plotWidth = std::min(Histogram::kBins, inside.width());
  const int bottom = inside.bottom();
  const int plotHeight = inside.height();
  const auto level = [logScale](std::uint32_t count) {
    return logScale ? std::log1p(static_cast<double>(count)) : static_cast<double>(count);
  };
  static constexpr QRgb kColours[3] = {0xFFFF5050u, 0xFF50FF50u, 0xFF5090FFu};
  for (int c = 0; c < h.channels; ++c) {
    const auto& bins = h.bins[c];
    const double top = level(*std::max_element(bins.begin(), bins.end()));
    if (top <= 0) continue;
    int previous = bottom;
    for (int x = 0; x < plotWidth; ++x) {
      // Each column shows the highest of the bins that fall into it (one each at full width).
      const int from = x * Histogram::kBins / plotWidth;
      const int to = std::max(from + 1, (x + 1) * Histogram::kBins / plotWidth);
      std::uint32_t count = 0;
      for (int b = from; b < to; ++b) count = std::max(count, bins[b]);
      const int y = bottom - static_cast<int>(std::lround(level(count) / top * (plotHeight - 1)));
      // Grey fills down to the bottom; a colour line joins its neighbour's height with a stroke.
      const int a = h.channels == 1 ? y : (x == 0 ? y : std::min(previous, y));
      const int z = h.channels == 1 ? bottom : (x == 0 ? y : std::max(previous, y));
      const QRgb colour = h.channels == 1 ? 0xFFD8D8D8u : kColours[c];
      for (int r = a; r <= z; ++r) reinterpret_cast<QRgb*>(box.scanLine(r))[inside.left() + x] = colour;
      previous = y;
    }
  }
}

}  // namespace imaging
