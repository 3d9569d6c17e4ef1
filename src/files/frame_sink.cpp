#include "files/frame_sink.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>

#include "files/frame_recorder.h"
#include "files/image_file.h"
#include "files/replacement_file.h"

namespace imaging {

using components::PixelType;
using components::RecordFormat;

namespace {

ImageFormat FileFormatOf(RecordFormat format) {
  switch (format) {
    case RecordFormat::kPng:
      return ImageFormat::kPng;
    case RecordFormat::kTiff:
      return ImageFormat::kTiff;
    case RecordFormat::kBmp:
    case RecordFormat::kMkv:
    case RecordFormat::kMp4:
      break;
  }
  return ImageFormat::kBmp;
}

// Writes every part, in order, however few bytes each writev takes.
int WriteAllParts(int fd, std::vector<iovec>& parts) {
  std::size_t at = 0;
  while (at < parts.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(parts.size() - at, IOV_MAX));
    const ssize_t n = ::writev(fd, parts.data() + at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    // Past the parts written whole, into the one written in part.
    auto left = static_cast<std::size_t>(n);
    while (at < parts.size() && left >= parts[at].iov_len) left -= parts[at++].iov_len;
    if (left > 0) {
      parts[at].iov_base = static_cast<std::uint8_t*>(parts[at].iov_base) + left;
      parts[at].iov_len -= left;
    }
  }
  return 0;
}

// A frame's file as parts to write: `head`, then the frame's rows as the
// file holds them. An 8-bit grey BMP takes its rows straight from the frame
// (bottom one first, each padded to its length in the file), which spares
// the writer a copy of the whole frame that would push the user-interface
// thread's pixels out of the caches they share; every other file is encoded
// into `head` whole.
int PartsOf(const RecordedFrame& frame, std::vector<std::uint8_t>& head, std::vector<iovec>& parts) {
  static const std::uint8_t kZeros[4] = {};
  const components::PixelSpan& px = frame.span;
  std::size_t rowBytes = 0;
  parts.clear();
  if (frame.format == RecordFormat::kBmp && EncodeBmpHead(px, head, rowBytes)) {
    const auto row = static_cast<std::size_t>(px.width);
    try {
      parts.reserve(1 + 2 * static_cast<std::size_t>(px.height));
      parts.push_back({head.data(), head.size()});
      for (std::int32_t y = px.height - 1; y >= 0; --y) {
        parts.push_back({px.data + static_cast<std::size_t>(y) * px.stride, row});
        if (rowBytes > row) parts.push_back({const_cast<std::uint8_t*>(kZeros), rowBytes - row});
      }
    } catch (const std::bad_alloc&) {
      return ENOMEM;
    }
    return 0;
  }
  if (EncodeImage(px, FileFormatOf(frame.format), head) != kFileOk) return EINVAL;
  parts.push_back({head.data(), head.size()});
  return 0;
}

// Whether `name` is one of a recording's: base, six digits, extension.
bool IsRecordingName(const std::string& name, const std::string& base, const std::string& ext) {
  if (name.size() != base.size() + 6 + ext.size()) return false;
  if (name.compare(0, base.size(), base) != 0 || name.compare(base.size() + 6, ext.size(), ext) != 0)
    return false;
  for (std::size_t i = base.size(); i < base.size() + 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// Writes six digits of `number` over the six characters at `at`.
void PutDigits(std::string& s, std::size_t at, std::int64_t number) {
  for (int i = 5; i >= 0; --i) {
    s[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
}

// Numbered image files: base + six digits + extension, each written whole
// under a temporary name first.
class ImageFileSink final : public FrameSink {
 public:
  ImageFileSink(RecordFormat format, WriteFileFn write) : format_(format), write_(std::move(write)) {}

  bool Holds(PixelType type, std::string* why) const override {
    if (format_ == RecordFormat::kBmp && type == PixelType::kGray16) {
      if (why) *why = "BMPには16ビットの画像を保存できません。16ビットの画像はPNGかTIFFで録画してください。";
      return false;
    }
    return true;
  }

  SinkRefusal Open(const std::string& folder, const std::string& base) override {
    const std::string ext = ExtensionOf(format_);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return {kRecorderNoFolder, "フォルダを読めません: " + folder};
    // The first of them by number (the numbers have one width): the folder
    // lists its names in an order of its own.
    std::string existing;
    while (const dirent* e = ::readdir(d)) {
      if (IsRecordingName(e->d_name, base, ext) && (existing.empty() || e->d_name < existing)) {
        existing = e->d_name;
      }
    }
    ::closedir(d);
    if (!existing.empty())
      return {kRecorderNameExists, "同じ名前のファイルがあります。上書きはしません: " + existing};
    name_ = base + "000000" + ext;
    digitsAt_ = base.size();
    folder_ = folder;
    path_ = folder + "/" + name_;
    pathDigitsAt_ = folder.size() + 1 + digitsAt_;
    return {};
  }

  int Write(const RecordedFrame& frame) override {
    PutDigits(path_, pathDigitsAt_, frame.number);
    if (write_) return write_(frame, path_);
    return WriteFrameFile(frame, folder_, path_, scratch_);
  }

  int Close() override { return 0; }

  void NameOf(std::int64_t number, std::string& out) const override {
    out.assign(name_);
    PutDigits(out, digitsAt_, number);
  }

 private:
  RecordFormat format_;
  WriteFileFn write_;
  std::string name_;  // base + digits + extension, the digits rewritten for each frame
  std::size_t digitsAt_ = 0;
  std::string folder_;
  std::string path_;  // folder_ + "/" + name_
  std::size_t pathDigitsAt_ = 0;
  WriteScratch scratch_;
};

}  // namespace

const char* ExtensionOf(RecordFormat format) {
  switch (format) {
    case RecordFormat::kPng:
      return ".png";
    case RecordFormat::kTiff:
      return ".tif";
    case RecordFormat::kMkv:
      return ".mkv";
    case RecordFormat::kMp4:
      return ".mp4";
    case RecordFormat::kBmp:
      break;
  }
  return ".bmp";
}

int WriteFrameFile(const RecordedFrame& frame, const std::string& folder, const std::string& path,
                   WriteScratch& scratch) {
  if (const int error = PartsOf(frame, scratch.head, scratch.parts); error != 0) return error;
  // Unnamed until it is complete: nothing of it can be left under its name.
  platform::ReplacementFile& file = scratch.file;
  if (const int error = file.CreateNew(folder); error != 0) return error;
  if (const int error = WriteAllParts(file.fd(), scratch.parts); error != 0) {
    file.Discard();
    return error;
  }
  return file.CommitNew(path);
}

std::unique_ptr<FrameSink> MakeFrameSink(RecordFormat format) {
  switch (format) {
    case RecordFormat::kBmp:
    case RecordFormat::kPng:
    case RecordFormat::kTiff:
      return std::make_unique<ImageFileSink>(format, WriteFileFn());
    case RecordFormat::kMkv:
    case RecordFormat::kMp4:
      return MakeVideoSink(format);
  }
  return nullptr;
}

SinkMaker ImageFileSinks(WriteFileFn write) {
  return [write = std::move(write)](RecordFormat format) -> std::unique_ptr<FrameSink> {
    return std::make_unique<ImageFileSink>(format, write);
  };
}

}  // namespace imaging
