#include "resources/version_info.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace resources {
namespace {

constexpr VersionInfo kVersion{
    .fileVersion = {1, 0, 0, 1},
    .productVersion = {1, 0, 0, 1},
    .language = 0x0411,
    .codePage = 1200,
    .companyName = "",
    .fileDescription = "ZC9カメラ取込",
    .internalName = "VideoZC9WOI",
    .legalTrademarks = "",
    .originalFilename = "VideoZC9WOI.EXE",
    .productName = "VideoZC9WOI ｱﾌﾟﾘｹｰｼｮﾝ",
    .fileVersionText = "1.0.0.1",
    .productVersionText = "1.0.0.1",
};

// The name of the Debian package; lower case, as Debian requires.
constexpr std::string_view kPackageName = "videozc9woi";

constexpr void AppendJsonString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;  // UTF-8 passes as it is
    }
  }
  out += '"';
}

constexpr void AppendMember(std::string& out, std::string_view key, std::string_view value) {
  if (out.size() > 1) out += ',';
  AppendJsonString(out, key);
  out += ':';
  AppendJsonString(out, value);
}

constexpr std::string HexNumber(int value, int digits) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 15];
  return text;
}

// The keys "type", "name" and "version" are those of the freedesktop.org
// package metadata note; the rest are the record's own texts.
constexpr std::string PackageJson() {
  std::string json = "{";
  AppendMember(json, "type", "deb");
  AppendMember(json, "name", kPackageName);
  AppendMember(json, "version", kVersion.productVersionText);
  AppendMember(json, "FileVersion", kVersion.fileVersionText);
  AppendMember(json, "ProductVersion", kVersion.productVersionText);
  AppendMember(json, "ProductName", kVersion.productName);
  AppendMember(json, "CompanyName", kVersion.companyName);
  AppendMember(json, "FileDescription", kVersion.fileDescription);
  AppendMember(json, "InternalName", kVersion.internalName);
  AppendMember(json, "OriginalFilename", kVersion.originalFilename);
  AppendMember(json, "LegalTrademarks", kVersion.legalTrademarks);
  AppendMember(json, "Translation", HexNumber(kVersion.language, 4) + HexNumber(kVersion.codePage, 4));
  json += '}';
  return json;
}

constexpr std::size_t kJsonSize = PackageJson().size();

// An ELF note: sizes and type, then the owner's name and the descriptor (the
// JSON text with its terminating NUL), each padded to four bytes.
struct PackageNote {
  std::uint32_t nameSize = 4;
  std::uint32_t descSize = kJsonSize + 1;
  std::uint32_t type = 0xcafe1a7e;
  std::array<char, 4> name = {'F', 'D', 'O', '\0'};
  std::array<char, (kJsonSize + 1 + 3) / 4 * 4> desc{};
};

constexpr PackageNote MakeNote() {
  PackageNote note;
  const std::string json = PackageJson();
  std::copy(json.begin(), json.end(), note.desc.begin());
  return note;
}

// Kept even though nothing in the program reads it through this name: the
// note is for tools that look at the file.
[[gnu::used, gnu::retain, gnu::section(".note.package")]] alignas(4) const PackageNote kPackageNote =
    MakeNote();

std::string VersionNumber(const std::array<int, 4>& parts) {
  std::string text;
  for (const int part : parts) {
    if (!text.empty()) text += '.';
    text += std::to_string(part);
  }
  return text;
}

}  // namespace

const VersionInfo& ProgramVersion() { return kVersion; }

std::string_view PackageNoteText() { return std::string_view(kPackageNote.desc.data(), kJsonSize); }

std::string VersionReport() {
  const VersionInfo& v = kVersion;
  char translation[32];
  std::snprintf(translation, sizeof translation, "0x%04x, code page %d", v.language, v.codePage);
  std::string report = std::string(v.internalName) + " " + VersionNumber(v.productVersion) + "\n";
  const std::pair<const char*, std::string> fields[] = {
      {"FileDescription", std::string(v.fileDescription)},
      {"FileVersion", std::string(v.fileVersionText)},
      {"ProductVersion", std::string(v.productVersionText)},
      {"ProductName", std::string(v.productName)},
      {"CompanyName", std::string(v.companyName)},
      {"InternalName", std::string(v.internalName)},
      {"OriginalFilename", std::string(v.originalFilename)},
      {"LegalTrademarks", std::string(v.legalTrademarks)},
      {"Language", translation},
  };
  for (const auto& [key, value] : fields) {
    report += key;
    report += ':';
    if (!value.empty()) report += std::string(18 - std::string_view(key).size(), ' ') + value;
    report += '\n';
  }
  return report;
}

}  // namespace resources
