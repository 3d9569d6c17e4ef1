#include "pixels/pixel_formats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#ifdef ZC9_AVX2_CODE
#include <immintrin.h>
#endif

namespace genicam {

using components::PixelType;
using imaging::RowPath;
using imaging::UseAvx2;

namespace {

constexpr PixelFormatInfo kFormats[] = {
    {"Mono8", 0x01080001, PixelLayout::kMono8, 8},
    {"Mono10", 0x01100003, PixelLayout::kMono16, 10},
    {"Mono12", 0x01100005, PixelLayout::kMono16, 12},
    {"Mono14", 0x01100025, PixelLayout::kMono16, 14},
    {"Mono16", 0x01100007, PixelLayout::kMono16, 16},
    {"Mono10p", 0x010A0046, PixelLayout::kPacked, 10},
    {"Mono12p", 0x010C0047, PixelLayout::kPacked, 12},
    {"Mono10Packed", 0x010C0004, PixelLayout::kGigePacked, 10},
    {"Mono12Packed", 0x010C0006, PixelLayout::kGigePacked, 12},
    {"BayerRG8", 0x01080009, PixelLayout::kBayer8, 8, BayerOrder::kRG},
    {"BayerGR8", 0x01080008, PixelLayout::kBayer8, 8, BayerOrder::kGR},
    {"BayerGB8", 0x0108000A, PixelLayout::kBayer8, 8, BayerOrder::kGB},
    {"BayerBG8", 0x0108000B, PixelLayout::kBayer8, 8, BayerOrder::kBG},
    {"BayerRG10", 0x0110000D, PixelLayout::kBayer16, 10, BayerOrder::kRG},
    {"BayerGR10", 0x0110000C, PixelLayout::kBayer16, 10, BayerOrder::kGR},
    {"BayerGB10", 0x0110000E, PixelLayout::kBayer16, 10, BayerOrder::kGB},
    {"BayerBG10", 0x0110000F, PixelLayout::kBayer16, 10, BayerOrder::kBG},
    {"BayerRG12", 0x01100011, PixelLayout::kBayer16, 12, BayerOrder::kRG},
    {"BayerGR12", 0x01100010, PixelLayout::kBayer16, 12, BayerOrder::kGR},
    {"BayerGB12", 0x01100012, PixelLayout::kBayer16, 12, BayerOrder::kGB},
    {"BayerBG12", 0x01100013, PixelLayout::kBayer16, 12, BayerOrder::kBG},
    {"BayerRG16", 0x0110002F, PixelLayout::kBayer16, 16, BayerOrder::kRG},
    {"BayerGR16", 0x0110002E, PixelLayout::kBayer16, 16, BayerOrder::kGR},
    {"BayerGB16", 0x01100030, PixelLayout::kBayer16, 16, BayerOrder::kGB},
    {"BayerBG16", 0x01100031, PixelLayout::kBayer16, 16, BayerOrder::kBG},
    {"RGB8", 0x02180014, PixelLayout::kRgb8, 8},
    {"BGR8", 0x02180015, PixelLayout::kBgr8, 8},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The plain loops below are compiled for the common instruction set and for
// AVX2, and run as AVX2 wherever the processor has it (whatever the path:
// the vectorizer's code gives the same values): several times faster. Each
// loop `Name##Loop` gets the entry `Name` that chooses.
#ifdef ZC9_AVX2_CODE
#define ZC9_WIDE_LOOP(name, params, args)                                        \
  __attribute__((target("avx2"))) void name##ForAvx2 params { name##Loop args; } \
  void name##ForCommon params { name##Loop args; }                               \
  void name params {                                                             \
    if (imaging::UseAvx2(RowPath::kBest)) {                                      \
      name##ForAvx2 args;                                                        \
    } else {                                                                     \
      name##ForCommon args;                                                      \
    }                                                                            \
  }
#else
#define ZC9_WIDE_LOOP(name, params, args) \
  void name params { name##Loop args; }
#endif
#define ZC9_LOOP [[gnu::always_inline]] inline

// ---- grey samples ---------------------------------------------------------

// Whole groups of the packed layouts (each loop plain enough for the
// compiler to run many groups at once).
ZC9_LOOP void Unpack16Loop(const std::uint8_t* __restrict p, std::int32_t count, std::uint16_t mask,
                           std::uint16_t* __restrict to) {
  for (std::int32_t i = 0; i < count; ++i)
    to[i] = static_cast<std::uint16_t>((p[2 * i] | p[2 * i + 1] << 8) & mask);
}
ZC9_WIDE_LOOP(Unpack16,
              (const std::uint8_t* __restrict p, std::int32_t count, std::uint16_t mask,
               std::uint16_t* __restrict to),
              (p, count, mask, to))
ZC9_LOOP void Unpack12pLoop(const std::uint8_t* __restrict p, std::int32_t pairs,
                            std::uint16_t* __restrict to) {
  for (std::int32_t k = 0; k < pairs; ++k) {
    to[2 * k] = static_cast<std::uint16_t>(p[3 * k] | (p[3 * k + 1] & 0x0F) << 8);
    to[2 * k + 1] = static_cast<std::uint16_t>(p[3 * k + 1] >> 4 | p[3 * k + 2] << 4);
  }
}
ZC9_WIDE_LOOP(Unpack12p, (const std::uint8_t* __restrict p, std::int32_t pairs, std::uint16_t* __restrict to),
              (p, pairs, to))
#ifdef ZC9_AVX2_CODE

// Sixteen pixels at a time from 24 bytes, twelve in each 128-bit lane: one
// shuffle gives each pixel the two bytes that hold its bits, then the even
// pixels keep their low twelve bits and the odd ones drop their low four.
// The second lane's load reads four bytes past the group: the loop stops
// while two more pairs are left. Returns the pairs done.
__attribute__((target("avx2"))) std::int32_t Unpack12pAvx2(const std::uint8_t* p, std::int32_t pairs,
                                                           std::uint16_t* to) {
  const __m256i order = _mm256_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11,  //
                                         0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
  const __m256i low12 = _mm256_set1_epi16(0x0FFF);
  std::int32_t k = 0;
  for (; k + 10 <= pairs; k += 8) {
    const std::uint8_t* q = p + 3 * static_cast<std::size_t>(k);
    const __m256i bytes =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 12)), 1);
    const __m256i words = _mm256_shuffle_epi8(bytes, order);
    const __m256i v = _mm256_blend_epi16(_mm256_and_si256(words, low12), _mm256_srli_epi16(words, 4), 0xAA);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * static_cast<std::size_t>(k)), v);
  }
  return k;
}
#endif

