#include "pixels/view_frame.h"

#include <algorithm>
#include <cstring>

#ifdef ZC9_AVX2_CODE
#include <immintrin.h>
#endif

namespace imaging {
namespace {

void Gray16Scalar(const std::uint8_t* in, std::uint8_t* out, int from, int to, int shift) {
  for (int x = from; x < to; ++x) {
    std::uint16_t v;
    std::memcpy(&v, in + 2 * static_cast<std::size_t>(x), 2);
    out[x] = static_cast<std::uint8_t>(std::min(v >> shift, 255));
  }
}

void Rgb8Scalar(const std::uint8_t* in, std::uint32_t* out, int from, int to) {
  for (int x = from; x < to; ++x) {
    const std::uint8_t* p = in + 3 * static_cast<std::size_t>(x);
    out[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
}

#ifdef ZC9_AVX2_CODE
// Sixteen samples at a time: shifted, then packed with saturation (after a
// shift of one or more every sample is a positive 16-bit number; a shift of
// eight leaves at most 255).
__attribute__((target("avx2"))) void Gray16Avx2(const std::uint8_t* in, std::uint8_t* out, int width,
                                                int shift) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * x + 32));
    // packus works within each 128-bit lane: the permute puts the four
    // groups of eight back in order.
    const __m256i packed = _mm256_packus_epi16(_mm256_srl_epi16(a, count), _mm256_srl_epi16(b, count));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(packed, 0xD8));
  }
  Gray16Scalar(in, out, x, width, shift);
}

// The samples copied by vector loads and stores: a plain copy of a row whose
// place in its page matches the source's can cost several times as much on
// some processors.
__attribute__((target("avx2"))) void CopyGray16Avx2(const std::uint8_t* in, std::uint16_t* samples,
                                                    int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + x),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * x)));
  }
  std::memcpy(samples + x, in + 2 * static_cast<std::size_t>(x), 2 * static_cast<std::size_t>(width - x));
}

// Eight pixels at a time, four from each 128-bit lane: the lanes are loaded
// twelve bytes apart, and one shuffle puts each pixel's bytes in the order
// of a 0xFFRRGGBB word.
__attribute__((target("avx2"))) void Rgb8Avx2(const std::uint8_t* in, std::uint32_t* out, int width) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1,  //
                                         2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  // The second lane's load reads four bytes past its eight pixels: the loop
  // stops while two more pixels are left in the row.
  for (; x + 10 <= width; x += 8) {
    const std::uint8_t* p = in + 3 * static_cast<std::size_t>(x);
    const __m256i bytes =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_or_si256(_mm256_shuffle_epi8(bytes, order), alpha));
  }
  Rgb8Scalar(in, out, x, width);
}
#endif

}  // namespace

void Gray16RowToGray8(const std::uint8_t* in, std::uint8_t* out, int width, int bits, RowPath path) {
  const int shift = std::clamp(bits, 9, 16) - 8;
#ifdef ZC9_AVX2_CODE
  if (UseAvx2(path)) {
    Gray16Avx2(in, out, width, shift);
    return;
  }
#endif
  Gray16Scalar(in, out, 0, width, shift);
}

void CopyGray16Row(const std::uint8_t* in, std::uint16_t* samples, int width, RowPath path) {
#ifdef ZC9_AVX2_CODE
  if (UseAvx2(path)) {
    CopyGray16Avx2(in, samples, width);
    return;
  }
#else
  (void)path;
#endif
  std::memcpy(samples, in, 2 * static_cast<std::size_t>(width));
}

void Rgb8RowToRgb32(const std::uint8_t* in, std::uint32_t* out, int width, RowPath path) {
#ifdef ZC9_AVX2_CODE
  if (UseAvx2(path)) {
    Rgb8Avx2(in, out, width);
    return;
  }
#endif
  Rgb8Scalar(in, out, 0, width);
}

}  // namespace imaging
