#pragma once

// How the text of an INI file is read: its encoding, its lines, sections,
// keys and values. The platform's profile reader and the camera's settings
// parser both read through this, so that they can never see two different
// files in the same bytes. Needs nothing but the standard library.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ini {

// The file's text in the program's 8-bit encoding (UTF-8): UTF-16 with a
// byte-order mark (either order) is converted, a UTF-8 byte-order mark
// dropped, and anything else taken byte for byte.
std::string DecodeText(std::string_view bytes);

// True when the bytes start with a UTF-16 byte-order mark.
bool StartsUtf16(std::string_view bytes);

// Blanks as the reader sees them around lines, names and values: space, tab,
// line feed, vertical tab, form feed and carriage return.
bool IsBlank(char c);
std::string_view Trim(std::string_view s);

// Names are compared with ASCII letters folded; every other byte must match.
bool EqualsNoCase(std::string_view a, std::string_view b);

// One line that holds something.
struct Line {
  enum class Kind { kSection, kKey };

  std::size_t number = 0;  // from 1; CR LF ends one line, so does a lone CR or LF
  Kind kind = Kind::kKey;
  std::string_view text;   // the whole line without the blanks around it
  std::string_view name;   // the section's or the key's name, without blanks, up to a NUL
  std::string_view value;  // key lines: after the first '=', without blanks, up to a NUL
  bool has_value = false;  // key lines: the line has an '='
  std::string_view after;  // section lines: what follows the last ']'
};

// Walks the lines of decoded text. Blank lines are skipped. A line that
// starts with '[' and holds a ']' is a section, named by what lies between
// the '[' and the last ']'; every other line is a key, with or without a
// value. Comment lines are not told apart: to this reader "; x=1" is a key
// named "; x", which no one asks for.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}
  bool Next(Line& line);

 private:
  std::string_view rest_;
  std::size_t number_ = 0;
};

// A value with one pair of matching quotes (both " or both ') around it
// taken off.
std::string_view Unquoted(std::string_view value);

// What the platform's profile call hands back for a value when its buffer
// holds `buffer_size` bytes with the closing NUL. A quoted value loses its
// opening quote; the rest is cut to buffer_size - 1 bytes and, when it was at
// most buffer_size bytes long, loses its last byte as well: the closing quote,
// or, for exactly buffer_size - 1 bytes inside the quotes, the last of those,
// as that call does. A UTF-8 character is never split.
std::string ProfileValue(std::string_view value, std::size_t buffer_size);

// The longest section or key name the profile call takes; a longer one
// gives the default.
inline constexpr std::size_t kMaxProfileName = 32766;

// The raw value of `key` in the first section named `section` of decoded
// text, or nothing when the section or the key is missing or the key's line
// has no '='. Keys before the first section are in the section named "".
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key);

// The profile call on decoded text: the names' blanks taken off, the value
// looked up and cut as with a buffer of 256 bytes; `fallback` when the value
// is missing or a name is too long.
std::string ProfileStringInText(std::string_view text, std::string_view section, std::string_view key,
                                std::string_view fallback);

// The same on a file's bytes, decoded first.
std::string ProfileString(std::string_view bytes, std::string_view section, std::string_view key,
                          std::string_view fallback);

}  // namespace platform::ini
