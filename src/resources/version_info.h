#pragma once

#include <array>
#include <string_view>

namespace resources {

// The program's version record.
struct VersionInfo {
  std::array<int, 4> fileVersion;
  std::array<int, 4> productVersion;
  int language;  // 0x0411: Japanese
  int codePage;  // 1200: Unicode
  std::string_view companyName;
  std::string_view internalName;
  std::string_view legalTrademarks;
  std::string_view originalFilename;
  std::string_view productName;
  std::string_view fileVersionText;
  std::string_view productVersionText;
};

const VersionInfo& ProgramVersion();

}  // namespace resources
