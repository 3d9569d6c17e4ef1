#include "resources/version_info.h"

namespace resources {

const VersionInfo& ProgramVersion() {
  static constexpr VersionInfo kVersion{
      .fileVersion = {1, 0, 0, 1},
      .productVersion = {1, 0, 0, 1},
      .language = 0x0411,
      .codePage = 1200,
      .companyName = "",
      .internalName = "VideoZC9WOI",
      .legalTrademarks = "",
      .originalFilename = "VideoZC9WOI.EXE",
      .productName = "VideoZC9WOI ｱﾌﾟﾘｹｰｼｮﾝ",
      .fileVersionText = "1.0.0.1",
      .productVersionText = "1.0.0.1",
  };
  return kVersion;
}

}  // namespace resources
