#pragma once

// Where a recording's frames go, one kind of sink for each format: numbered
// image files, or one video file. The recorder owns the queue, the
// counts and the index of frames; a sink only turns frames into files.

#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/frame_recorder.h"
#include "components/image_buffer.h"
#include "files/replacement_file.h"

namespace imaging {

// One frame the recorder took: its pixels, and where it came from. The
// pixels are a copy (rows packed) or, for a buffer that lends its store, the
// store itself, held until the frame is written: nothing writes a held store.
struct RecordedFrame {
  std::vector<std::uint8_t> pixels;
  std::shared_ptr<const void> held;  // the buffer's store `span` is over, where it lent one
  components::PixelSpan span;        // over `pixels`, or over the held store
  std::int64_t number = 0;           // the recording's own count from 0, dropped frames included
  components::FrameStamp stamp;
  components::RecordFormat format = components::RecordFormat::kBmp;
};

// The sink's answer to Open when it refuses: a RecorderError and the reason.
struct SinkRefusal {
  std::int32_t code = 0;  // 0: not refused
  std::string text;
  explicit operator bool() const { return code != 0; }
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // Whether the format holds frames of this type; the reason when not. Asked
  // at the start, so that no frame is ever dropped for its type.
  virtual bool Holds(components::PixelType type, std::string* why) const = 0;
  // Before the first frame, on the thread that starts the recording: takes
  // `folder` (which exists and may be written) and `base`, and refuses what
  // would overwrite a file.
  virtual SinkRefusal Open(const std::string& folder, const std::string& base) = 0;
  // One frame, on the writer thread: 0, or the system's error number (EEXIST
  // when a file turned up under its name). Never leaves a part of a file
  // under a name.
  virtual int Write(const RecordedFrame& frame) = 0;
  // After the last frame, on the writer thread: 0 or the system's error number.
  virtual int Close() = 0;
  // What the index calls frame `number`: its file name, or its number in a
  // video file. Into `out`, whose memory is reused.
  virtual void NameOf(std::int64_t number, std::string& out) const = 0;
  // Whether all frames go into one file, which a failed Close loses whole.
  virtual bool OneFile() const { return false; }
  // The camera's rate, before the first frame (under the recorder's lock,
  // which the writer takes before it writes a frame).
  virtual void SetFrameRate(double framesPerSecond) { (void)framesPerSecond; }
  // The title of the index's column that NameOf fills.
  virtual const char* IndexColumn() const { return "ファイル"; }
};

using SinkMaker = std::function<std::unique_ptr<FrameSink>(components::RecordFormat)>;

// The program's sink for each format.
std::unique_ptr<FrameSink> MakeFrameSink(components::RecordFormat format);
// The sink of the video formats (kMkv, kMp4).
std::unique_ptr<FrameSink> MakeVideoSink(components::RecordFormat format);

// Writes a frame's complete file under `path`, never replacing a file of
// that name: 0, or the system's error number. A seam for tests.
using WriteFileFn = std::function<int(const RecordedFrame& frame, const std::string& path)>;
// Sinks of numbered image files (any format) that write each file with `write`.
SinkMaker ImageFileSinks(WriteFileFn write);

// Encodes a frame and writes it under `path`: an unnamed temporary file in
// the folder (or a hidden named one where the file system has none) that is
// linked to its name only once it is complete, so a failure leaves no partial
// file under the name, and an existing file is never replaced (EEXIST).
// The file gets the permissions any new file gets in the folder; `folder` is
// the folder of `path`. `scratch` keeps its memory between frames, so that a frame's
// write allocates nothing once the first has been written.
struct WriteScratch {
  std::vector<std::uint8_t> head;  // what the file holds before the frame's rows, or all of it
  std::vector<iovec> parts;
  platform::ReplacementFile file;
};
int WriteFrameFile(const RecordedFrame& frame, const std::string& folder, const std::string& path,
                   WriteScratch& scratch);

// The extension of a format's files, with its dot.
const char* ExtensionOf(components::RecordFormat format);

}  // namespace imaging
