// Converting a GenICam camera's 2048 x 1088 frame into the buffer's pixel
// type, next to a plain copy of the converted image's size
// (BM_ConvertedFrameMemcpy/2 for 16-bit grey, /3 for RGB): the conversion
// should cost at most twice that copy, the 8-bit mosaic's demosaic one and
// a half times. Mono12p and the 8-bit mosaic run on each path: /0 the scalar
// code, /1 the best this processor has (AVX-512 for the mosaic where it is
// there).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "pixels/pixel_formats.h"

namespace {

constexpr std::int32_t kWidth = 2048;
constexpr std::int32_t kHeight = 1088;
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;

std::vector<std::uint8_t> Noise(std::size_t bytes) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> v(bytes);
  for (std::uint8_t& b : v) b = static_cast<std::uint8_t>(random());
  return v;
}

void BM_ConvertedFrameMemcpy(benchmark::State& state) {
  const std::size_t bytes = kPixels * static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ConvertedFrameMemcpy)->Arg(2)->Arg(3);

void Convert(benchmark::State& state, const char* name, bool demosaic,
             imaging::RowPath path = imaging::RowPath::kBest) {
  const genicam::PixelFormatInfo& f = *genicam::FindPixelFormat(name);
  const std::vector<std::uint8_t> frame = Noise(genicam::FrameBytes(f, kWidth, kHeight));
  const std::size_t stride =
      std::size_t{kWidth} * components::BytesPerPixel(genicam::ImageTypeOf(f, demosaic).type);
  std::vector<std::uint8_t> to(stride * kHeight);
  for (auto _ : state) {
    genicam::ConvertFrame(f, demosaic, frame.data(), kWidth, kHeight, to.data(), stride, path);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * to.size()));
}

imaging::RowPath PathOf(const benchmark::State& state) {
  return state.range(0) == 0 ? imaging::RowPath::kScalar : imaging::RowPath::kBest;
}

void BM_ConvertMono12p(benchmark::State& state) { Convert(state, "Mono12p", true, PathOf(state)); }
BENCHMARK(BM_ConvertMono12p)->Arg(0)->Arg(1);
void BM_ConvertMono12Packed(benchmark::State& state) { Convert(state, "Mono12Packed", true); }
BENCHMARK(BM_ConvertMono12Packed);
void BM_ConvertMono16(benchmark::State& state) { Convert(state, "Mono16", true); }
BENCHMARK(BM_ConvertMono16);
void BM_DemosaicBayerRG8(benchmark::State& state) { Convert(state, "BayerRG8", true, PathOf(state)); }
BENCHMARK(BM_DemosaicBayerRG8)->Arg(0)->Arg(1);
void BM_DemosaicBayerRG12(benchmark::State& state) { Convert(state, "BayerRG12", true); }
BENCHMARK(BM_DemosaicBayerRG12);

}  // namespace
