#include "files/video_file.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "files/replacement_file.h"
#include "pixels/view_frame.h"

namespace imaging {

using components::PixelSpan;
using components::PixelType;

namespace {

constexpr std::size_t kIoBufferBytes = 1 << 20;

// The encoder's pictures, made at the start and filled in turn: an encoder
// may keep a reference to the picture it was given last (FFV1 does until the
// next one), and a picture still referenced would have to be made anew, and
// copied, for each frame.
constexpr std::size_t kPictures = 3;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// FFmpeg's error as the system's number where it is one.
int ErrorNumber(int averror) {
  if (averror >= 0) return 0;
  const int e = AVUNERROR(averror);
  return e > 0 && e < 4096 ? e : EIO;
}

// The cores this process may run on (a taskset narrows them).
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

const AVCodec* SharedEncoder() {
  if (const AVCodec* c = avcodec_find_encoder_by_name("libx264")) return c;
  return avcodec_find_encoder(AV_CODEC_ID_H264);
}

// 8-bit grey or RGB to the limited range of ordinary video (BT.601).
std::uint8_t LumaOfGrey(int v) { return static_cast<std::uint8_t>(16 + (v * 219 + 127) / 255); }

// Sets up and opens the encoder of a kind: AVERROR(EINVAL) when it does not
// take these settings.
int OpenEncoder(AVCodecContext& c, const AVCodec& encoder, VideoKind kind, const VideoFormat& format, int w,
                int h, AVRational rate, bool globalHeader, int slices) {
  c.width = w;
  c.height = h;
  // Matroska counts milliseconds; MP4 gets the usual 90 kHz clock.
  c.time_base = kind == VideoKind::kLossless ? AVRational{1, 1000} : AVRational{1, 90000};
  c.framerate = rate;
  if (globalHeader) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (kind == VideoKind::kLossless) {
    switch (format.type) {
      case PixelType::kGray8:
        c.pix_fmt = AV_PIX_FMT_GRAY8;
        break;
      case PixelType::kGray16:
        c.pix_fmt = AV_PIX_FMT_GRAY16LE;
        break;
      case PixelType::kRgb8:
        c.pix_fmt = AV_PIX_FMT_BGR0;
        break;
    }
    // Version 3 with slices coded on threads of their own, each frame a key
    // frame so that any frame can be read alone, and slices checked by CRC.
    c.level = 3;
    c.gop_size = 1;
    c.slices = slices;
    c.thread_type = FF_THREAD_SLICE;
    c.thread_count = std::clamp(UsableCores(), 1, 8);
    av_dict_set(&options, "slicecrc", "1", 0);
  } else {
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.color_range = AVCOL_RANGE_MPEG;
    c.colorspace = AVCOL_SPC_SMPTE170M;
    c.color_primaries = AVCOL_PRI_SMPTE170M;
    c.color_trc = AVCOL_TRC_SMPTE170M;
    c.thread_count = 0;
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "20", 0);
  }
  const int r = avcodec_open2(&c, &encoder, &options);
  av_dict_free(&options);
  return r;
}

}  // namespace

std::string SharedVideoEncoderName() {
  const AVCodec* c = SharedEncoder();
  return c ? c->name : "";
}

struct VideoFileWriter::State {
  platform::ReplacementFile file;
  std::string path;
  VideoKind kind = VideoKind::kLossless;
  VideoFormat format;
  AVFormatContext* mux = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  std::array<AVFrame*, kPictures> pictures{};
  AVFrame* frame = nullptr;  // the one of `pictures` being filled
  AVPacket* packet = nullptr;
  std::uint8_t lut[256] = {};      // grey to luma, for the shared kind
  std::vector<std::uint8_t> row8;  // a 16-bit row as the view shows it
  int ioError = 0;                 // the first error of the file's writes
  // The encoded packets' memory, reused, where the encoder lets the caller
  // give it (libx264 does, FFV1 does not).
  std::mutex packetMutex;  // the encoder may ask from threads of its own
  AVBufferPool* packets = nullptr;
  std::size_t packetBytes = 0;  // of each buffer in `packets`
  bool open = false;
  bool failed = false;
  bool cameraTime = false;  // the times are the camera's (the first frame had one)
  std::int64_t zeroNs = 0;
  std::int64_t lastPts = -1;
  std::int64_t interval = 1;  // between the latest two frames, in the encoder's time base
  std::int64_t frames = 0;

