#pragma once

// How the text of an INI file is read: its encoding, its lines, sections,
// keys and values. The platform's profile reader and the camera's settings
// parser both read through this, so that they can never see two different
// files in the same bytes. Needs nothing but the standard library.

#include <cstddef>
#include <cstdint>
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
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const std::uint32_t hash = static_cast<std::uint32_t>(HashNoCase(name));
    std::size_t i = Home(hash);
    for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1)) {
      if (const Entry* e = Match(slots_[i], hash, name)) return e->value;
    }
    entries_.push_back({name, std::move(value), hash});
    slots_[i] = std::uint64_t{hash} << 32 | entries_.size();
    return std::nullopt;
  }
  // The name's first value, or nothing.
  std::optional<Value> Find(std::string_view name) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t hash = static_cast<std::uint32_t>(HashNoCase(name));
    for (std::size_t i = Home(hash); slots_[i] != 0; i = (i + 1) & (slots_.size() - 1)) {
      if (const Entry* e = Match(slots_[i], hash, name)) return e->value;
    }
    return std::nullopt;
  }

 private:
  struct Entry {
    std::string_view name;
    Value value;
    std::uint32_t hash;
  };

  // A slot holds the name's hash in its upper half and its entry's number
  // from 1 in the lower one; 0 is a free slot.
  const Entry* Match(std::uint64_t slot, std::uint32_t hash, std::string_view name) const {
    if (static_cast<std::uint32_t>(slot >> 32) != hash) return nullptr;
    const Entry& e = entries_[static_cast<std::uint32_t>(slot) - 1];
    return EqualsNoCase(e.name, name) ? &e : nullptr;
  }

  // The first slot to try: the hash's bits mixed, so that names differing
  // only in their last characters (S1, S2, ...) spread over the table.
  std::size_t Home(std::uint32_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{hash} * 0x9E3779B97F4A7C15u) >> (64 - bits_));
  }

  void Grow() {
    bits_ = slots_.empty() ? 4 : bits_ + 1;
    slots_.assign(std::size_t{1} << bits_, 0);
    for (std::size_t n = 0; n < entries_.size(); ++n) {
      const std::uint32_t hash = entries_[n].hash;
      std::size_t i = Home(hash);
      while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = std::uint64_t{hash} << 32 | (n + 1);
    }
  }

  std::vector<Entry> entries_;        // in the order added
  std::vector<std::uint64_t> slots_;  // 2 to the power bits_ of them, at most half used
  int bits_ = 0;
};

// One line that holds something.
struct Line {
  enum class Kind { kSection, kKey };

  std::size_t number = 0;  // from 1; CR LF ends one line, so does a lone CR or LF
  Kind kind = Kind::kKey;
  std::string_view text;   // the whole line without the blanks around it
  std::string_view name;   // the section's or the key's name, without blanks, up to a NUL
  std::string_view value;  // key lines: after the first '=', without blanks, up to a NUL
  bool hasValue = false;   // key lines: the line has an '='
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
  std::size_t LineEnd();

  std::string_view rest_;
  std::size_t number_ = 0;
  // The first LF at or after the rest's start, or its end; nothing before
  // the first line is read.
  const char* nextLf_ = nullptr;
};

// A value with one pair of matching quotes (both " or both ') around it
// taken off.
std::string_view Unquoted(std::string_view value);

// What the platform's profile call hands back for a value when its buffer
// holds `bufferSize` bytes with the closing NUL. A quoted value loses its
// opening quote; the rest is cut to bufferSize - 1 bytes and, when it was at
// most bufferSize bytes long, loses its last byte as well: the closing quote,
// or, for exactly bufferSize - 1 bytes inside the quotes, the last of those,
// as that call does. A UTF-8 character is never split.
std::string ProfileValue(std::string_view value, std::size_t bufferSize);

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
