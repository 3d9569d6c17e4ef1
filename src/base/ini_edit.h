#pragma once

// Changing values in the text of an INI file without touching anything else:
// the lines, comments, blank lines, line endings and key order that the user
// wrote stay byte for byte. Reads the file as ini_text.h does, so that the
// values written are the ones the readers then find.

#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

struct KeyValue {
  std::string key;
  std::string value;
};

// The bytes of a file with `values` set in the first section named
// `section` (names matched as the readers match them):
// - a key the section has gets the new value in place, on its first line;
//   the blanks around the value and a pair of quotes around it stay;
// - keys the section lacks are added, in the order given, after the
//   section's last key line (after its header or comments when it has none);
// - a file without the section gets it at its end, after a blank line.
// New lines end as the file's first line does (LF when it has no line end).
// Later sections of the same name, and later lines of a key in its section,
// are left as they are: the readers do not look at them.
std::string WithValues(std::string_view bytes, std::string_view section, const std::vector<KeyValue>& values);

}  // namespace platform::ini
