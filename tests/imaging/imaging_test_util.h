/*
 * Gives each test a folder on disk that goes away together with its TempFolder object, and small
 * helpers to fill it, read a file back whole and find the sample files.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace imaging_test {

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() { EXPECT_TRUE(dir_.isValid()); }
  std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }
  std::filesystem::path operator/(std::string_view name) const { return path() / std::string(name); }

  // Writes bytes to a file of the folder and returns its path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path p = *this / name;
    std::ofstream out(p, std::ios::binary);
    // In binary mode the bytes land unchanged, so "\n" stays one byte on Windows and a
    // length-counted view may hold NUL bytes.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << p;
    return p;
  }

 private:
  QTemporaryDir dir_;
};

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The build has to define ZC9_SAMPLES_DIR, or this header does not compile.
inline std::filesystem::path SamplesDir() { return std::filesystem::path(ZC9_SAMPLES_DIR); }

}  // namespace imaging_test
