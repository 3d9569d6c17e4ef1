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

// A text built during compilation. Plain characters in a fixed array, since
// not every compiler and library pair can build a std::string there; running
// past the end stops the compilation.
struct ConstText {
  std::array<char, 1024> data{};
  std::size_t size = 0;

  constexpr void Append(char c) { data[size++] = c; }
  constexpr void Append(std::string_view text) {
    for (const char c : text) Append(c);
  }
  constexpr void AppendHex(int value, int digits) {
    constexpr char kHex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) Append(kHex[(value >> shift) & 15]);
  }
  constexpr void AppendJsonString(std::string_view text) {
    Append('"');
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        Append('\\');
        Append(c);
      } else if (byte < 0x20) {
        Append("\\u");
        AppendHex(byte, 4);
      } else {
        Append(c);  // UTF-8 passes as it is
      }
    }
    Append('"');
  }
  constexpr void AppendMember(std::string_view key, std::string_view value) {
    if (size > 1) Append(',');
    AppendJsonString(key);
    Append(':');
    AppendJsonString(value);
  }
};

// The keys "type", "name" and "version" are those of the freedesktop.org
// package metadata note; the rest are the record's own texts.
constexpr ConstText PackageJson() {
  ConstText json;
  json.Append('{');
  json.AppendMember("type", "deb");
  json.AppendMember("name", kPackageName);
  json.AppendMember("version", kVersion.productVersionText);
  json.AppendMember("FileVersion", kVersion.fileVersionText);
  json.AppendMember("ProductVersion", kVersion.productVersionText);
  json.AppendMember("ProductName", kVersion.productName);
  json.AppendMember("CompanyName", kVersion.companyName);
  json.AppendMember("FileDescription", kVersion.fileDescription);
  json.AppendMember("InternalName", kVersion.internalName);
  json.AppendMember("OriginalFilename", kVersion.originalFilename);
  json.AppendMember("LegalTrademarks", kVersion.legalTrademarks);
  ConstText translation;
  translation.AppendHex(kVersion.language, 4);
  translation.AppendHex(kVersion.codePage, 4);
  json.AppendMember("Translation", std::string_view(translation.data.data(), translation.size));
  json.Append('}');
  return json;
}

constexpr ConstText kJson = PackageJson();

// An ELF note: sizes and type, then the owner's name and the descriptor (the
// JSON text with its terminating NUL), each padded to four bytes.
struct PackageNote {
  std::uint32_t nameSize = 4;
  std::uint32_t descSize = kJson.size + 1;
  std::uint32_t type = 0xcafe1a7e;
  std::array<char, 4> name = {'F', 'D', 'O', '\0'};
  std::array<char, (kJson.size + 1 + 3) / 4 * 4> desc{};
};

constexpr PackageNote MakeNote() {
  PackageNote note;
  std::copy(kJson.data.begin(), kJson.data.begin() + kJson.size, note.desc.begin());
  return note;
}

// Kept even though nothing in the program reads it through this name: the
// note is for tools that look at the file.
[[gnu::used, gnu::retain,
  gnu::section(".note.package")]] alignas(4) const PackageNote kPackageNote = MakeNote();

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

std::string_view PackageNoteText() { return std::string_view(kPackageNote.desc.data(), kJson.size); }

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
