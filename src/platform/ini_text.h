#pragma once

// How the text of an INI file is read: its encoding, its lines, sections,
// keys and values. The platform's profile reader and the camera's settings
// parser both read through this, so that they can never see two different
// files in the same bytes. Needs nothing but the standard library.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A name's hash with ASCII letters folded, as EqualsNoCase compares.
std::size_t HashNoCase(std::string_view s);

// The first value given for each name (names compared as EqualsNoCase
// compares them), for the sections of a file: a hash table in one block of
// memory, so that a file of a hundred thousand sections costs a handful of
// allocations rather than one per section. Keeps views of the names.
template <typename Value>
class FirstOfName {
 public:
  // Adds the name with `value` when it is new and gives nothing; gives the
  // name's first value when it is not.
  std::optional<Value> Add(std::string_view name, Value value) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t hash = HashNoCase(name);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (!slot.used) {
        slot = {name, std::move(value), hash, true};
        ++used_;
        return std::nullopt;
      }
      if (slot.hash == hash && EqualsNoCase(slot.name, name)) return slot.value;
    }
  }
  // The name's first value, or nothing.
  std::optional<Value> Find(std::string_view name) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t hash = HashNoCase(name);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (!slot.used) return std::nullopt;
      if (slot.hash == hash && EqualsNoCase(slot.name, name)) return slot.value;
    }
  }

 private:
  struct Slot {
    std::string_view name;
    Value value{};
    std::size_t hash = 0;
    bool used = false;
  };

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    for (Slot& slot : old) {
      if (!slot.used) continue;
      std::size_t i = slot.hash & (slots_.size() - 1);
      while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::size_t used_ = 0;
};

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
  // The text after the last line given (numbered from 1 again if read anew).
  std::string_view Rest() const { return rest_; }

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

// For many look-ups in one text: the first section of each name is found in
// one walk over the text, and each look-up then reads only the lines of the
// section it asks for, so that asking for many keys of a large file takes
// about as long as reading it once. Answers as ProfileStringInText does on
// the same text, which must outlive the index.
class ProfileIndex {
 public:
  explicit ProfileIndex(std::string_view text);
  std::string ProfileString(std::string_view section, std::string_view key, std::string_view fallback) const;

 private:
  std::string_view text_;
  // What follows the line of the first section of each name.
  FirstOfName<std::string_view> sections_;
};

}  // namespace platform::ini
