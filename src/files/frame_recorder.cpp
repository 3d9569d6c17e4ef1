#include "files/frame_recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/error_text.h"
#include "files/file_replace.h"
#include "files/image_file.h"
#include "files/replacement_file.h"

namespace imaging {

using components::RecordFormat;
using components::RecordState;
using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::E_OUTOFMEMORY;
using platform::E_POINTER;
using platform::S_OK;
using platform::Status;

namespace {

ImageFormat FileFormatOf(RecordFormat format) {
  switch (format) {
    case RecordFormat::kPng:
      return ImageFormat::kPng;
    case RecordFormat::kTiff:
      return ImageFormat::kTiff;
    case RecordFormat::kBmp:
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
int PartsOf(const FrameRecorder::Frame& frame, std::vector<std::uint8_t>& head, std::vector<iovec>& parts) {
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

// Copies `n` bytes with stores that go around the caches: the copy is read
// next by the writer thread on another core, while the tick that made it
// still paints from what this core has cached. A copy that went through the
// caches would first read every line of the destination and then push the
// view's lines out. StoresDone() must come before the copy is handed over.
void CopyPastCaches(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
#if defined(__SSE2__)
  // Streaming stores want 16-byte aligned addresses: the head goes as usual.
  const std::size_t head = std::min(n, (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16);
  std::memcpy(to, from, head);
  std::size_t i = head;
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
  }
  std::memcpy(to + i, from + i, n - i);
#else
  std::memcpy(to, from, n);
#endif
}

// Streaming stores are weakly ordered: this makes them visible to another
// thread before anything stored after it.
void StoresDone() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace

const char* ExtensionOf(RecordFormat format) {
  switch (format) {
    case RecordFormat::kPng:
      return ".png";
    case RecordFormat::kTiff:
      return ".tif";
    case RecordFormat::kBmp:
      break;
  }
  return ".bmp";
}

int WriteFrameFile(const FrameRecorder::Frame& frame, const std::string& path,
                   std::vector<std::uint8_t>& scratch) {
  std::vector<iovec> parts;
  if (const int error = PartsOf(frame, scratch, parts); error != 0) return error;
  // Unnamed until it is complete: nothing of it can be left under its name.
  platform::ReplacementFile file;
  if (const int error = file.CreateNew(platform::FolderOfFile(path)); error != 0) return error;
  if (const int error = WriteAllParts(file.fd(), parts); error != 0) return error;
  return file.CommitNew(path);
}

FrameRecorder::FrameRecorder(WriteFn write) : write_(std::move(write)) {
  if (!write_) {
    write_ = [scratch = std::vector<std::uint8_t>()](const Frame& frame, const std::string& path) mutable {
      return WriteFrameFile(frame, path, scratch);
    };
  }
}

FrameRecorder::~FrameRecorder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_.state == RecordState::kRecording) progress_.state = RecordState::kFinishing;
  }
  wake_.notify_all();
  JoinWriter();
}

void FrameRecorder::JoinWriter() {
  if (writer_.joinable()) writer_.join();
}

Status FrameRecorder::Fail(std::int32_t code, std::string text) {
  error_ = code;
  errorText_ = std::move(text);
  switch (code) {
    case kRecorderNoBuffer:
      return E_POINTER;
    case kRecorderBadName:
      return E_INVALIDARG;
    case kRecorderNoMemory:
      return E_OUTOFMEMORY;
    default:
      return E_FAIL;
  }
}

std::string FrameRecorder::NameOf(std::int64_t number) const {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(number));
  return base_ + digits + ExtensionOf(format_);
}

Status FrameRecorder::raw_Start(const platform::CountedString& folder,
                                const platform::CountedString& baseName, RecordFormat format) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_.state == RecordState::kRecording || progress_.state == RecordState::kFinishing)
      return Fail(kRecorderBusy, "録画中です。");
  }
  JoinWriter();  // a finished recording's thread has ended by now
  std::string dir;
  std::string base;
  try {
    dir = folder.ToText();
    base = baseName.ToText();
  } catch (...) {
    return Fail(kRecorderNoMemory, "メモリが足りません。");
  }
  if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos ||
      base.find('\0') != std::string::npos || base.size() > 200) {
    return Fail(kRecorderBadName, "ファイル名に使えない名前です: " + base);
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st {};
  if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Fail(kRecorderNoFolder, "フォルダがありません: " + dir);
  }
  if ((st.st_mode & 0222) == 0 || ::access(dir.c_str(), W_OK | X_OK) != 0) {
    return Fail(kRecorderFolderReadOnly, "フォルダに書き込めません: " + dir);
  }
  const std::string ext = ExtensionOf(format);
  if (DIR* d = ::opendir(dir.c_str())) {
    // The first of them by number (the numbers have one width): the folder
    // lists its names in an order of its own.
    std::string existing;
    while (const dirent* e = ::readdir(d)) {
      if (IsRecordingName(e->d_name, base, ext) && (existing.empty() || e->d_name < existing)) {
        existing = e->d_name;
      }
    }
    ::closedir(d);
    if (!existing.empty()) {
      return Fail(kRecorderNameExists, "同じ名前のファイルがあります。上書きはしません: " + existing);
    }
  } else {
    return Fail(kRecorderNoFolder, "フォルダを読めません: " + dir);
  }

  // What a crashed recording left in the folder goes.
  platform::RemoveStaleTemporaries(dir);
  folder_ = dir;
  base_ = base;
  format_ = format;
  next_ = 0;
  error_ = kRecorderOk;
  errorText_.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    progress_ = {};
    progress_.state = RecordState::kRecording;
  }
  try {
    writer_ = std::thread([this] { Run(); });
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.state = RecordState::kIdle;
    return Fail(kRecorderNoMemory, "書き込みのスレッドを作れません。");
  }
  return S_OK;
}