ZC9_LOOP void Unpack10pLoop(const std::uint8_t* __restrict p, std::int32_t quads,
                            std::uint16_t* __restrict to) {
  for (std::int32_t k = 0; k < quads; ++k) {
    const std::uint8_t* q = p + 5 * k;
    to[4 * k] = static_cast<std::uint16_t>(q[0] | (q[1] & 0x03) << 8);
    to[4 * k + 1] = static_cast<std::uint16_t>(q[1] >> 2 | (q[2] & 0x0F) << 6);
    to[4 * k + 2] = static_cast<std::uint16_t>(q[2] >> 4 | (q[3] & 0x3F) << 4);
    to[4 * k + 3] = static_cast<std::uint16_t>(q[3] >> 6 | q[4] << 2);
  }
}
ZC9_WIDE_LOOP(Unpack10p, (const std::uint8_t* __restrict p, std::int32_t quads, std::uint16_t* __restrict to),
              (p, quads, to))
ZC9_LOOP void UnpackGigeLoop(const std::uint8_t* __restrict p, std::int32_t pairs, unsigned low,
                             std::uint16_t* __restrict to) {
  const unsigned lowMask = (1u << low) - 1;
  for (std::int32_t k = 0; k < pairs; ++k) {
    to[2 * k] = static_cast<std::uint16_t>(p[3 * k] << low | (p[3 * k + 1] & lowMask));
    to[2 * k + 1] = static_cast<std::uint16_t>(p[3 * k + 2] << low | ((p[3 * k + 1] >> 4) & lowMask));
  }
}
ZC9_WIDE_LOOP(UnpackGige,
              (const std::uint8_t* __restrict p, std::int32_t pairs, unsigned low,
               std::uint16_t* __restrict to),
              (p, pairs, low, to))

// Pixels [first, first + count) of the frame into `to` as samples of `bits`
// bits, for every layout but kMono8, kBayer8 and the RGB ones.
void UnpackPixels(const PixelFormatInfo& f, const std::uint8_t* from, std::size_t first, std::int32_t count,
                  std::uint16_t* to, RowPath path) {
  const auto mask = static_cast<std::uint16_t>((1u << f.bits) - 1);
  switch (f.layout) {
    case PixelLayout::kMono16:
    case PixelLayout::kBayer16:
      Unpack16(from + first * 2, count, mask, to);
      return;
    case PixelLayout::kPacked: {
      // A bit stream, least significant bit first: pixel n's bit 0 is bit
      // n * bits of the stream, and bit k of the stream is bit k % 8 of byte
      // k / 8. A sample spans at most three bytes.
      const auto one = [&](std::size_t n) {
        const std::size_t bit = n * static_cast<std::size_t>(f.bits);
        const std::uint8_t* p = from + bit / 8;
        const unsigned shift = bit % 8;
        std::uint32_t v = p[0] | std::uint32_t{p[1]} << 8;
        if (shift + f.bits > 16) v |= std::uint32_t{p[2]} << 16;
        return static_cast<std::uint16_t>((v >> shift) & mask);
      };
      std::int32_t i = 0;
      const std::int32_t group = f.bits == 12 ? 2 : 4;  // pixels in a whole number of bytes
      for (; i < count && (first + i) % group != 0; ++i) to[i] = one(first + i);
      const std::int32_t groups = (count - i) / group;
      if (f.bits == 12) {
        const std::uint8_t* p = from + (first + i) / 2 * 3;
        std::int32_t done = 0;
#ifdef ZC9_AVX2_CODE
        if (UseAvx2(path)) done = Unpack12pAvx2(p, groups, to + i);
#else
        (void)path;
#endif
        Unpack12p(p + 3 * static_cast<std::size_t>(done), groups - done, to + i + 2 * done);
      } else {
        Unpack10p(from + (first + i) / 4 * 5, groups, to + i);
      }
      for (i += groups * group; i < count; ++i) to[i] = one(first + i);
      return;
    }
    case PixelLayout::kGigePacked: {
      // Two pixels in three bytes: byte 0 and byte 2 hold the high bits of
      // the first and the second pixel, byte 1 their low bits (the first
      // pixel's from bit 0, the second's from bit 4).
      const unsigned low = static_cast<unsigned>(f.bits) - 8;
      const unsigned lowMask = (1u << low) - 1;
      const auto one = [&](std::size_t n) {
        const std::uint8_t* p = from + n / 2 * 3;
        return static_cast<std::uint16_t>(n % 2 == 0 ? (p[0] << low | (p[1] & lowMask))
                                                     : (p[2] << low | ((p[1] >> 4) & lowMask)));
      };
      std::int32_t i = 0;
      if (first % 2 != 0 && count > 0) to[i++] = one(first);
      const std::int32_t pairs = (count - i) / 2;
      UnpackGige(from + (first + i) / 2 * 3, pairs, low, to + i);
      for (i += pairs * 2; i < count; ++i) to[i] = one(first + i);
      return;
    }
    default:
      return;
  }
}

// ---- demosaicing ------------------------------------------------------------

constexpr int kRed = 0, kGreen = 1, kBlue = 2;

// The colour of each pixel of the mosaic's 2 x 2 cell: [row % 2][column % 2].
using Cell = std::array<std::array<int, 2>, 2>;

Cell CellOf(BayerOrder order) {
  switch (order) {
    case BayerOrder::kRG:
      return {{{kRed, kGreen}, {kGreen, kBlue}}};
    case BayerOrder::kGR:
      return {{{kGreen, kRed}, {kBlue, kGreen}}};
    case BayerOrder::kGB:
      return {{{kGreen, kBlue}, {kRed, kGreen}}};
    case BayerOrder::kBG:
    case BayerOrder::kNone:
      break;
  }
  return {{{kBlue, kGreen}, {kGreen, kRed}}};
}

