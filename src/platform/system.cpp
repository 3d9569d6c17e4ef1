#include "platform/system.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include <QCoreApplication>

#include "platform/ui.h"

namespace platform {
namespace {

// More than any settings file needs; a larger file is read only this far.
constexpr std::size_t kMaxProfileBytes = 4u << 20;
constexpr std::size_t kMaxValueBytes = 255;

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The first kMaxProfileBytes of a regular file; nothing for anything else.
std::optional<std::string> ReadSmallFile(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path file{std::string(path)};
  if (path.empty() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // In pieces: the size a file claims is not always what it holds (/proc).
  std::string data;
  char piece[64 * 1024];
  while (data.size() < kMaxProfileBytes && in) {
    in.read(piece, static_cast<std::streamsize>(std::min(sizeof piece, kMaxProfileBytes - data.size())));
    data.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  if (data.size() == kMaxProfileBytes && in.peek() != std::char_traits<char>::eof()) {
    // The last line was cut at the limit: it is not there at all.
    const auto lastBreak = data.find_last_of('\n');
    data.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  }
  return data;
}

// At most `limit` bytes, without splitting a UTF-8 sequence.
std::string Truncated(std::string_view value, std::size_t limit) {
  if (value.size() <= limit) return std::string(value);
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return std::string(value.substr(0, end));
}

}  // namespace

std::string ModuleFileName() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.string();
  if (QCoreApplication::instance() != nullptr) {
    return QCoreApplication::applicationFilePath().toStdString();
  }
  return {};
}

std::string ApplicationName() {
  const std::string path = ModuleFileName();
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? std::string("VideoZC9WOI") : name;
}

std::string FolderOf(std::string_view path) {
  const auto separator = path.find_last_of("/\\");
  if (separator == std::string_view::npos) return {};
  // The root keeps its separator: "/" is a folder, "" would be the current one.
  if (separator == 0) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, separator));
}

std::string ReadProfileString(std::string_view section, std::string_view key,
                              std::string_view fallback, std::string_view path) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty()) return std::string(fallback);
  const std::optional<std::string> data = ReadSmallFile(path);
  if (!data) return std::string(fallback);

  std::string_view text = *data;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  // Every section of the name counts, in file order; the first key found wins.
  bool inSection = false;
  while (!text.empty()) {
    const auto lineEnd = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, lineEnd));
    text.remove_prefix(std::min(lineEnd + 1, text.size()));

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      const std::string_view name =
          Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      inSection = EqualsNoCase(name, section);
      continue;
    }
    if (!inSection) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualsNoCase(Trim(line.substr(0, equals)), key)) continue;

    std::string_view value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return Truncated(value, kMaxValueBytes);
  }
  return std::string(fallback);
}

void Sleep(int milliseconds) { CurrentUi().Sleep(milliseconds); }

int GetSystemMetric(int index) {
  switch (index) {
    case kSmCxIcon:
    case kSmCyIcon: return 32;
    case kSmCxSmIcon:
    case kSmCySmIcon: return 16;
    default: return 0;
  }
}

}  // namespace platform
