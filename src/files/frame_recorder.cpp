#include "files/frame_recorder.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/error_text.h"
#include "files/file_replace.h"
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

// The index is written in pieces of about this size.
constexpr std::size_t kIndexChunk = 64 * 1024;

// The index's columns after the sink's own first one.
constexpr const char* kIndexColumns = ",カメラのフレーム番号,カメラの時刻(ns),ホストの時刻(ns)\n";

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

std::int64_t HostNowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Appends `value`, or nothing for a value the camera does not give.
void AppendField(std::string& line, std::int64_t value) {
  line += ',';
  if (value < 0) return;
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%" PRId64, value);
  line.append(digits, static_cast<std::size_t>(n));
}

void AppendCount(std::string& line, const char* what, std::int64_t count) {
  line += what;
  AppendField(line, count);
  line += ",,\n";
}

}  // namespace

FrameRecorder::FrameRecorder(SinkMaker make) : make_(std::move(make)) {
  if (!make_) make_ = MakeFrameSink;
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

Status FrameRecorder::raw_Start(const platform::CountedString& folder,
                                const platform::CountedString& baseName, RecordFormat format,
                                components::PixelType type) {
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
  std::unique_ptr<FrameSink> sink;
  try {
    sink = make_(format);
    for (auto& f : frames_) {
      if (!f) f = std::make_unique<Frame>();
    }
    indexLines_.reserve(kIndexChunk + 4096);
    nameScratch_.reserve(256);
  } catch (const std::bad_alloc&) {
    return Fail(kRecorderNoMemory, "メモリが足りません。");
  }
  if (!sink) return Fail(kRecorderFormatCannotHold, "この形式では録画できません。");
  std::string why;
  if (!sink->Holds(type, &why)) return Fail(kRecorderFormatCannotHold, why);
  const std::string indexName = base + ".csv";
  if (::access((dir + "/" + indexName).c_str(), F_OK) == 0 || errno != ENOENT) {
    return Fail(kRecorderNameExists, "同じ名前のファイルがあります。上書きはしません: " + indexName);
  }
  if (SinkRefusal refused = sink->Open(dir, base)) return Fail(refused.code, std::move(refused.text));
  // What a crashed recording or save left in the folder goes, whatever the format.
  platform::RemoveStaleTemporaries(dir);
  auto index = std::make_unique<platform::ReplacementFile>();
  if (const int e = index->CreateNew(dir); e != 0) {
    return Fail(kRecorderFolderReadOnly,
                "目録のファイルを作れません: " + dir + " (" + platform::SystemErrorText(e) + ")");
  }

  sink_ = std::move(sink);
  index_ = std::move(index);
  indexLines_.assign(sink_->IndexColumn());
  indexLines_ += kIndexColumns;
  folder_ = dir;
  indexName_ = indexName;
  format_ = format;
  type_ = type;
  next_ = 0;
  error_ = kRecorderOk;
  errorText_.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queueHead_ = 0;
    queueSize_ = 0;
    freeSize_ = 0;
    for (auto& f : frames_) free_[freeSize_++] = f.get();
    progress_ = {};
    progress_.state = RecordState::kRecording;
  }
  try {
    writer_ = std::thread([this] { Run(); });
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.state = RecordState::kIdle;
    index_.reset();
    sink_.reset();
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
  components::FrameStamp stamp;
  stamp.hostTimeNs = HostNowNs();
  // A buffer that lends its store gives it to the writer as it is: no copy.
  return Take(px, stamp, buffer->HoldPixels());
}

Status FrameRecorder::raw_AddFrame(const components::PixelSpan* pixels, const components::FrameStamp* stamp) {
  if (!pixels || !pixels->data || pixels->width <= 0 || pixels->height <= 0)
    return Fail(kRecorderNoBuffer, "画像がありません。");
  components::FrameStamp s = stamp ? *stamp : components::FrameStamp{};
  if (s.hostTimeNs == 0) s.hostTimeNs = HostNowNs();
  return Take(*pixels, s);
}

Status FrameRecorder::raw_SetFrameRate(double framesPerSecond) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Once a frame is taken the writer may be opening the file: too late.
  if (progress_.state == RecordState::kRecording && sink_ && next_ == 0) sink_->SetFrameRate(framesPerSecond);
  return S_OK;
}

Status FrameRecorder::raw_CountMissing(std::int64_t lost, std::int64_t dropped) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (progress_.state != RecordState::kRecording) return S_OK;
  // A late frame takes back its loss.
  progress_.lost = std::max<std::int64_t>(progress_.lost + lost, 0);
  progress_.dropped += std::max<std::int64_t>(dropped, 0);
  return S_OK;
}