  ~State() { Release(); }

  void Release() {
    if (mux) {
      if (mux->pb) {
        av_freep(&mux->pb->buffer);
        avio_context_free(&mux->pb);
      }
      avformat_free_context(mux);
      mux = nullptr;
    }
    avcodec_free_context(&codec);
    for (AVFrame*& p : pictures) av_frame_free(&p);
    frame = nullptr;
    av_packet_free(&packet);
    // Buffers still out come back to a pool that frees them then.
    av_buffer_pool_uninit(&packets);
    stream = nullptr;
  }

  // A packet's buffer from the pool, which grows (anew) when a packet does
  // not fit: the first key frame sets its size, a little more for the next.
  static int PacketBuffer(AVCodecContext* c, AVPacket* pkt, int flags) {
    auto* s = static_cast<State*>(c->opaque);
    if (!s || !(c->codec->capabilities & AV_CODEC_CAP_DR1))
      return avcodec_default_get_encode_buffer(c, pkt, flags);
    const std::size_t need = static_cast<std::size_t>(pkt->size) + AV_INPUT_BUFFER_PADDING_SIZE;
    std::lock_guard<std::mutex> lock(s->packetMutex);
    if (!s->packets || s->packetBytes < need) {
      av_buffer_pool_uninit(&s->packets);
      s->packetBytes = need + need / 2;
      s->packets = av_buffer_pool_init(s->packetBytes, nullptr);
      if (!s->packets) return AVERROR(ENOMEM);
    }
    pkt->buf = av_buffer_pool_get(s->packets);
    if (!pkt->buf) return AVERROR(ENOMEM);
    pkt->data = pkt->buf->data;
    std::memset(pkt->data + pkt->size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return 0;
  }

  static int WritePacket(void* opaque, std::uint8_t* buf, int size) {
    auto* s = static_cast<State*>(opaque);
    if (s->ioError != 0) return AVERROR(s->ioError);
    s->ioError =
        s->file.Write(std::string_view(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(size)));
    return s->ioError != 0 ? AVERROR(s->ioError) : size;
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<State*>(opaque);
    if (whence == AVSEEK_SIZE) {
      struct stat st {};
      return ::fstat(s->file.fd(), &st) == 0 ? st.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(s->file.fd(), offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
  }

  // Sends a frame (null: the end) and muxes the packets that come out.
  int Encode(const AVFrame* f) {
    int r = avcodec_send_frame(codec, f);
    while (r >= 0) {
      r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) break;
      // MP4's edit list ends where the last frame's duration does: without
      // one, players and FFmpeg leave the last frame out.
      if (kind == VideoKind::kShared && packet->duration <= 0) packet->duration = interval;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(mux, packet);
    }
    return ioError != 0 ? ioError : ErrorNumber(r);
  }

  void FillFrame(const PixelSpan& px);
};

// The frame's rows into the encoder's picture: as they are for the lossless
// kind (RGB as B, G, R, 0), in 4:2:0 for the shared kind.
void VideoFileWriter::State::FillFrame(const PixelSpan& px) {
  const int w = frame->width;
  const int h = frame->height;
  const auto rowOf = [&](int y) { return px.data + static_cast<std::size_t>(y) * px.stride; };
  if (kind == VideoKind::kLossless) {
    for (int y = 0; y < h; ++y) {
      std::uint8_t* out = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
      const std::uint8_t* in = rowOf(y);
      if (px.type == PixelType::kRgb8) {
        for (int x = 0; x < w; ++x, in += 3, out += 4) {
          out[0] = in[2];
          out[1] = in[1];
          out[2] = in[0];
          out[3] = 0;
        }
      } else {
        std::memcpy(out, in, static_cast<std::size_t>(w) * components::BytesPerPixel(px.type));
      }
    }
    return;
  }
  // Luma row by row; chroma from each 2 x 2 block (grey has none: 128).
  for (int y = 0; y < h; ++y) {
    std::uint8_t* luma = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
    const std::uint8_t* in = rowOf(y);
    if (px.type == PixelType::kGray16) {
      Gray16RowToGray8(in, row8.data(), w, px.bits);
      in = row8.data();
    }
    if (px.type != PixelType::kRgb8) {
      for (int x = 0; x < w; ++x) luma[x] = lut[in[x]];
      continue;
    }
    for (int x = 0; x < w; ++x, in += 3) {
      luma[x] = static_cast<std::uint8_t>((66 * in[0] + 129 * in[1] + 25 * in[2] + 128 + (16 << 8)) >> 8);
    }
  }
  for (int y = 0; y < h / 2; ++y) {
    std::uint8_t* u = frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1];
    std::uint8_t* v = frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2];
    if (px.type != PixelType::kRgb8) {
      std::memset(u, 128, static_cast<std::size_t>(w / 2));
      std::memset(v, 128, static_cast<std::size_t>(w / 2));
      continue;
    }
    const std::uint8_t* a = rowOf(2 * y);
    const std::uint8_t* b = rowOf(2 * y + 1);
    for (int x = 0; x < w / 2; ++x) {
      const int i = 6 * x;
      const int r = a[i] + a[i + 3] + b[i] + b[i + 3];
      const int g = a[i + 1] + a[i + 4] + b[i + 1] + b[i + 4];
      const int bl = a[i + 2] + a[i + 5] + b[i + 2] + b[i + 5];
      u[x] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * bl + 512) >> 10) + 128);
      v[x] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * bl + 512) >> 10) + 128);
    }
  }
}

