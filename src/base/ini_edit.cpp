#include "base/ini_edit.h"

#include <algorithm>
#include <cstddef>

#include "base/ini_text.h"

namespace platform::ini {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

struct Edit {
  std::size_t at = 0;      // where the replaced bytes start
  std::size_t length = 0;  // how many are replaced (0: an insertion)
  std::string with;
};

// The line end that new lines get: the file's first one.
std::string_view LineEndOf(std::string_view bytes) {
  const std::size_t at = bytes.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\n";
  if (bytes[at] == '\r') return bytes.compare(at, 2, "\r\n") == 0 ? "\r\n" : "\r";
  return "\n";
}

// Where a line's own bytes end: its trailing blanks included, its line end not.
std::size_t EndOfLine(std::string_view bytes, std::size_t from) {
  return std::min(bytes.find_first_of("\r\n", from), bytes.size());
}

// The replacement of a key line's value. The key's name, the '=' and the
// blanks around the value stay; so do quotes the readers take off.
Edit ReplaceValue(std::string_view bytes, const Line& line, std::string_view value) {
  const std::size_t start = static_cast<std::size_t>(line.text.data() - bytes.data());
  const std::size_t end = start + line.text.size();
  if (!line.hasValue) {
    // A key without '=' hides the key's later lines from the readers: it
    // becomes the key with its value.
    return {start, line.text.size(), std::string(line.text) + "=" + std::string(value)};
  }
  std::size_t from = start + line.text.find('=') + 1;
  while (from < end && IsBlank(bytes[from])) ++from;
  const std::string_view old = bytes.substr(from, end - from);
  if (Unquoted(old).size() != old.size()) {
    return {from + 1, old.size() - 2, std::string(value)};
  }
  return {from, old.size(), std::string(value)};
}

// How many lines end in `s`: CR LF counts once.
std::size_t LineEndsIn(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' || (s[i] == '\r' && s.compare(i, 2, "\r\n") != 0)) ++n;
  }
  return n;
}

}  // namespace

std::string WithValues(std::string_view bytes, std::string_view section,
                       const std::vector<KeyValue>& values) {
  const std::size_t textStart = bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  const std::string_view lineEnd = LineEndOf(bytes);
  std::vector<Edit> edits;
  std::vector<bool> given(values.size(), false);
  bool inside = false;
  bool found = false;
  std::size_t insertAt = 0;  // after the section's last key line
  bool keySeen = false;

  LineReader reader(bytes.substr(textStart));
  Line line;
  while (reader.Next(line)) {
    const std::size_t lineStart = static_cast<std::size_t>(line.text.data() - bytes.data());
    if (line.kind == Line::Kind::kSection) {
      if (inside) break;  // only the first section of the name counts
      inside = !found && EqualsNoCase(line.name, section);
      found = found || inside;
      if (inside) insertAt = EndOfLine(bytes, lineStart + line.text.size());
      continue;
    }
    if (!inside) continue;
    const bool comment = line.text.front() == ';' || line.text.front() == '#';
    if (comment) {
      if (!keySeen) insertAt = EndOfLine(bytes, lineStart + line.text.size());
      continue;
    }
    keySeen = true;
    insertAt = EndOfLine(bytes, lineStart + line.text.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!given[i] && EqualsNoCase(line.name, values[i].key)) {
        given[i] = true;
        edits.push_back(ReplaceValue(bytes, line, values[i].value));
        break;
      }
    }
  }

  std::string added;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (given[i]) continue;
    if (found) added += lineEnd;
    added += values[i].key + "=" + values[i].value;
    if (!found) added += lineEnd;
  }

  std::string out;
  out.reserve(bytes.size() + added.size() + 64);
  std::size_t copied = 0;
  for (const Edit& e : edits) {
    out.append(bytes.substr(copied, e.at - copied));
    out.append(e.with);
    copied = e.at + e.length;
  }
  if (found) {
    out.append(bytes.substr(copied, insertAt - copied));
    out.append(added);
    out.append(bytes.substr(insertAt));
    return out;
  }
  out.append(bytes.substr(copied));
  // The section of its own at the end, after a blank line.
  const std::string_view text = bytes.substr(textStart);
  if (!Trim(text).empty()) {
    if (text.back() != '\r' && text.back() != '\n') out += lineEnd;
    const std::string_view tail = text.substr(text.find_last_not_of(" \t\v\f\r\n") + 1);
    const bool blankLineAtEnd = LineEndsIn(tail) >= 2;
    if (!blankLineAtEnd) out += lineEnd;
  }
  out += "[" + std::string(section) + "]";
  out += lineEnd;
  out += added;
  return out;
}

}  // namespace platform::ini