// One pixel from whatever neighbours lie inside the frame: the rule in its
// plain form, for the frame's edges (and frames too small for the rest).
// `up` and `down` are null outside the frame.
template <typename T, typename ToByte>
void EdgePixel(const Cell& cell, const T* up, const T* row, const T* down, std::int32_t x, std::int32_t y,
               std::int32_t width, const ToByte& toByte, std::uint8_t* out) {
  const T* rows[3] = {up, row, down};
  const int own = cell[y & 1][x & 1];
  std::uint32_t sum[3] = {}, n[3] = {};
  for (int dy = -1; dy <= 1; ++dy) {
    const T* r = rows[dy + 1];
    if (!r) continue;
    for (int dx = -1; dx <= 1; ++dx) {
      const std::int32_t xx = x + dx;
      if ((dx == 0 && dy == 0) || xx < 0 || xx >= width) continue;
      const int colour = cell[(y + dy) & 1][xx & 1];
      sum[colour] += r[xx];
      ++n[colour];
    }
  }
  for (int c = 0; c < 3; ++c) {
    if (c == own) {
      out[c] = toByte(row[x]);
    } else {
      // A frame of one row or one column lacks a colour: black then.
      out[c] = n[c] ? toByte(static_cast<T>((sum[c] + n[c] / 2) / n[c])) : 0;
    }
  }
}

// The first or the last pixel of a row that has rows above and below it:
// EdgePixel with its neighbours spelled out. `side` is the column next to
// `x` in the row (x + 1 or x - 1); `own` the row's non-green colour.
template <typename T, typename ToByte>
void SidePixel(bool isGreen, int own, const T* up, const T* row, const T* down, std::int32_t x,
               std::int32_t side, const ToByte& toByte, std::uint8_t* out) {
  using Sum = std::uint32_t;
  const int other = 2 - own;
  if (isGreen) {
    out[kGreen] = toByte(row[x]);
    out[own] = toByte(row[side]);
    out[other] = toByte(static_cast<T>((Sum{up[x]} + down[x] + 1) >> 1));
  } else {
    out[own] = toByte(row[x]);
    out[kGreen] = toByte(static_cast<T>((Sum{row[side]} + up[x] + down[x] + 1) / 3));
    out[other] = toByte(static_cast<T>((Sum{up[side]} + down[side] + 1) >> 1));
  }
}

// The inner pixels of the frame's top or bottom row, `next` the one row
// beside it: EdgePixel with one row of neighbours missing.
template <typename T, typename ToByte>
void OuterRow(bool greenEven, int own, const T* row, const T* next, std::int32_t width, const ToByte& toByte,
              std::uint8_t* out) {
  using Sum = std::uint32_t;
  const int other = 2 - own;
  for (std::int32_t x = 1; x + 1 < width; ++x) {
    std::uint8_t* o = out + 3 * x;
    if (greenEven == (x % 2 == 0)) {
      o[kGreen] = toByte(row[x]);
      o[own] = toByte(static_cast<T>((Sum{row[x - 1]} + row[x + 1] + 1) >> 1));
      o[other] = toByte(next[x]);
    } else {
      o[own] = toByte(row[x]);
      o[kGreen] = toByte(static_cast<T>((Sum{row[x - 1]} + row[x + 1] + next[x] + 1) / 3));
      o[other] = toByte(static_cast<T>((Sum{next[x - 1]} + next[x + 1] + 1) >> 1));
    }
  }
}

// The frame's inner pixels of one row, whose non-green colour is kOwn (red or
// blue) and whose green pixels stand in the columns of parity kGreenParity.
template <int kOwn, int kGreenParity, typename T, typename ToByte>
void InnerRow(const T* up, const T* row, const T* down, std::int32_t width, const ToByte& toByte,
              std::uint8_t* out) {
  constexpr int kOther = 2 - kOwn;
  using Sum = std::uint32_t;
  const auto green = [&](std::int32_t x) {
    std::uint8_t* o = out + 3 * x;
    o[kGreen] = toByte(row[x]);
    o[kOwn] = toByte(static_cast<T>((Sum{row[x - 1]} + row[x + 1] + 1) >> 1));
    o[kOther] = toByte(static_cast<T>((Sum{up[x]} + down[x] + 1) >> 1));
  };
  const auto other = [&](std::int32_t x) {
    std::uint8_t* o = out + 3 * x;
    o[kOwn] = toByte(row[x]);
    o[kGreen] = toByte(static_cast<T>((Sum{row[x - 1]} + row[x + 1] + up[x] + down[x] + 2) >> 2));
    o[kOther] = toByte(static_cast<T>((Sum{up[x - 1]} + up[x + 1] + down[x - 1] + down[x + 1] + 2) >> 2));
  };
  std::int32_t x = 1;
  if ((x & 1) != kGreenParity) other(x++);
  for (; x + 2 < width; x += 2) {
    green(x);
    other(x + 1);
  }
  if (x < width - 1) green(x);
}

// The inner pixels of one row of an 8-bit mosaic as three planes, from
// column `from` on: the row's
// non-green colour, green, and the other one. `green` is 0xFF in the row's
// green columns, else 0; without a branch the compiler runs many pixels at
// once.
ZC9_LOOP void InnerPlanes8Loop(const std::uint8_t* __restrict up, const std::uint8_t* __restrict row,
                               const std::uint8_t* __restrict down, const std::uint8_t* __restrict green,
                               std::int32_t from, std::int32_t width, std::uint8_t* __restrict own,
                               std::uint8_t* __restrict g, std::uint8_t* __restrict other) {
  for (std::int32_t x = from; x < width - 1; ++x) {
    const auto across = static_cast<std::uint16_t>(row[x - 1] + row[x + 1]);
    const auto along = static_cast<std::uint16_t>(up[x] + down[x]);
    const auto corners = static_cast<std::uint16_t>(up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1]);
    const std::uint8_t m = green[x], c = row[x];
    const auto halfAcross = static_cast<std::uint8_t>((across + 1) >> 1);
    const auto halfAlong = static_cast<std::uint8_t>((along + 1) >> 1);
    const auto cross = static_cast<std::uint8_t>((across + along + 2) >> 2);
    const auto diagonal = static_cast<std::uint8_t>((corners + 2) >> 2);
    own[x] = static_cast<std::uint8_t>((halfAcross & m) | (c & ~m));
    g[x] = static_cast<std::uint8_t>((c & m) | (cross & ~m));
    other[x] = static_cast<std::uint8_t>((halfAlong & m) | (diagonal & ~m));
  }
}
ZC9_WIDE_LOOP(InnerPlanes8,
              (const std::uint8_t* __restrict up, const std::uint8_t* __restrict row,
               const std::uint8_t* __restrict down, const std::uint8_t* __restrict green, std::int32_t from,
               std::int32_t width, std::uint8_t* __restrict own, std::uint8_t* __restrict g,
               std::uint8_t* __restrict other),
              (up, row, down, green, from, width, own, g, other))

