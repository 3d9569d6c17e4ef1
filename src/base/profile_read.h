#pragma once

#include <string>
#include <string_view>

namespace platform {

// Reads one value of an INI file the way the video settings file needs it:
// section and key matched without regard to case, at most 255 bytes of value,
// `fallback` when the file, the section or the key is missing.
std::string ReadProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                              std::string_view path);
// The text of an INI file as ReadProfileString reads it, for looking up many
// values with ini::ProfileStringInText from one reading of the file; empty
// for a file that cannot be read.
std::string ReadProfileText(std::string_view path);

}  // namespace platform
