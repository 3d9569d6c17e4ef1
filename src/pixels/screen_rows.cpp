#include "pixels/screen_rows.h"

#include <cstring>

#ifdef ZC9_AVX2_CODE
#include <immintrin.h>
#endif

namespace imaging {
namespace {

// Grey to opaque RGB32, pixel by pixel.
void GatherRow(const std::uint8_t* in, const int* column, std::uint32_t* out, int from, int to) {
  for (int x = from; x < to; ++x) out[x] = 0xFF000000u | (in[column[x]] * 0x010101u);
}

#ifdef ZC9_AVX2_CODE
// The same, eight pixels at a time: the eight greys are packed into one word,
// which one shuffle spreads into eight opaque pixels.
__attribute__((target("avx2"))) void GatherRowAvx2(const std::uint8_t* in, const int* column,
                                                   std::uint32_t* out, int width) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1,  //
                                          4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const int* c = column + x;
    const std::uint64_t lo =
        in[c[0]] | (in[c[1]] << 8) | (in[c[2]] << 16) | (static_cast<std::uint32_t>(in[c[3]]) << 24);
    const std::uint64_t hi =
        in[c[4]] | (in[c[5]] << 8) | (in[c[6]] << 16) | (static_cast<std::uint32_t>(in[c[7]]) << 24);
    const __m256i words = _mm256_set1_epi64x(static_cast<long long>(lo | (hi << 32)));
    const __m256i grey = _mm256_or_si256(_mm256_shuffle_epi8(words, spread), alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), grey);
  }
  GatherRow(in, column, out, x, width);
}

// A row shown at its own size: eight neighbouring greys are one load.
__attribute__((target("avx2"))) void WidenRowAvx2(const std::uint8_t* in, std::uint32_t* out, int width) {
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1,  //
                                          4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i words = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x)));
    const __m256i grey = _mm256_or_si256(_mm256_shuffle_epi8(words, spread), alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), grey);
  }
  for (; x < width; ++x) out[x] = 0xFF000000u | (in[x] * 0x010101u);
}
#endif

}  // namespace

bool ColumnsInOrder(const int* columns, int width) {
  return width > 0 && columns[width - 1] - columns[0] == width - 1;
}

void GreyToScreenRow(const std::uint8_t* in, const int* columns, int width, bool inOrder, std::uint32_t* out,
                     RowPath path) {
#ifdef ZC9_AVX2_CODE
  if (UseAvx2(path)) {
    if (inOrder)
      WidenRowAvx2(in + columns[0], out, width);
    else
      GatherRowAvx2(in, columns, out, width);
    return;
  }
#else
  (void)inOrder;
  (void)path;
#endif
  GatherRow(in, columns, out, 0, width);
}

void WordsToScreenRow(const std::uint32_t* in, const int* columns, int width, bool inOrder,
                      std::uint32_t* out) {
  if (inOrder) {
    std::memcpy(out, in + columns[0], static_cast<std::size_t>(width) * 4);
    return;
  }
  for (int x = 0; x < width; ++x) out[x] = in[columns[x]];
}

}  // namespace imaging