// Pixels [from, to) of three planes into R, G, B bytes.
ZC9_LOOP void InterleaveLoop(const std::uint8_t* __restrict r, const std::uint8_t* __restrict g,
                             const std::uint8_t* __restrict b, std::int32_t from, std::int32_t to,
                             std::uint8_t* __restrict out) {
  for (std::int32_t x = from; x < to; ++x) {
    out[3 * x] = r[x];
    out[3 * x + 1] = g[x];
    out[3 * x + 2] = b[x];
  }
}
ZC9_WIDE_LOOP(Interleave,
              (const std::uint8_t* __restrict r, const std::uint8_t* __restrict g,
               const std::uint8_t* __restrict b, std::int32_t from, std::int32_t to,
               std::uint8_t* __restrict out),
              (r, g, b, from, to, out))

#ifdef ZC9_AVX2_CODE
// Where the pixels' colours go among 48 bytes of R, G, B. kSpread.shuffle[c]
// puts colour c of pixel p of sixteen at byte 3p + c modulo 16 (3 and 16
// share no factor, so this is a shuffle). Byte i of the 16-byte part k of
// the 48 then holds colour (i + k) % 3, as 16 is 1 modulo 3: kSpread.third[j]
// marks the bytes i with i % 3 == j, the ones of colour c in part k being
// third[(c - k) mod 3].
struct Spread {
  std::array<std::array<std::int8_t, 16>, 3> shuffle{};
  std::array<std::array<std::int8_t, 16>, 3> third{};
};
constexpr Spread kSpread = [] {
  Spread s;
  for (int colour = 0; colour < 3; ++colour)
    for (int p = 0; p < 16; ++p) s.shuffle[colour][(3 * p + colour) % 16] = static_cast<std::int8_t>(p);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 16; ++i) s.third[j][i] = static_cast<std::int8_t>(i % 3 == j ? -1 : 0);
  return s;
}();

__attribute__((target("avx2"))) inline __m256i BothLanes(const std::array<std::int8_t, 16>& bytes) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

