// Any bytes as a settings file: the reader must answer without crashing,
// within its limits, and read the file as it reads the same bytes in memory,
// and as its index of the sections does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/ini_text.h"
#include "base/profile_read.h"

namespace {

const std::string& FuzzFile() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("zc9-ini-fuzz-" + std::to_string(::getpid()) + ".ini"))
          .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The first bytes also choose what is asked for, so that the fuzzer can
  // find the sections and keys it wrote.
  const std::size_t split = size > 0 ? data[0] % 8 : 0;
  const std::string asked(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > split ? split : 0);
  // Read from the file or from the bytes in memory, the text is the same (up
  // to the 4 MiB that the file reader stops at), and so is every answer:
  // ReadProfileString looks its value up in this text.
  const std::string text =
      platform::ini::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size < (4u << 20) && platform::ReadProfileText(FuzzFile()) != text) std::abort();
  // Looked up through the index of the sections, the answer is the same. One
  // of the questions, chosen by the input, is asked of the text as well: each
  // reading of the text costs as much as the index, and large inputs must
  // stay well within the time-out.
  const platform::ini::ProfileIndex index(text);
  const std::pair<std::string, std::string> questions[] = {
      {"CameraInfo", "WoiUsable"}, {asked, asked}, {"a", asked}};
  for (const auto& [section, key] : questions) {
    const std::string value = index.ProfileString(section, key, "FALSE");
    if (value.size() > 255) std::abort();
  }
  const auto& [section, key] = questions[size > 1 ? data[1] % 3 : 0];
  if (index.ProfileString(section, key, "FALSE") !=
      platform::ini::ProfileStringInText(text, section, key, "FALSE")) {
    std::abort();
  }
  return 0;
}