Status FrameRecorder::raw_Add(components::IImageBuffer* buffer) {
  if (!buffer) return Fail(kRecorderNoBuffer, "画像がありません。");
  components::PixelSpan px;
  std::int32_t holds = 0;
  if (platform::Failed(buffer->raw_GetPixels(&px)) || !px.data || px.width <= 0 || px.height <= 0 ||
      platform::Failed(buffer->raw_HoldsImage(&holds)) || !holds) {
    return Fail(kRecorderNoBuffer, "画像がありません。");
  }
  std::unique_ptr<Frame> frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_.state != RecordState::kRecording) return S_OK;
    const std::int64_t number = next_++;
    if (number == kLastNumber) progress_.state = RecordState::kFinishing;  // no seven-digit names
    if (queue_.size() + (writing_ ? 1 : 0) >= kQueueFrames) {
      ++progress_.dropped;
      if (progress_.state == RecordState::kFinishing) wake_.notify_all();
      return S_OK;
    }
    if (!spare_.empty()) {
      frame = std::move(spare_.back());
      spare_.pop_back();
    }
    if (!frame) frame = std::make_unique<Frame>();
    frame->number = number;
  }
  // The copy is made outside the lock: the writer goes on meanwhile.
  const std::size_t row = static_cast<std::size_t>(px.width) * components::BytesPerPixel(px.type);
  const std::size_t size = row * static_cast<std::size_t>(px.height);
  try {
    frame->pixels.resize(size);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++progress_.dropped;
    return S_OK;
  }
  if (static_cast<std::size_t>(px.stride) == row) {
    CopyPastCaches(frame->pixels.data(), px.data, size);  // rows without gaps: one run
  } else {
    for (std::int32_t y = 0; y < px.height; ++y) {
      CopyPastCaches(frame->pixels.data() + row * static_cast<std::size_t>(y),
                     px.data + static_cast<std::size_t>(y) * px.stride, row);
    }
  }
  StoresDone();
  frame->span = px;
  frame->span.data = frame->pixels.data();
  frame->span.stride = static_cast<std::int32_t>(row);
  frame->format = format_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(frame));
  }
  wake_.notify_all();
  return S_OK;
}

Status FrameRecorder::raw_Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_.state == RecordState::kRecording) progress_.state = RecordState::kFinishing;
  }
  wake_.notify_all();
  return S_OK;
}

void FrameRecorder::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return !queue_.empty() || progress_.state != RecordState::kRecording; });
    if (queue_.empty()) {
      if (progress_.state == RecordState::kFinishing) progress_.state = RecordState::kDone;
      break;
    }
    std::unique_ptr<Frame> frame = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    const int error = write_(*frame, folder_ + "/" + NameOf(frame->number));
    lock.lock();
    writing_ = false;
    spare_.push_back(std::move(frame));
    if (error == 0) {
      ++progress_.written;
      continue;
    }
    // The failed frame and those behind it are not written.
    progress_.dropped += 1 + static_cast<std::int64_t>(queue_.size());
    for (auto& f : queue_) spare_.push_back(std::move(f));
    queue_.clear();
    progress_.error = error;
    progress_.state = platform::FileErrorOf(error) == platform::FileError::kDiskFull
                          ? RecordState::kDiskFull
                          : RecordState::kWriteFailed;
    break;
  }
  lock.unlock();
  // The names into the folder on the disk. The files' data is not synced
  // one by one, which would halve the rate a slow disk keeps up with: a
  // power cut may cost the latest frames, a failure never leaves a part of
  // one under its name.
  platform::SyncFolder(folder_);
}

Status FrameRecorder::raw_GetProgress(components::RecordProgress* progress) {
  if (!progress) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *progress = progress_;
  return S_OK;
}

Status FrameRecorder::raw_GetErrorCode(std::int32_t* code) {
  if (!code) return E_POINTER;
  *code = error_;
  return S_OK;
}

Status FrameRecorder::raw_GetErrorText(platform::CountedString* text) {
  return GiveErrorText(errorText_, text);
}

}  // namespace imaging