__attribute__((target("avx2"))) inline __m256i At(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 32 pixels of a row and what their left and right neighbours give: their
// mean rounded up and, in the lowest bit, whether their sum is odd.
struct Across {
  __m256i centre, half, odd;
};

__attribute__((target("avx2"))) inline Across AcrossOf(const std::uint8_t* p) {
  __m256i left = At(p - 1), centre = At(p), right = At(p + 1);
  // Loaded once (see AcrossOf512).
  asm("" : "+x"(left), "+x"(centre), "+x"(right));
  return {centre, _mm256_avg_epu8(left, right), _mm256_xor_si256(left, right)};
}

// (a + b + c + d + 2) >> 2 in bytes from the means of a, b and of c, d
// rounded up and the low bits of a ^ b and c ^ d: the two means' mean rounded
// up, less one where it was rounded (their sum odd) and one of the sums a + b,
// c + d was odd (a mean rounded up already).
__attribute__((target("avx2"))) inline __m256i Quarter(__m256i halfAb, __m256i oddAb, __m256i halfCd,
                                                       __m256i oddCd, __m256i bit) {
  const __m256i rounded = _mm256_and_si256(
      _mm256_and_si256(_mm256_or_si256(oddAb, oddCd), _mm256_xor_si256(halfAb, halfCd)), bit);
  return _mm256_sub_epi8(_mm256_avg_epu8(halfAb, halfCd), rounded);
}

// The constants of the spreading: the three colours' shuffles and the
// marks of the bytes i with i % 3 == j.
struct Spreading {
  __m256i to[3], third[3];
};

__attribute__((target("avx2"))) inline Spreading SpreadingOf() {
  Spreading s;
  for (int c = 0; c < 3; ++c) {
    s.to[c] = BothLanes(kSpread.shuffle[c]);
    s.third[c] = BothLanes(kSpread.third[c]);
  }
  return s;
}

// The 32 pixels of the row `mid` between `above` and `below`, whose
// non-green colour is kOwn and whose green columns `green` marks, into 96
// bytes of R, G, B: the means in bytes, each colour picked by the column's
// parity, then spread into its places (each 128-bit lane sixteen pixels, 48
// bytes), the lanes' parts put in order for three whole stores.
template <int kOwn>
__attribute__((target("avx2"))) inline void StoreRgb(const Across& above, const Across& mid,
                                                     const Across& below, __m256i green, __m256i bit,
                                                     const Spreading& s, std::uint8_t* out) {
  constexpr int kOther = 2 - kOwn;
  const __m256i halfAlong = _mm256_avg_epu8(above.centre, below.centre);
  const __m256i cross =
      Quarter(mid.half, mid.odd, halfAlong, _mm256_xor_si256(above.centre, below.centre), bit);
  const __m256i diagonal = Quarter(above.half, above.odd, below.half, below.odd, bit);
  const __m256i own = _mm256_shuffle_epi8(_mm256_blendv_epi8(mid.centre, mid.half, green), s.to[kOwn]);
  const __m256i g = _mm256_shuffle_epi8(_mm256_blendv_epi8(cross, mid.centre, green), s.to[kGreen]);
  const __m256i other = _mm256_shuffle_epi8(_mm256_blendv_epi8(diagonal, halfAlong, green), s.to[kOther]);
  // Part k's bytes of colour c: third[(c - k) mod 3].
  const __m256i p0 = _mm256_blendv_epi8(_mm256_blendv_epi8(own, g, s.third[1]), other, s.third[kOther]);
  const __m256i p1 =
      _mm256_blendv_epi8(_mm256_blendv_epi8(own, g, s.third[0]), other, s.third[(kOther + 2) % 3]);
  const __m256i p2 =
      _mm256_blendv_epi8(_mm256_blendv_epi8(own, g, s.third[2]), other, s.third[(kOther + 1) % 3]);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(p2, p0, 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_permute2x128_si256(p1, p2, 0x31));
}

// The rows and the constants of one row's (or two rows') inner pixels.
struct InnerRows {
  const std::uint8_t *up, *row, *down, *after;
  std::uint8_t *out, *outNext;
  __m256i green[2];  // the green columns among x + i for even and odd x
  __m256i bit;
  Spreading spreading;
};

// The 32 pixels from column x of the row, and with `after` of the next.
template <int kOwn>
__attribute__((target("avx2"))) inline void InnerStep(const InnerRows& r, std::int32_t x) {
  const Across a = AcrossOf(r.up + x), b = AcrossOf(r.row + x), c = AcrossOf(r.down + x);
  const __m256i green = r.green[x & 1];
  StoreRgb<kOwn>(a, b, c, green, r.bit, r.spreading, r.out + 3 * static_cast<std::size_t>(x));
  if (r.after) {
    // The row below: green where this one is not, the other non-green colour.
    StoreRgb<2 - kOwn>(b, c, AcrossOf(r.after + x), _mm256_xor_si256(green, _mm256_set1_epi8(-1)), r.bit,
                       r.spreading, r.outNext + 3 * static_cast<std::size_t>(x));
  }
}

// The inner pixels of row `row` of an 8-bit mosaic, whose non-green colour
// is kOwn, straight into R, G, B bytes, 32 at a time from column 1, as
// InnerPlanes8 and Interleave make them; with `after` (the row below `down`)
// those of the row below too, into `outNext`, from the same loads. Returns
// the first column not done.
template <int kOwn>
__attribute__((target("avx2"))) std::int32_t InnerRgb8Avx2(const std::uint8_t* up, const std::uint8_t* row,
                                                           const std::uint8_t* down,
                                                           const std::uint8_t* after, std::int32_t width,
                                                           bool greenEven, std::uint8_t* out,
                                                           std::uint8_t* outNext) {
  if (width < 34) return 1;
  InnerRows r{up, row, down, after, out, outNext, {}, _mm256_set1_epi8(1), SpreadingOf()};
  // From an odd x the green columns are the odd i where green columns are
  // even, else the even i; from an even x the other way round.
  const __m256i odd = _mm256_set1_epi16(static_cast<short>(0xFF00));
  const __m256i even = _mm256_xor_si256(odd, _mm256_set1_epi8(-1));
  r.green[0] = greenEven ? even : odd;
  r.green[1] = greenEven ? odd : even;
  // After the first step the steps start where the output is on a 32-byte
  // boundary (out + 3 x is 0 modulo 32, 11 being 1 / 3 modulo 32). The last
  // step is moved back onto the one before where the row does not end on a
  // step (its pixels are made twice, the same both times).
  const auto aligned = static_cast<std::int32_t>((0 - reinterpret_cast<std::uintptr_t>(out)) * 11 % 32);
  const std::int32_t last = width - 33;
  InnerStep<kOwn>(r, 1);
  for (std::int32_t x = aligned < 2 ? aligned + 32 : aligned; x < last; x += 32) InnerStep<kOwn>(r, x);
  InnerStep<kOwn>(r, last);
  return width - 1;
}

// The same with AVX-512's 64-byte registers: 64 pixels a step, the colours
// picked under masks, and each 64 bytes of the output taken straight from
// the three colours by byte permutations (VBMI).
#define ZC9_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

// Where the colours of 64 pixels go among their 192 bytes of R, G, B, for a
// row whose non-green colour is red ([0]) or blue ([1]): byte i of part m
// (bytes 64 m to 64 m + 63) is colour (64 m + i) % 3 of pixel (64 m + i) / 3.
// The row's own colour and green come through one two-source permutation
// (own[m]: indices of 64 and up are green's), the third colour through a
// second one in the bytes thirdMask[m] marks.
struct Spread64 {
  std::array<std::array<std::uint8_t, 64>, 3> own{}, third{};
  std::array<std::uint64_t, 3> thirdMask{};
};
constexpr std::array<Spread64, 2> kSpread64 = [] {
  std::array<Spread64, 2> s{};
  for (int row = 0; row < 2; ++row) {
    const int own = row == 0 ? kRed : kBlue;
    for (int m = 0; m < 3; ++m) {
      for (int i = 0; i < 64; ++i) {
        const int at = 64 * m + i, pixel = at / 3, colour = at % 3;
        if (colour == own || colour == kGreen) {
          s[row].own[m][i] = static_cast<std::uint8_t>(pixel + (colour == kGreen ? 64 : 0));
        } else {
          s[row].third[m][i] = static_cast<std::uint8_t>(pixel);
          s[row].thirdMask[m] |= std::uint64_t{1} << i;
        }
      }
    }
  }
  return s;
}();

struct Across512 {
  __m512i centre, half, odd;
};

ZC9_AVX512 inline Across512 AcrossOf512(const std::uint8_t* p) {
  __m512i left = _mm512_loadu_si512(p - 1), centre = _mm512_loadu_si512(p), right = _mm512_loadu_si512(p + 1);
  // Loaded once: left to itself the compiler loads them again for each use
  // (the asm statement hides where they came from), and a load across two
  // cache lines costs as much as the arithmetic.
  asm("" : "+v"(left), "+v"(centre), "+v"(right));
  return {centre, _mm512_avg_epu8(left, right), _mm512_xor_si512(left, right)};
}

// Quarter's rule in 64 bytes, its logic in ternary steps: (a ^ b) & c is
// 0x28, (a | b) & c 0xA8 and a | (b ^ c) 0xF6 in their truth tables.
ZC9_AVX512 inline __m512i Quarter512(__m512i halfAb, __m512i oddAb, __m512i halfCd, __m512i oddCd,
                                     __m512i bit) {
  const __m512i differ = _mm512_ternarylogic_epi32(halfAb, halfCd, bit, 0x28);
  const __m512i rounded = _mm512_ternarylogic_epi32(oddAb, oddCd, differ, 0xA8);
  return _mm512_sub_epi8(_mm512_avg_epu8(halfAb, halfCd), rounded);
}

// Quarter512 of a, b (from their mean and the low bit of a ^ b) and of c,
// d, given themselves.
ZC9_AVX512 inline __m512i QuarterWith512(__m512i halfAb, __m512i oddAb, __m512i c, __m512i d, __m512i bit) {
  const __m512i halfCd = _mm512_avg_epu8(c, d);
  const __m512i differ = _mm512_ternarylogic_epi32(halfAb, halfCd, bit, 0x28);
  const __m512i odd = _mm512_ternarylogic_epi32(oddAb, c, d, 0xF6);
  return _mm512_sub_epi8(_mm512_avg_epu8(halfAb, halfCd), _mm512_and_si512(odd, differ));
}

// kSpread64 in registers, for either kind of row.
struct Spreading512 {
  __m512i own[2][3], third[2][3];
  __mmask64 thirdMask[2][3];
};

ZC9_AVX512 inline Spreading512 SpreadingOf512() {
  Spreading512 s;
  for (int row = 0; row < 2; ++row) {
    for (int m = 0; m < 3; ++m) {
      s.own[row][m] = _mm512_loadu_si512(kSpread64[row].own[m].data());
      s.third[row][m] = _mm512_loadu_si512(kSpread64[row].third[m].data());
      s.thirdMask[row][m] = kSpread64[row].thirdMask[m];
    }
  }
  return s;
}

// StoreRgb's 64 pixels.
template <int kOwn>
ZC9_AVX512 inline void StoreRgb512(const Across512& above, const Across512& mid, const Across512& below,
                                   __mmask64 green, __m512i bit, const Spreading512& s, std::uint8_t* out) {
  constexpr int kRow = kOwn == kRed ? 0 : 1;
  const __m512i halfAlong = _mm512_avg_epu8(above.centre, below.centre);
  const __m512i cross = QuarterWith512(mid.half, mid.odd, above.centre, below.centre, bit);
  const __m512i diagonal = Quarter512(above.half, above.odd, below.half, below.odd, bit);
  const __m512i own = _mm512_mask_blend_epi8(green, mid.centre, mid.half);
  const __m512i g = _mm512_mask_blend_epi8(green, cross, mid.centre);
  const __m512i other = _mm512_mask_blend_epi8(green, diagonal, halfAlong);
  for (int m = 0; m < 3; ++m) {
    const __m512i part = _mm512_mask_permutexvar_epi8(_mm512_permutex2var_epi8(own, s.own[kRow][m], g),
                                                      s.thirdMask[kRow][m], s.third[kRow][m], other);
    _mm512_storeu_si512(out + 64 * m, part);
  }
}

struct InnerRows512 {
  const std::uint8_t *up, *row, *down, *after;
  std::uint8_t *out, *outNext;
  __mmask64 green[2];  // the green columns among x + i for even and odd x
  __m512i bit;
  Spreading512 spreading;
};

template <int kOwn>
ZC9_AVX512 inline void InnerStep512(const InnerRows512& r, std::int32_t x) {
  const Across512 a = AcrossOf512(r.up + x), b = AcrossOf512(r.row + x), c = AcrossOf512(r.down + x);
  const __mmask64 green = r.green[x & 1];
  StoreRgb512<kOwn>(a, b, c, green, r.bit, r.spreading, r.out + 3 * static_cast<std::size_t>(x));
  if (r.after) {
    StoreRgb512<2 - kOwn>(b, c, AcrossOf512(r.after + x), static_cast<__mmask64>(~green), r.bit, r.spreading,
                          r.outNext + 3 * static_cast<std::size_t>(x));
  }
}

// InnerRgb8Avx2 64 pixels at a time; rows narrower than a step go to it.
template <int kOwn>
ZC9_AVX512 std::int32_t InnerRgb8Avx512(const std::uint8_t* up, const std::uint8_t* row,
                                        const std::uint8_t* down, const std::uint8_t* after,
                                        std::int32_t width, bool greenEven, std::uint8_t* out,
                                        std::uint8_t* outNext) {
  if (width < 66) return InnerRgb8Avx2<kOwn>(up, row, down, after, width, greenEven, out, outNext);
  constexpr __mmask64 kEven = 0x5555555555555555u;
  static const Spreading512 kSpreading = SpreadingOf512();
  InnerRows512 r{up, row, down, after, out, outNext, {}, _mm512_set1_epi8(1), kSpreading};
  r.green[0] = greenEven ? kEven : ~kEven;
  r.green[1] = greenEven ? ~kEven : kEven;
  // As InnerRgb8Avx2, on 64-byte boundaries (43 is 1 / 3 modulo 64).
  const auto aligned = static_cast<std::int32_t>((0 - reinterpret_cast<std::uintptr_t>(out)) * 43 % 64);
  const std::int32_t last = width - 65;
  InnerStep512<kOwn>(r, 1);
  for (std::int32_t x = aligned < 2 ? aligned + 64 : aligned; x < last; x += 64) InnerStep512<kOwn>(r, x);
  InnerStep512<kOwn>(r, last);
  return width - 1;
}
#undef ZC9_AVX512
#endif

// Demosaics row after row; rows(y) gives row y (asked for in increasing y,
// each row no sooner than the one before it is done with, so a source may
// keep three rows only; 8-bit mosaics, whose rows are the frame's own, are
// asked for one row further ahead too).
// outRow(y) gives where row y's 3 x width bytes go, and rowDone(y) is called
// once row y is complete there (the AVX2 code writes into the next row's
// place before its own turn, so two places must be apart at a time).
template <typename T, typename Rows, typename ToByte, typename OutRow, typename RowDone>
void Demosaic(const Cell& cell, std::int32_t width, std::int32_t height, Rows&& rows, const ToByte& toByte,
              const OutRow& outRow, const RowDone& rowDone, RowPath path) {
  constexpr bool kBytes = std::is_same_v<T, std::uint8_t>;
  // For 8-bit mosaics: three planes and the green columns of either parity.
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> planes(kBytes ? w * 5 : 0);
  for (std::size_t x = 0; x < planes.size() / 5; ++x) {
    planes[3 * w + x] = x % 2 == 0 ? 0xFF : 0;
    planes[4 * w + x] = x % 2 == 1 ? 0xFF : 0;
  }
  // The AVX2 code makes the inner pixels of two rows at once: the second of
  // them, and how far it got.
  [[maybe_unused]] std::int32_t pairedRow = -1, pairedX = 1;
  const T* up = nullptr;
  const T* row = rows(0);
  for (std::int32_t y = 0; y < height; ++y) {
    const T* down = y + 1 < height ? rows(y + 1) : nullptr;
    std::uint8_t* out = outRow(y);
    // The row's colours: whether green stands in its even columns, and its
    // non-green colour.
    const int first = cell[y & 1][0], second = cell[y & 1][1];
    const bool greenEven = first == kGreen;
    const int own = greenEven ? second : first;
    if (up && down && width >= 3) {
      const std::int32_t end = width - 1;
      SidePixel(greenEven, own, up, row, down, 0, 1, toByte, out);
      if constexpr (kBytes) {
        std::uint8_t* p = planes.data();
        std::int32_t x = 1;
#ifdef ZC9_AVX2_CODE
        if (y == pairedRow) {
          x = pairedX;
        } else if (UseAvx2(path)) {
          // With a row below the next one, the next row's inner pixels too.
          const std::uint8_t* after = y + 2 < height ? rows(y + 2) : nullptr;
          std::uint8_t* next = after ? outRow(y + 1) : nullptr;
          if (imaging::UseAvx512(path)) {
            x = own == kRed ? InnerRgb8Avx512<kRed>(up, row, down, after, width, greenEven, out, next)
                            : InnerRgb8Avx512<kBlue>(up, row, down, after, width, greenEven, out, next);
          } else {
            x = own == kRed ? InnerRgb8Avx2<kRed>(up, row, down, after, width, greenEven, out, next)
                            : InnerRgb8Avx2<kBlue>(up, row, down, after, width, greenEven, out, next);
          }
          if (after) {
            pairedRow = y + 1;
            pairedX = x;
          }
        }
#else
        (void)path;
#endif
        if (x < end) {
          InnerPlanes8(up, row, down, p + (greenEven ? 3 : 4) * w, x, width, p, p + w, p + 2 * w);
          Interleave(own == kRed ? p : p + 2 * w, p + w, own == kRed ? p + 2 * w : p, x, end, out);
        }
      } else if (own == kRed) {
        greenEven ? InnerRow<kRed, 0>(up, row, down, width, toByte, out)
                  : InnerRow<kRed, 1>(up, row, down, width, toByte, out);
      } else {
        greenEven ? InnerRow<kBlue, 0>(up, row, down, width, toByte, out)
                  : InnerRow<kBlue, 1>(up, row, down, width, toByte, out);
      }
      SidePixel(greenEven == (end % 2 == 0), own, up, row, down, end, end - 1, toByte, out + 3 * end);
    } else if ((up || down) && width >= 3) {
      OuterRow(greenEven, own, row, up ? up : down, width, toByte, out);
      EdgePixel(cell, up, row, down, 0, y, width, toByte, out);
      EdgePixel(cell, up, row, down, width - 1, y, width, toByte, out + 3 * (width - 1));
    } else {
      for (std::int32_t x = 0; x < width; ++x)
        EdgePixel(cell, up, row, down, x, y, width, toByte, out + 3 * x);
    }
    rowDone(y);
    up = row;
    row = down;
  }
}

}  // namespace

