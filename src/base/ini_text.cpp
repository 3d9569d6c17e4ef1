#include "base/ini_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::ini {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// What the profile call's buffer holds, the closing NUL included.
constexpr std::size_t kProfileBuffer = 256;

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 after its byte-order mark. A surrogate without its partner becomes
// U+FFFD; an odd last byte counts as a unit of its own value.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto b = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    if (i + 1 >= bytes.size()) return b(i);
    return bigEndian ? (b(i) << 8 | b(i + 1)) : (b(i + 1) << 8 | b(i));
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
  }
  return out;
}

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool StartsUtf16(std::string_view bytes) {
  return bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark);
}

std::string DecodeText(std::string_view bytes) {
  if (bytes.starts_with(kUtf16LeMark)) return FromUtf16(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BeMark)) return FromUtf16(bytes.substr(2), true);
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  return std::string(bytes);
}

// Tab, line feed, vertical tab, form feed and carriage return are 9 to 13.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::size_t HashNoCase(std::string_view s) {
  std::size_t h = 14695981039346656037u;
  for (const char c : s) {
    const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    h = (h ^ static_cast<unsigned char>(folded)) * 1099511628211u;
  }
  return h;
}

// Where the first line of the rest ends: its first CR or LF, or the end.
// The next LF is searched for once and kept while lines ending in CR come
// before it, and a CR only up to it, so that every byte is looked at a
// bounded number of times whatever the file's line endings.
std::size_t LineReader::LineEnd() {
  const char* const begin = rest_.data();
  const char* const stop = begin + rest_.size();
  if (nextLf_ == nullptr || nextLf_ < begin) {
    const void* lf = std::memchr(begin, '\n', rest_.size());
    nextLf_ = lf ? static_cast<const char*>(lf) : stop;
  }
  const auto upTo = static_cast<std::size_t>(nextLf_ - begin);
  if (const void* cr = std::memchr(begin, '\r', upTo))
    return static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
  return upTo;
}

bool LineReader::Next(Line& line) {
  while (!rest_.empty()) {
    const std::size_t end = LineEnd();
    const std::string_view text = Trim(std::string_view(rest_.data(), end));
    std::size_t skip = end;
    if (skip < rest_.size())
      skip += rest_[skip] == '\r' && skip + 1 < rest_.size() && rest_[skip + 1] == '\n' ? 2 : 1;
    rest_.remove_prefix(skip);
    ++number_;
    if (text.empty()) continue;

    // Field by field: a whole new Line costs more than the rest of the line
    // in a file of many short lines.
    line.number = number_;
    line.text = text;
    line.value = {};
    line.hasValue = false;
    line.after = {};
    // Names and values end at a NUL, but the ']' and the '=' are looked for
    // in the whole line, and the blanks are taken off before the cut.
    const std::size_t close = text.front() == '[' ? text.rfind(']') : std::string_view::npos;
    if (close != std::string_view::npos) {
      line.kind = Line::Kind::kSection;
      line.name = UpToNul(Trim(text.substr(1, close - 1)));
      line.after = text.substr(close + 1);
      return true;
    }
    line.kind = Line::Kind::kKey;
    const std::size_t equals = text.find('=');
    line.hasValue = equals != std::string_view::npos;
    line.name = UpToNul(line.hasValue ? Trim(text.substr(0, equals)) : text);
    if (line.hasValue) line.value = UpToNul(Trim(text.substr(equals + 1)));
    return true;
  }
  return false;
}

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string ProfileValue(std::string_view value, std::size_t bufferSize) {
  const std::size_t limit = bufferSize > 0 ? bufferSize - 1 : 0;
  std::string_view source = value;
  std::size_t take = std::min(source.size(), limit);
  if (Unquoted(value).size() != value.size()) {
    // The opening quote goes; the closing one is dropped as the last byte
    // copied whenever the rest is at most one byte longer than the room.
    source = value.substr(1);
    take = std::min(source.size(), limit);
    if (source.size() <= limit + 1 && take > 0) --take;
  }
  while (take > 0 && take < source.size() && IsUtf8Continuation(source[take])) --take;
  return std::string(source.substr(0, take));
}

namespace {

// `key` in the lines of `sectionText` up to the next section line.
std::optional<std::string_view> FindInSection(std::string_view sectionText, std::string_view key) {
  LineReader reader(sectionText);
  Line line;
  while (reader.Next(line)) {
    if (line.kind == Line::Kind::kSection) return std::nullopt;
    if (EqualsNoCase(line.name, key)) {
      if (!line.hasValue) return std::nullopt;
      return line.value;
    }
  }
  return std::nullopt;
}

// What ProfileStringInText makes of a value found or not.
std::string AsProfileString(std::optional<std::string_view> value, std::string_view fallback) {
  if (!value) return std::string(fallback.substr(0, kProfileBuffer - 1));
  return ProfileValue(*value, kProfileBuffer);
}

bool NamesTooLong(std::string_view section, std::string_view key) {
  return section.size() > kMaxProfileName || key.size() > kMaxProfileName;
}

}  // namespace

std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
  // Only the first section of the name is searched; the lines before any
  // section make up the first section named "".
  if (section.empty()) return FindInSection(text, key);
  LineReader reader(text);
  Line line;
  while (reader.Next(line)) {
    if (line.kind == Line::Kind::kSection && EqualsNoCase(line.name, section)) {
      return FindInSection(reader.Rest(), key);
    }
  }
  return std::nullopt;
}

ProfileIndex::ProfileIndex(std::string_view text) : text_(text) {
  LineReader reader(text);
  Line line;
  while (reader.Next(line)) {
    if (line.kind == Line::Kind::kSection) sections_.Add(line.name, reader.Rest());
  }
}

std::string ProfileIndex::ProfileString(std::string_view section, std::string_view key,
                                        std::string_view fallback) const {
  if (NamesTooLong(section, key)) return AsProfileString(std::nullopt, fallback);
  section = Trim(section);
  key = Trim(key);
  if (section.empty()) return AsProfileString(FindInSection(text_, key), fallback);
  const std::optional<std::string_view> found = sections_.Find(section);
  return AsProfileString(found ? FindInSection(*found, key) : std::nullopt, fallback);
}

std::string ProfileStringInText(std::string_view text, std::string_view section, std::string_view key,
                                std::string_view fallback) {
  if (NamesTooLong(section, key)) return AsProfileString(std::nullopt, fallback);
  return AsProfileString(FindValue(text, Trim(section), Trim(key)), fallback);
}

std::string ProfileString(std::string_view bytes, std::string_view section, std::string_view key,
                          std::string_view fallback) {
  return ProfileStringInText(DecodeText(bytes), section, key, fallback);
}

}  // namespace platform::ini
