#include "base/error_text.h"

#include <cstddef>
#include <string>

#include "base/component.h"

namespace imaging {
namespace {

// The length of the well-formed UTF-8 character at `at`, or 0.
std::size_t CharLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// Each byte that is not part of a UTF-8 character becomes '?'; the rest of
// the text (a Japanese reason around a value in another code page) is kept.
std::string Readable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharLength(text, at);
    if (length == 0) {
      out += '?';
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

platform::CountedString ToCounted(const std::string& text) {
  try {
    return platform::CountedString::FromText(text);
  } catch (const platform::ComponentError&) {
  }
  try {
    return platform::CountedString::FromText(Readable(text));
  } catch (const platform::ComponentError&) {
    std::string ascii = text;
    for (char& c : ascii) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return platform::CountedString::FromText(ascii);
  }
}

}  // namespace

platform::Status GiveErrorText(const std::string& error, platform::CountedString* text) {
  if (!text) return platform::E_POINTER;
  try {
    *text = ToCounted(error);
  } catch (...) {
    return platform::E_OUTOFMEMORY;
  }
  return platform::S_OK;
}

}  // namespace imaging
