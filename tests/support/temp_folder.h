#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace support {

// A folder of its own for a test's files, removed with everything in it when
// the test is done. `prefix` names the test area, so a folder left by a
// crashed run says whose it is.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    static std::atomic<int> counter{0};
    static const unsigned run = std::random_device{}();
    path_ = std::filesystem::temp_directory_path() /
            ("zc9-" + prefix + "-" + std::to_string(run) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  // Writes `content` byte for byte into the file `name` and gives its path.
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
    return Path(name);
  }
  const std::filesystem::path& Root() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace support
