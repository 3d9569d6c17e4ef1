#pragma once

#include <array>
#include <string>
#include <string_view>

namespace resources {

// The program's version record.
struct VersionInfo {
  std::array<int, 4> fileVersion;
  std::array<int, 4> productVersion;
  int language;  // 0x0411: Japanese
  int codePage;  // 1200: Unicode
  std::string_view companyName;
  std::string_view fileDescription;
  std::string_view internalName;
  std::string_view legalTrademarks;
  std::string_view originalFilename;
  std::string_view productName;
  std::string_view fileVersionText;
  std::string_view productVersionText;
};

const VersionInfo& ProgramVersion();

// The record as the executable carries it for tools that read the file: the
// JSON text of its ELF note ".note.package" (owner "FDO"), which `readelf -n`
// prints and which names the Debian package the program comes in.
std::string_view PackageNoteText();

// The record as `VideoZC9WOI --version` prints it, one field a line.
std::string VersionReport();

}  // namespace resources
