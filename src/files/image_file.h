#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/component.h"
#include "components/image_file.h"
#include "files/replacement_file.h"

namespace imaging {

// The image file writer's error numbers (GetErrorCode gives the latest one).
enum ImageFileError : std::int32_t {
  kFileOk = 0,
  kFileNoName = 1,               // SetFileName was not called, or with an empty name
  kFileNothingToSave = 2,        // the buffer holds no image: 0 x 0, or nothing captured since its set-up
  kFileNoBuffer = 3,             // no buffer was passed
  kFileNoFolder = 4,             // the folder of the name does not exist
  kFileIsFolder = 5,             // the name is that of a folder
  kFileParentNotFolder = 6,      // a part of the folder path is a file
  kFileAccessDenied = 7,         // no permission to write the file or in its folder
  kFileWriteFailed = 8,          // writing failed: disk full or an input/output error
  kFileReplaceFailed = 9,        // the finished file could not be put in place of the name
  kFileEncodeFailed = 10,        // the image could not be encoded in the chosen format
  kFileNotRegular = 11,          // the name is a device, pipe or socket, not a file
  kFileBadName = 12,             // the name is too long or not valid here
  kFileBmpNoDeepGrey = 13,       // a BMP was asked for 16-bit grey, which BMP cannot hold
  kFileReadOnlyFileSystem = 14,  // the folder is on a file system mounted read-only
};

// File format chosen from the name's extension (letter case does not matter):
// .png, .tif / .tiff; .bmp and everything else (no extension included) is BMP.
enum class ImageFormat { kBmp, kPng, kTiff };
ImageFormat FormatForName(const std::filesystem::path& name);

// The bytes of an 8-bit grey image file (rows of `width` bytes, `stride` apart).
std::vector<std::uint8_t> EncodeBmp(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t stride);
// The same into `out`, reusing its memory.
void EncodeBmp(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
               std::vector<std::uint8_t>& out);
// What an 8-bit grey image file holds before its rows (headers and palette),
// into `out`, and how many bytes each row takes in it: the row's pixels, then
// zeros to a multiple of 4. The rows follow from the bottom one up, so that
// a writer can take them from the pixels as they are. False for any other
// image, or when the memory cannot be had.
bool EncodeBmpHead(const components::PixelSpan& px, std::vector<std::uint8_t>& out, std::size_t& rowBytes);
// The bytes of a 24-bit colour image file from R, G, B pixels (rows `stride` bytes apart), into `out`.
void EncodeBmpRgb(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                  std::vector<std::uint8_t>& out);

// The bytes of an image file of `format` holding the pixels, into `out`
// (its memory reused): kFileOk, kFileBmpNoDeepGrey or kFileEncodeFailed.
// Safe to call from any thread.
std::int32_t EncodeImage(const components::PixelSpan& px, ImageFormat format, std::vector<std::uint8_t>& out);

// Writes a buffer's image to a file: into a temporary file in the same folder,
// which then replaces the name in one step, so a failed save never leaves a
// broken file behind nor touches the file it would have replaced. The new
// file's data is on the disk before the rename, and the rename is on the disk
// before Save returns, so a crash or power cut leaves the old file or the new
// one, never an empty or half-written one.
//
// An existing file that is read-only is not replaced: the save fails with
// kFileAccessDenied and the file stays as it is.
class ImageFile final : public platform::ComponentBase<components::IImageFile> {
 public:
  // How the bytes reach the temporary file: like ::write, returns the number
  // of bytes written or -1 with errno set. A seam for tests.
  using WriteFn = std::function<long(int fd, const void* data, std::size_t size)>;
  // How a file or folder is made durable: like ::fsync, 0 or -1 with errno
  // set. Called for the temporary file before the rename and for the folder
  // after it. A seam for tests.
  using SyncFn = std::function<int(int fd)>;

  // Where the file system has them, the new file is an unnamed one until it
  // is complete; `temporary` kNamed always takes the hidden named file used
  // where it has not (a seam for tests).
  using TemporaryKind = platform::ReplacementFile::Kind;

  explicit ImageFile(WriteFn write = {}, SyncFn sync = {},
                     TemporaryKind temporary = TemporaryKind::kUnnamedWhereSupported);

  platform::Status raw_SetFileName(const platform::CountedString& path) override;
  platform::Status raw_Save(components::IImageBuffer* buffer) override;
  platform::Status raw_GetErrorCode(std::int32_t* code) override;
  platform::Status raw_GetErrorText(platform::CountedString* text) override;

 private:
  // Where a save goes: the name, or the file a link of that name points to.
  struct Target {
    std::filesystem::path file;
    std::filesystem::path folder;
    bool exists = false;  // a file of the name is replaced
    struct stat old {};   // that file's owner, group and permissions
  };

  platform::Status Fail(std::int32_t code);
  platform::Status ChooseTarget(Target& target);
  platform::Status Encode(const components::PixelSpan& px, ImageFormat format);
  platform::Status ReplaceFile(const Target& target);
  platform::Status WriteAll(int fd, const std::vector<std::uint8_t>& bytes);

  WriteFn write_;
  SyncFn sync_;
  TemporaryKind temporary_;
  std::filesystem::path path_;
  std::int32_t error_ = kFileOk;
  // The encoded file, kept between saves so that saving again allocates nothing.
  std::vector<std::uint8_t> scratch_;
};

}  // namespace imaging
