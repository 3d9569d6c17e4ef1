#include "pixels/screen_rows.h"

#include <algorithm>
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

// Two groups of four at a time: each lane loads the 16 bytes from its
// group's first column and shuffles its four greys into opaque pixels.
__attribute__((target("avx2"))) void ShuffleGroupsAvx2(const std::uint8_t* in, const int* columns,
                                                       const std::uint8_t* shuffles, int groups,
                                                       std::uint32_t* out) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int g = 0;
  for (; g + 2 <= groups; g += 2) {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + columns[4 * g + 4]),
                                              reinterpret_cast<const __m128i*>(in + columns[4 * g]));
    const __m256i shuffle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffles + 16 * g));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * g),
                        _mm256_or_si256(_mm256_shuffle_epi8(bytes, shuffle), alpha));
  }
  for (; g < groups; ++g) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + columns[4 * g]));
    const __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + 16 * g));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * g),
                     _mm_or_si128(_mm_shuffle_epi8(bytes, shuffle), _mm256_castsi256_si128(alpha)));
  }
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

void GreyRowPlan::Prepare(const int* columns, int width, int imageWidth) {
  columns_.assign(columns, columns + std::max(width, 0));
  shuffles_.clear();
  groups_ = 0;
  for (int g = 0; 4 * g + 3 < width; ++g) {
    const int first = columns[4 * g];
    // The 16 bytes loaded must hold the group and lie inside the row.
    if (columns[4 * g + 3] - first > 15 || first + 16 > imageWidth) break;
    for (int i = 0; i < 4; ++i) {
      const auto at = static_cast<std::uint8_t>(columns[4 * g + i] - first);
      shuffles_.insert(shuffles_.end(), {at, at, at, 0x80});
    }
    ++groups_;
  }
}

void GreyRowPlan::Row(const std::uint8_t* in, std::uint32_t* out, RowPath path) const {
  const int width = static_cast<int>(columns_.size());
  int done = 0;
#ifdef ZC9_AVX2_CODE
  if (UseAvx2(path)) {
    ShuffleGroupsAvx2(in, columns_.data(), shuffles_.data(), groups_, out);
    done = 4 * groups_;
  }
#else
  (void)path;
#endif
  GatherRow(in, columns_.data(), out, done, width);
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