VideoFileWriter::VideoFileWriter() = default;
VideoFileWriter::~VideoFileWriter() { Abort(); }

void VideoFileWriter::Abort() { s_.reset(); }

std::int64_t VideoFileWriter::FramesWritten() const { return s_ ? s_->frames : 0; }

int VideoFileWriter::Open(const std::string& path, VideoKind kind, const VideoFormat& format) {
  Abort();
  static std::once_flag quiet;
  // The encoders' statistics are for no one here.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  if (Exists(path)) return EEXIST;
  const bool lossless = kind == VideoKind::kLossless;
  // 4:2:0 wants even sizes: the shared kind leaves out an odd last column or row.
  const int w = lossless ? format.width : format.width & ~1;
  const int h = lossless ? format.height : format.height & ~1;
  if (w < 1 || h < 1 || !components::ValidPixelFormat(format.type, format.bits)) return EINVAL;
  const AVCodec* encoder = lossless ? avcodec_find_encoder(AV_CODEC_ID_FFV1) : SharedEncoder();
  if (!encoder) return ENOSYS;

  auto s = std::make_unique<State>();
  s->path = path;
  s->kind = kind;
  s->format = format;
  if (const int e = s->file.CreateNew(platform::FolderOfFile(path)); e != 0) return e;

  if (avformat_alloc_output_context2(&s->mux, nullptr, lossless ? "matroska" : "mp4", nullptr) < 0 || !s->mux)
    return ENOMEM;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) return ENOMEM;
  s->mux->pb = avio_alloc_context(buffer, static_cast<int>(kIoBufferBytes), 1, s.get(), nullptr,
                                  &State::WritePacket, &State::Seek);
  if (!s->mux->pb) {
    av_free(buffer);
    return ENOMEM;
  }
  s->mux->flags |= AVFMT_FLAG_CUSTOM_IO;

  for (AVFrame*& p : s->pictures) {
    if (!(p = av_frame_alloc())) return ENOMEM;
  }
  s->packet = av_packet_alloc();
  s->stream = avformat_new_stream(s->mux, nullptr);
  if (!s->packet || !s->stream) return ENOMEM;
  AVRational rate{0, 1};
  if (format.framesPerSecond > 0) rate = av_d2q(format.framesPerSecond, 1000000);
  // A small frame cannot be cut into many slices: fewer are tried then.
  int opened = AVERROR(EINVAL);
  for (const int slices : {16, 4, 1}) {
    avcodec_free_context(&s->codec);
    s->codec = avcodec_alloc_context3(encoder);
    if (!s->codec) return ENOMEM;
    s->codec->opaque = s.get();
    s->codec->get_encode_buffer = &State::PacketBuffer;
    opened = OpenEncoder(*s->codec, *encoder, kind, format, w, h, rate,
                         (s->mux->oformat->flags & AVFMT_GLOBALHEADER) != 0, slices);
    if (opened >= 0 || opened == AVERROR(ENOMEM) || !lossless) break;
  }
  if (opened < 0) return opened == AVERROR(ENOMEM) ? ENOMEM : EINVAL;
  AVCodecContext* c = s->codec;
  if (!lossless) {
    for (int v = 0; v < 256; ++v) s->lut[v] = LumaOfGrey(v);
    if (format.type == PixelType::kGray16) s->row8.resize(static_cast<std::size_t>(format.width));
  }
  if (avcodec_parameters_from_context(s->stream->codecpar, c) < 0) return ENOMEM;
  s->stream->time_base = c->time_base;
  if (rate.num > 0) {
    s->stream->avg_frame_rate = rate;
    s->stream->r_frame_rate = rate;
  }
  if (const int r = avformat_write_header(s->mux, nullptr); r < 0) return s->ioError ? s->ioError : EIO;

  for (AVFrame* p : s->pictures) {
    p->format = c->pix_fmt;
    p->width = w;
    p->height = h;
    if (av_frame_get_buffer(p, 0) < 0) return ENOMEM;
  }
  s->open = true;
  s_ = std::move(s);
  return 0;
}

