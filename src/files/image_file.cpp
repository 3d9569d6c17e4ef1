#include "files/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/error_text.h"
#include "files/file_replace.h"
#include "files/sample_depth_tags.h"

namespace imaging {

using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;

namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

std::string LowerExtension(const std::filesystem::path& name) {
  std::string ext = name.extension().string();
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::int32_t CodeForErrno(int err, std::int32_t otherwise) {
  using platform::FileError;
  switch (platform::FileErrorOf(err)) {
    case FileError::kDenied:
      return kFileAccessDenied;
    case FileError::kReadOnlyFileSystem:
      return kFileReadOnlyFileSystem;
    case FileError::kDiskFull:
    case FileError::kInputOutput:
    case FileError::kTooLarge:
      return kFileWriteFailed;
    case FileError::kNameTooLong:
    case FileError::kBadName:
      return kFileBadName;
    case FileError::kNotFolder:
      return kFileParentNotFolder;
    case FileError::kNoFolder:
      return kFileNoFolder;
    case FileError::kIsFolder:
      return kFileIsFolder;
    default:
      return otherwise;
  }
}

}  // namespace

ImageFormat FormatForName(const std::filesystem::path& name) {
  const std::string ext = LowerExtension(name);
  if (ext == ".png") return ImageFormat::kPng;
  if (ext == ".tif" || ext == ".tiff") return ImageFormat::kTiff;
  return ImageFormat::kBmp;
}

namespace {

// Sizes `out` for a BMP of `bitsPerPixel` with `colours` palette entries
// after the headers and writes both headers (uncompressed, bottom-up rows);
// gives where the rows start and the bytes of one row (padded to a multiple
// of 4). The palette and the rows are the caller's.
// With `headOnly` `out` is sized for the headers and the palette alone, for a
// caller that writes the rows from elsewhere.
std::size_t PutBmpHeaders(std::vector<std::uint8_t>& out, std::int32_t width, std::int32_t height,
                          std::uint32_t bitsPerPixel, std::uint32_t colours, std::size_t& rowBytes,
                          bool headOnly = false) {
  constexpr std::size_t kHeaders = 14 + 40;
  rowBytes = (static_cast<std::size_t>(width) * bitsPerPixel / 8 + 3) & ~std::size_t{3};
  const std::size_t imageBytes = rowBytes * static_cast<std::size_t>(height);
  const std::size_t offset = kHeaders + 4 * std::size_t{colours};
  // Every byte is written by the caller or here, so a reused vector needs no clearing.
  out.resize(headOnly ? offset : offset + imageBytes);
  std::memset(out.data(), 0, offset);

  // File header.
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<std::uint32_t>(offset + imageBytes));
  Put32(out, 10, static_cast<std::uint32_t>(offset));
  // Information header.
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<std::uint32_t>(width));
  Put32(out, 22, static_cast<std::uint32_t>(height));
  Put16(out, 26, 1);
  Put16(out, 28, bitsPerPixel);
  Put32(out, 30, 0);
  Put32(out, 34, static_cast<std::uint32_t>(imageBytes));
  Put32(out, 38, 2835);  // 72 dots per inch
  Put32(out, 42, 2835);
  Put32(out, 46, colours);
  Put32(out, 50, 0);
  return offset;
}

// PutBmpHeaders for 8-bit grey, and its palette: entry i is (i, i, i).
std::size_t PutGreyBmpHeaders(std::vector<std::uint8_t>& out, std::int32_t width, std::int32_t height,
                              std::size_t& rowBytes, bool headOnly = false) {
  const std::size_t offset = PutBmpHeaders(out, width, height, 8, 256, rowBytes, headOnly);
  constexpr std::size_t kPalette = 14 + 40;
  for (std::size_t i = 0; i < 256; ++i) {
    out[kPalette + 4 * i] = out[kPalette + 4 * i + 1] = out[kPalette + 4 * i + 2] =
        static_cast<std::uint8_t>(i);
  }
  return offset;
}

}  // namespace