Status FrameRecorder::Take(const components::PixelSpan& px, const components::FrameStamp& stamp,
                           std::shared_ptr<const void> held) {
  Frame* frame = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_.state != RecordState::kRecording) return S_OK;
    const std::int64_t number = next_++;
    // No seven-digit names; a video has one name.
    if (number == kLastNumber && !components::IsVideoFormat(format_))
      progress_.state = RecordState::kFinishing;
    if (px.type != type_ || freeSize_ == 0) {
      // Full, or a frame of another type than the recording's (its format
      // may not hold it): not taken.
      ++progress_.dropped;
      if (progress_.state == RecordState::kFinishing) wake_.notify_all();
      return S_OK;
    }
    frame = free_[--freeSize_];
    frame->number = number;
  }
  frame->span = px;
  frame->format = format_;
  frame->stamp = stamp;
  if (held) {
    frame->held = std::move(held);
    Queue(frame);
    return S_OK;
  }
  // The copy is made outside the lock: the writer goes on meanwhile.
  const std::size_t row = static_cast<std::size_t>(px.width) * components::BytesPerPixel(px.type);
  const std::size_t size = row * static_cast<std::size_t>(px.height);
  try {
    frame->pixels.resize(size);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++progress_.dropped;
    free_[freeSize_++] = frame;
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
  frame->span.data = frame->pixels.data();
  frame->span.stride = static_cast<std::int32_t>(row);
  Queue(frame);
  return S_OK;
}

void FrameRecorder::Queue(Frame* frame) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_[(queueHead_ + queueSize_++) % kQueueFrames] = frame;
    // A writer busy with the frames before finds this one without a call.
    wake = writerWaiting_;
  }
  if (wake) wake_.notify_one();
}

void FrameRecorder::GiveBack(Frame* frame) {
  // The buffer may fill its store again once it is no longer held.
  frame->held.reset();
  free_[freeSize_++] = frame;
}

Status FrameRecorder::raw_Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_.state == RecordState::kRecording) progress_.state = RecordState::kFinishing;
  }
  wake_.notify_all();
  return S_OK;
}

int FrameRecorder::FlushIndex() {
  const int error = index_->Write(indexLines_);
  indexLines_.clear();
  return error;
}

int FrameRecorder::AddIndexLine(const Frame& frame) {
  sink_->NameOf(frame.number, nameScratch_);
  indexLines_ += nameScratch_;
  AppendField(indexLines_, frame.stamp.cameraFrame);
  AppendField(indexLines_, frame.stamp.cameraTimeNs);
  AppendField(indexLines_, frame.stamp.hostTimeNs);
  indexLines_ += '\n';
  return indexLines_.size() >= kIndexChunk ? FlushIndex() : 0;
}

int FrameRecorder::FinishIndex(const components::RecordProgress& counts) {
  AppendCount(indexLines_, "書き込み", counts.written);
  AppendCount(indexLines_, "カメラからの欠落", counts.lost);
  AppendCount(indexLines_, "取りこぼし", counts.dropped);
  if (const int error = FlushIndex(); error != 0) return error;
  if (const int error = index_->Sync(); error != 0) return error;
  return index_->CommitNew(folder_ + "/" + indexName_);
}

void FrameRecorder::Run() {
  // The writer is background work: woken by a frame, it waits for the
  // thread that gave it (the window's, whose tick paints the frame) rather
  // than taking that thread's core at once. It keeps its full share of the
  // processor, so it keeps up as before. The encoders' own threads are
  // made from this one and follow it. Where the system refuses, it stays
  // as it is.
  sched_param normal{};
  ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &normal);
  std::unique_lock<std::mutex> lock(mutex_);
  int error = 0;
  for (;;) {
    writerWaiting_ = true;
    wake_.wait(lock, [&] { return queueSize_ > 0 || progress_.state != RecordState::kRecording; });
    writerWaiting_ = false;
    if (queueSize_ == 0) break;
    Frame* frame = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % kQueueFrames;
    --queueSize_;
    lock.unlock();
    error = sink_->Write(*frame);
    if (error == 0) error = AddIndexLine(*frame);
    // A lent store goes back before the lock is taken again.
    frame->held.reset();
    lock.lock();
    GiveBack(frame);
    if (error == 0) {
      ++progress_.written;
      continue;
    }
    // The failed frame and those behind it are not written.
    progress_.dropped += 1 + static_cast<std::int64_t>(queueSize_);
    while (queueSize_ > 0) {
      GiveBack(queue_[queueHead_]);
      queueHead_ = (queueHead_ + 1) % kQueueFrames;
      --queueSize_;
    }
    break;
  }
  // No more frames come: the end counts are final.
  if (progress_.state == RecordState::kRecording) progress_.state = RecordState::kFinishing;
  // The index is kept after a failed frame too: it tells what was written.
  // A single file that cannot be finished takes all its frames with it.
  components::RecordProgress counts = progress_;
  lock.unlock();
  const int closed = sink_->Close();
  if (closed != 0 && sink_->OneFile()) {
    lock.lock();
    progress_.dropped += progress_.written;
    progress_.written = 0;
    counts = progress_;
    lock.unlock();
  }
  if (error == 0) error = closed;
  if (const int e = FinishIndex(counts); error == 0) error = e;
  index_.reset();
  // The names into the folder on the disk. The files' data is not synced
  // one by one, which would halve the rate a slow disk keeps up with: a
  // power cut may cost the latest frames, a failure never leaves a part of
  // one under its name.
  const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  lock.lock();
  if (error == 0) {
    progress_.state = RecordState::kDone;
    return;
  }
  progress_.error = error;
  progress_.state = error == ENOSPC || error == EDQUOT ? RecordState::kDiskFull : RecordState::kWriteFailed;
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