int VideoFileWriter::Write(const PixelSpan& px, const VideoFrameStamp& stamp) {
  if (!s_ || !s_->open) return EBADF;
  State& s = *s_;
  if (s.failed) return EIO;
  if (px.width != s.format.width || px.height != s.format.height || px.type != s.format.type || !px.data)
    return EINVAL;
  if (s.frames == 0) {
    s.cameraTime = stamp.cameraTimeNs >= 0;
    s.zeroNs = s.cameraTime ? stamp.cameraTimeNs : stamp.hostTimeNs;
  }
  const std::int64_t ns =
      (s.cameraTime && stamp.cameraTimeNs >= 0 ? stamp.cameraTimeNs : stamp.hostTimeNs) - s.zeroNs;
  // A time that does not move on (a clock's step, two frames in one tick of
  // the container) still gets a later one: players want them rising.
  std::int64_t pts = av_rescale_q(ns, AVRational{1, 1000000000}, s.codec->time_base);
  if (pts <= s.lastPts) pts = s.lastPts + 1;

  // A picture the encoder no longer holds; else the next one in turn, made
  // writable (anew).
  s.frame = s.pictures[static_cast<std::size_t>(s.frames) % kPictures];
  for (AVFrame* p : s.pictures) {
    if (av_frame_is_writable(p)) {
      s.frame = p;
      break;
    }
  }
  int e = av_frame_make_writable(s.frame) < 0 ? ENOMEM : 0;
  if (e == 0) {
    s.FillFrame(px);
    s.frame->pts = pts;
    e = s.Encode(s.frame);
  }
  if (e != 0) {
    s.failed = true;
    return e;
  }
  if (s.frames > 0) s.interval = pts - s.lastPts;
  s.lastPts = pts;
  ++s.frames;
  return 0;
}

int VideoFileWriter::Close() {
  if (!s_ || !s_->open) return EBADF;
  std::unique_ptr<State> s = std::move(s_);
  if (s->failed) return EIO;
  int e = s->Encode(nullptr);
  if (e == 0) e = av_write_trailer(s->mux) < 0 ? (s->ioError ? s->ioError : EIO) : 0;
  if (e == 0) {
    avio_flush(s->mux->pb);
    e = s->ioError;
  }
  if (e == 0) e = s->file.Sync();
  if (e != 0) return e;
  s->Release();
  if (e = s->file.CommitNew(s->path); e != 0) return e;
  // The name on the disk too.
  platform::SyncFolder(platform::FolderOfFile(s->path));
  return 0;
}

}  // namespace imaging