std::span<const PixelFormatInfo> HandledPixelFormats() { return kFormats; }

const PixelFormatInfo* FindPixelFormat(std::string_view name) {
  for (const PixelFormatInfo& f : kFormats) {
    if (EqualsNoCase(f.name, name)) return &f;
  }
  return nullptr;
}

const PixelFormatInfo* FindPixelFormat(std::uint32_t code) {
  for (const PixelFormatInfo& f : kFormats) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

ImageType ImageTypeOf(const PixelFormatInfo& f, bool demosaic) {
  switch (f.layout) {
    case PixelLayout::kMono8:
      return {PixelType::kGray8, 8};
    case PixelLayout::kBayer8:
      return demosaic ? ImageType{PixelType::kRgb8, 8} : ImageType{PixelType::kGray8, 8};
    case PixelLayout::kBayer16:
      return demosaic ? ImageType{PixelType::kRgb8, 8} : ImageType{PixelType::kGray16, f.bits};
    case PixelLayout::kRgb8:
    case PixelLayout::kBgr8:
      return {PixelType::kRgb8, 8};
    case PixelLayout::kMono16:
    case PixelLayout::kPacked:
    case PixelLayout::kGigePacked:
      break;
  }
  return {PixelType::kGray16, f.bits};
}

std::size_t FrameBytes(const PixelFormatInfo& f, std::int32_t width, std::int32_t height) {
  const std::size_t pixels = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
  switch (f.layout) {
    case PixelLayout::kMono8:
    case PixelLayout::kBayer8:
      return pixels;
    case PixelLayout::kMono16:
    case PixelLayout::kBayer16:
      return pixels * 2;
    case PixelLayout::kPacked:
      return (pixels * static_cast<std::size_t>(f.bits) + 7) / 8;
    case PixelLayout::kGigePacked:
      // An odd last pixel ends after its group's second byte.
      return pixels / 2 * 3 + (pixels % 2) * 2;
    case PixelLayout::kRgb8:
    case PixelLayout::kBgr8:
      return pixels * 3;
  }
  return pixels;
}

bool FrameIsImage(const PixelFormatInfo& f, bool demosaic) {
  // 16 bits of 16 are the buffer's native samples as they come, where the
  // machine is little-endian as the frame is.
  const bool native16 =
      f.bits == 16 && std::endian::native == std::endian::little &&
      (f.layout == PixelLayout::kMono16 || (f.layout == PixelLayout::kBayer16 && !demosaic));
  return native16 || f.layout == PixelLayout::kMono8 || f.layout == PixelLayout::kRgb8 ||
         (f.layout == PixelLayout::kBayer8 && !demosaic);
}

void ConvertFrame(const PixelFormatInfo& f, bool demosaic, const std::uint8_t* from, std::int32_t width,
                  std::int32_t height, std::uint8_t* to, std::size_t toStride, RowPath path) {
  ConvertFramePart(f, demosaic, from, width, height, {0, 0, width, height}, to, toStride, path);
}

namespace {

// Samples of `bits` (1 to 16) brought to 8 bits, rounded: a table for each
// depth, made once, and not again for each frame or CHUNK window.
const std::uint8_t* EightBitsOf(std::int32_t bits) {
  static std::array<std::once_flag, 17> made;
  static std::array<std::array<std::uint8_t, 65536>, 17> tables;  // indexed by the depth
  const auto at = static_cast<std::size_t>(bits);
  std::call_once(made[at], [at] {
    const std::uint32_t max = (1u << at) - 1;
    for (std::uint32_t v = 0; v <= max; ++v)
      tables[at][v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  });
  return tables[at].data();
}

}  // namespace

void ConvertFramePart(const PixelFormatInfo& f, bool demosaic, const std::uint8_t* from, std::int32_t width,
                      std::int32_t height, const FramePart& part, std::uint8_t* to, std::size_t toStride,
                      RowPath path) {
  if (width <= 0 || height <= 0 || part.width <= 0 || part.height <= 0 || part.x < 0 || part.y < 0 ||
      part.width > width - part.x || part.height > height - part.y) {
    return;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto partW = static_cast<std::size_t>(part.width);
  const auto rowOf = [&](std::int32_t y) { return to + static_cast<std::size_t>(y) * toStride; };
  // Pixel (x, y) of the part is pixel n of the frame.
  const auto pixelAt = [&](std::int32_t y) {
    return static_cast<std::size_t>(part.y + y) * w + static_cast<std::size_t>(part.x);
  };
  const bool mosaic = f.layout == PixelLayout::kBayer8 || f.layout == PixelLayout::kBayer16;

  if (FrameIsImage(f, demosaic)) {
    const auto pixel = static_cast<std::size_t>(components::BytesPerPixel(ImageTypeOf(f, demosaic).type));
    const std::size_t bytes = partW * pixel;
    if (toStride == bytes && part.width == width) {
      std::memcpy(to, from + pixelAt(0) * pixel, bytes * part.height);
    } else {
      for (std::int32_t y = 0; y < part.height; ++y) std::memcpy(rowOf(y), from + pixelAt(y) * pixel, bytes);
    }
    return;
  }
  if (f.layout == PixelLayout::kBgr8) {
    for (std::int32_t y = 0; y < part.height; ++y) {
      const std::uint8_t* in = from + pixelAt(y) * 3;
      std::uint8_t* out = rowOf(y);
      for (std::size_t x = 0; x < partW; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
    return;
  }
  if (mosaic && demosaic) {
    // The part and the frame's pixels around it (its neighbours), as a frame
    // of its own: its edges that are not the frame's are made and dropped.
    const std::int32_t bx = std::max(0, part.x - 1), by = std::max(0, part.y - 1);
    const std::int32_t bw = std::min(width, part.x + part.width + 1) - bx;
    const std::int32_t bh = std::min(height, part.y + part.height + 1) - by;
    const Cell frameCell = CellOf(f.order);
    Cell cell{};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) cell[r][c] = frameCell[(by + r) & 1][(bx + c) & 1];
    const bool whole = bw == part.width && bh == part.height;
    // Rows of a band wider or taller than the part are made in two places of
    // their own, then the part's pixels copied out.
    const std::size_t bandBytes = static_cast<std::size_t>(bw) * 3;
    std::vector<std::uint8_t> band(whole ? 0 : 2 * bandBytes);
    const auto outRow = [&](std::int32_t y) {
      return whole ? rowOf(y) : band.data() + static_cast<std::size_t>(y & 1) * bandBytes;
    };
    const auto rowDone = [&](std::int32_t y) {
      const std::int32_t partRow = by + y - part.y;
      if (whole || partRow < 0 || partRow >= part.height) return;
      std::memcpy(rowOf(partRow), outRow(y) + static_cast<std::size_t>(part.x - bx) * 3, partW * 3);
    };
    const std::size_t bandFirst = static_cast<std::size_t>(by) * w + static_cast<std::size_t>(bx);
    if (f.layout == PixelLayout::kBayer8) {
      Demosaic<std::uint8_t>(
          cell, bw, bh, [&](std::int32_t y) { return from + bandFirst + static_cast<std::size_t>(y) * w; },
          [](std::uint8_t v) { return v; }, outRow, rowDone, path);
      return;
    }
    // Three rows of samples at a time, demosaiced at their own depth and
    // only then brought to 8 bits.
    const auto bandW = static_cast<std::size_t>(bw);
    std::vector<std::uint16_t> ring(bandW * 3);
    const std::uint8_t* to8 = EightBitsOf(f.bits);
    Demosaic<std::uint16_t>(
        cell, bw, bh,
        [&](std::int32_t y) {
          std::uint16_t* r = ring.data() + static_cast<std::size_t>(y % 3) * bandW;
          UnpackPixels(f, from, bandFirst + static_cast<std::size_t>(y) * w, bw, r, path);
          return static_cast<const std::uint16_t*>(r);
        },
        [to8](std::uint16_t v) { return to8[v]; }, outRow, rowDone, path);
    return;
  }
  // Deep grey: each row unpacked where it is still in the cache, then copied.
  std::vector<std::uint16_t> samples(partW);
  for (std::int32_t y = 0; y < part.height; ++y) {
    UnpackPixels(f, from, pixelAt(y), part.width, samples.data(), path);
    std::memcpy(rowOf(y), samples.data(), partW * 2);
  }
}

}  // namespace genicam
