#include "files/sample_depth_tags.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace imaging {
namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t Big32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void PutBig32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A TIFF file's numbers in its own byte order.
struct TiffOrder {
  bool little = true;
  std::uint32_t Get(const std::vector<std::uint8_t>& b, std::size_t at, int size) const {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
      const std::uint32_t byte = b[at + static_cast<std::size_t>(little ? i : size - 1 - i)];
      v |= byte << (8 * i);
    }
    return v;
  }
  void Put(std::uint8_t* p, std::uint32_t v, int size) const {
    for (int i = 0; i < size; ++i) {
      p[little ? i : size - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
  }
};

constexpr std::uint16_t kMaxSampleValueTag = 281;
constexpr std::uint16_t kShortType = 3;

}  // namespace

bool AddPngSignificantBits(std::vector<std::uint8_t>& png, int bits) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, then IHDR: length 13, type, 13 bytes of data, CRC.
  constexpr std::size_t kIhdrEnd = 8 + 4 + 4 + 13 + 4;
  if (bits < 1 || bits > 16 || png.size() < kIhdrEnd || std::memcmp(png.data(), kSignature, 8) != 0 ||
      Big32(png.data() + 8) != 13 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
    return false;
  }
  const std::uint8_t colourType = png[8 + 8 + 9];
  if (colourType != 0) return false;  // greyscale without alpha: one byte of sBIT
  // Length 1, the type, the one byte, the CRC of type and byte.
  std::uint8_t chunk[4 + 4 + 1 + 4] = {0, 0, 0, 1, 's', 'B', 'I', 'T', static_cast<std::uint8_t>(bits)};
  PutBig32(chunk + 9, Crc32(chunk + 4, 5));
  png.insert(png.begin() + kIhdrEnd, std::begin(chunk), std::end(chunk));
  return true;
}

bool AddTiffMaxSampleValue(std::vector<std::uint8_t>& tiff, std::uint16_t maxValue) {
  if (tiff.size() < 8) return false;
  TiffOrder order;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    order.little = true;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    order.little = false;
  } else {
    return false;
  }
  if (order.Get(tiff, 2, 2) != 42) return false;
  const std::size_t ifd = order.Get(tiff, 4, 4);
  if (ifd + 2 > tiff.size()) return false;
  const std::size_t count = order.Get(tiff, ifd, 2);
  if (ifd + 2 + count * 12 + 4 > tiff.size()) return false;

  // The entries, the new one in its place by tag number (the old one, if
  // any, replaced); values that do not fit an entry stay where they are.
  std::vector<std::array<std::uint8_t, 12>> entries;
  bool placed = false;
  std::array<std::uint8_t, 12> added{};
  order.Put(added.data(), kMaxSampleValueTag, 2);
  order.Put(added.data() + 2, kShortType, 2);
  order.Put(added.data() + 4, 1, 4);
  order.Put(added.data() + 8, maxValue, 2);
  for (std::size_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, 12> e{};
    std::copy_n(tiff.begin() + static_cast<std::ptrdiff_t>(ifd + 2 + i * 12), 12, e.begin());
    const std::uint32_t tag = order.Get(tiff, ifd + 2 + i * 12, 2);
    if (!placed && tag >= kMaxSampleValueTag) {
      entries.push_back(added);
      placed = true;
      if (tag == kMaxSampleValueTag) continue;
    }
    entries.push_back(e);
  }
  if (!placed) entries.push_back(added);
  const std::uint32_t next = order.Get(tiff, ifd + 2 + count * 12, 4);

  // The new directory on a word boundary at the end.
  if (tiff.size() % 2 != 0) tiff.push_back(0);
  const std::size_t at = tiff.size();
  if (at + 2 + entries.size() * 12 + 4 > 0xFFFFFFFFu) return false;
  tiff.resize(at + 2 + entries.size() * 12 + 4);
  order.Put(tiff.data() + at, static_cast<std::uint32_t>(entries.size()), 2);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::copy(entries[i].begin(), entries[i].end(),
              tiff.begin() + static_cast<std::ptrdiff_t>(at + 2 + i * 12));
  }
  order.Put(tiff.data() + at + 2 + entries.size() * 12, next, 4);
  order.Put(tiff.data() + 4, static_cast<std::uint32_t>(at), 4);
  return true;
}

}  // namespace imaging