bool EncodeBmpHead(const components::PixelSpan& px, std::vector<std::uint8_t>& out, std::size_t& rowBytes) {
  if (px.type != components::PixelType::kGray8 || !px.data || px.width <= 0 || px.height <= 0) return false;
  try {
    PutGreyBmpHeaders(out, px.width, px.height, rowBytes, true);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void EncodeBmp(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
               std::vector<std::uint8_t>& out) {
  std::size_t rowBytes = 0;
  const std::size_t offset = PutGreyBmpHeaders(out, width, height, rowBytes);
  const std::size_t w = static_cast<std::size_t>(width);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = pixels + static_cast<std::size_t>(height - 1 - y) * stride;
    std::uint8_t* row = out.data() + offset + static_cast<std::size_t>(y) * rowBytes;
    std::memcpy(row, src, w);
    if (rowBytes > w) std::memset(row + w, 0, rowBytes - w);
  }
}

void EncodeBmpRgb(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                  std::vector<std::uint8_t>& out) {
  std::size_t rowBytes = 0;
  const std::size_t offset = PutBmpHeaders(out, width, height, 24, 0, rowBytes);
  const std::size_t w = static_cast<std::size_t>(width);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = pixels + static_cast<std::size_t>(height - 1 - y) * stride;
    std::uint8_t* row = out.data() + offset + static_cast<std::size_t>(y) * rowBytes;
    // A BMP pixel is blue, green, red.
    for (std::size_t x = 0; x < w; ++x) {
      row[3 * x] = src[3 * x + 2];
      row[3 * x + 1] = src[3 * x + 1];
      row[3 * x + 2] = src[3 * x];
    }
    if (rowBytes > 3 * w) std::memset(row + 3 * w, 0, rowBytes - 3 * w);
  }
}

std::vector<std::uint8_t> EncodeBmp(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t stride) {
  std::vector<std::uint8_t> out;
  EncodeBmp(pixels, width, height, stride, out);
  return out;
}

ImageFile::ImageFile(WriteFn write, SyncFn sync, TemporaryKind temporary)
    : write_(std::move(write)), sync_(std::move(sync)), temporary_(temporary) {
  if (!write_)
    write_ = [](int fd, const void* data, std::size_t size) -> long { return ::write(fd, data, size); };
  if (!sync_) sync_ = [](int fd) { return ::fsync(fd); };
}

Status ImageFile::Fail(std::int32_t code) {
  error_ = code;
  switch (code) {
    case kFileNoBuffer:
      return E_POINTER;
    case kFileNoName:
    case kFileNothingToSave:
    case kFileBadName:
      return E_INVALIDARG;
    default:
      return E_FAIL;
  }
}

