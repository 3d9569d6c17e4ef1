#include "base/profile_read.h"

#include "base/file_read.h"
#include "base/ini_text.h"

namespace platform {
namespace {

// More than any settings file needs; a larger file is read only this far.
constexpr std::size_t kMaxProfileBytes = 4u << 20;

}  // namespace

std::string ReadProfileText(std::string_view path) {
  const FileBytes file = ReadRegularFile(std::string(path), kMaxProfileBytes);
  if (file.fault != FileFault::kNone) return {};
  std::string text = ini::DecodeText(file.bytes);
  if (file.cut) {
    // The last line was cut at the limit: it is not there at all.
    const auto lastBreak = text.find_last_of("\r\n");
    text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  }
  return text;
}

std::string ReadProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                              std::string_view path) {
  return ini::ProfileStringInText(ReadProfileText(path), section, key, fallback);
}

}  // namespace platform