Status ImageFile::raw_SetFileName(const platform::CountedString& path) {
  try {
    const std::string text = path.ToText();
    path_ = std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (...) {
    path_.clear();
    error_ = kFileBadName;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

Status ImageFile::raw_GetErrorCode(std::int32_t* code) {
  if (!code) return E_POINTER;
  *code = error_;
  return S_OK;
}

namespace {

// What each number means to the user who tried to save.
const char* ErrorTextOf(std::int32_t code) {
  switch (code) {
    case kFileOk:
      return "";
    case kFileNoName:
      return "ファイル名が指定されていません";
    case kFileNothingToSave:
      return "保存する取り込み画像がありません。先に画像を取り込んでください";
    case kFileNoBuffer:
      return "画像バッファが指定されていません";
    case kFileNoFolder:
      return "フォルダがありません";
    case kFileIsFolder:
      return "この名前はフォルダの名前です";
    case kFileParentNotFolder:
      return "フォルダのパスの途中にファイルがあります";
    case kFileAccessDenied:
      return "ファイルかそのフォルダに書き込む権限がありません";
    case kFileReadOnlyFileSystem:
      return "読み取り専用でマウントされたファイルシステムには書き込めません";
    case kFileWriteFailed:
      return "ファイルを書き込めませんでした（ディスクがいっぱいか、入出力エラーです）";
    case kFileReplaceFailed:
      return "新しいファイルを古いファイルと置き換えられませんでした";
    case kFileEncodeFailed:
      return "名前の拡張子の形式で画像を符号化できませんでした";
    case kFileNotRegular:
      return "この名前はファイルではなく、デバイス、パイプかソケットの名前です";
    case kFileBadName:
      return "名前が長すぎるか、ここでは使えない名前です";
    case kFileBmpNoDeepGrey:
      return "BMP には 8 ビットを超えるグレーの画像を保存できません。PNG か TIFF で保存してください";
    default:
      return "";
  }
}

}  // namespace

Status ImageFile::raw_GetErrorText(platform::CountedString* text) {
  return GiveErrorText(ErrorTextOf(error_), text);
}

Status ImageFile::raw_Save(components::IImageBuffer* buffer) {
  if (path_.empty()) return Fail(kFileNoName);
  if (!buffer) return Fail(kFileNoBuffer);
  components::PixelSpan px;
  if (platform::Failed(buffer->raw_GetPixels(&px)) || !px.data || px.width <= 0 || px.height <= 0) {
    return Fail(kFileNothingToSave);
  }
  // A buffer that was set up again (a WOI mode switch, the windows written)
  // is black until the next capture: writing it would pass off black as the
  // picture.
  std::int32_t holds = 0;
  if (platform::Failed(buffer->raw_HoldsImage(&holds)) || !holds) return Fail(kFileNothingToSave);
  Target target;
  if (const Status s = ChooseTarget(target); platform::Failed(s)) return s;
  if (const Status s = Encode(px, FormatForName(target.file)); platform::Failed(s)) return s;
  return ReplaceFile(target);
}

Status ImageFile::ChooseTarget(Target& target) {
  // A link stays a link: the file it points to is replaced, or made where
  // the link points to nothing yet.
  int linkError = 0;
  target.file = platform::ResolveLinks(path_.string(), linkError);
  if (linkError != 0) return Fail(kFileBadName);
  struct stat st {};
  if (!target.file.has_filename()) {  // "folder/"
    return Fail(::stat(target.file.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileIsFolder : kFileBadName);
  }
  // The folder first: what is wrong with it says more than anything about the name.
  target.folder = target.file.has_parent_path() ? target.file.parent_path() : std::filesystem::path(".");
  struct stat folderSt {};
  if (::stat(target.folder.c_str(), &folderSt) != 0) return Fail(CodeForErrno(errno, kFileNoFolder));
  if (!S_ISDIR(folderSt.st_mode)) return Fail(kFileParentNotFolder);

  if (::stat(target.file.c_str(), &st) != 0) {
    if (errno != ENOENT) return Fail(CodeForErrno(errno, kFileBadName));
    target.exists = false;
    return S_OK;
  }
  if (S_ISDIR(st.st_mode)) return Fail(kFileIsFolder);
  if (!S_ISREG(st.st_mode)) return Fail(kFileNotRegular);
  // The rename would replace a read-only file as long as the folder may be
  // written; a file nobody may write is kept, for the administrator too.
  if ((st.st_mode & 0222) == 0) return Fail(kFileAccessDenied);
  if (::access(target.file.c_str(), W_OK) != 0) return Fail(CodeForErrno(errno, kFileAccessDenied));
  target.exists = true;
  target.old = st;
  return S_OK;
}

std::int32_t EncodeImage(const components::PixelSpan& px, ImageFormat format,
                         std::vector<std::uint8_t>& out) {
  using components::PixelType;
  try {
    if (format == ImageFormat::kBmp) {
      switch (px.type) {
        case PixelType::kGray8:
          EncodeBmp(px.data, px.width, px.height, px.stride, out);
          return kFileOk;
        case PixelType::kRgb8:
          EncodeBmpRgb(px.data, px.width, px.height, px.stride, out);
          return kFileOk;
        case PixelType::kGray16:
          // BMP has no grey of more than 8 bits: cutting the samples down
          // would lose what the camera measured.
          return kFileBmpNoDeepGrey;
      }
      return kFileEncodeFailed;
    }
    // The samples as they are: 16-bit grey keeps its values (a 12-bit 4095
    // stays 4095), colour its three bytes.
    QImage::Format layout = QImage::Format_Grayscale8;
    if (px.type == PixelType::kGray16) layout = QImage::Format_Grayscale16;
    if (px.type == PixelType::kRgb8) layout = QImage::Format_RGB888;
    const QImage image(px.data, px.width, px.height, px.stride, layout);
    QByteArray encoded;
    // As large as the last file encoded into `out` (a recording's frames are
    // alike): the file is not grown step by step.
    encoded.reserve(static_cast<qsizetype>(out.capacity()));
    QBuffer sink(&encoded);
    QImageWriter writer(&sink,
                        format == ImageFormat::kPng ? QByteArrayLiteral("png") : QByteArrayLiteral("tiff"));
    // TIFF and PNG both without loss; TIFF left uncompressed for the readers
    // that know nothing else.
    if (!sink.open(QIODevice::WriteOnly) || !writer.write(image)) return kFileEncodeFailed;
    out.assign(encoded.begin(), encoded.end());
    // Samples of fewer than 16 bits look nearly black to a viewer that takes
    // them for 16-bit ones: the file says how deep they are.
    if (px.type == PixelType::kGray16 && px.bits >= 1 && px.bits < 16) {
      if (format == ImageFormat::kPng) {
        AddPngSignificantBits(out, px.bits);
      } else {
        AddTiffMaxSampleValue(out, static_cast<std::uint16_t>((1u << px.bits) - 1));
      }
    }
  } catch (const std::bad_alloc&) {
    return kFileEncodeFailed;
  }
  return kFileOk;
}

Status ImageFile::Encode(const components::PixelSpan& px, ImageFormat format) {
  const std::int32_t code = EncodeImage(px, format, scratch_);
  return code == kFileOk ? S_OK : Fail(code);
}

Status ImageFile::WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Pieces of at most 1 MiB, so that a short write of the system is retried.
    const std::size_t piece = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 20);
    const long n = write_(fd, bytes.data() + done, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(n < 0 ? CodeForErrno(errno, kFileWriteFailed) : kFileWriteFailed);
    done += static_cast<std::size_t>(n);
  }
  return S_OK;
}

Status ImageFile::ReplaceFile(const Target& target) {
  const std::string folder = target.folder.string();
  platform::RemoveStaleTemporaries(folder);
  platform::ReplacementFile temp{temporary_};
  // An existing file keeps its owner, group and permissions; a new one gets
  // what any new file gets there.
  if (const int err = target.exists ? temp.CreateLike(folder, target.old) : temp.CreateNew(folder);
      err != 0) {
    return Fail(CodeForErrno(err, kFileWriteFailed));
  }
  if (const Status s = WriteAll(temp.fd(), scratch_); platform::Failed(s)) return s;
  // The data on the disk before the name points to it: otherwise a crash
  // soon after the rename can leave the name on an empty file.
  if (const int err = temp.Sync(sync_); err != 0) return Fail(CodeForErrno(err, kFileWriteFailed));
  if (const int err = temp.Commit(target.file.string()); err != 0) {
    return Fail(err == EISDIR ? kFileIsFolder : CodeForErrno(err, kFileReplaceFailed));
  }
  // The new file is in place by now either way; a failure here only means
  // that a power cut may still bring the old one back.
  if (const int err = platform::SyncFolder(folder, sync_); err != 0)
    return Fail(CodeForErrno(err, kFileWriteFailed));
  return S_OK;
}

}  // namespace imaging
