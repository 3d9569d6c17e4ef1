#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/component.h"
#include "components/frame_recorder.h"

namespace imaging {

// The recorder's error numbers for a refused start or frame.
enum RecorderError : std::int32_t {
  kRecorderOk = 0,
  kRecorderNoFolder = 1,        // the folder does not exist or is not a folder
  kRecorderFolderReadOnly = 2,  // no permission to write in the folder
  kRecorderBadName = 3,         // the base name is empty or cannot be a file name
  kRecorderNameExists = 4,      // a file of the recording's names exists
  kRecorderBusy = 5,            // a recording is running
  kRecorderNoBuffer = 6,        // no buffer, or one without an image, was added
  kRecorderNoMemory = 7,        // a frame's memory could not be had
};

// The recorder component: a writer thread behind a queue of kQueueFrames.
class FrameRecorder final : public platform::ComponentBase<components::IFrameRecorder> {
 public:
  // One queued frame: a copy of the buffer's pixels, rows packed.
  struct Frame {
    std::vector<std::uint8_t> pixels;
    components::PixelSpan span;  // over `pixels`
    std::int64_t number = 0;
    components::RecordFormat format = components::RecordFormat::kBmp;
  };
  // Writes a frame's complete file under `path`, never replacing a file of
  // that name: 0, or the system's error number. Called on the writer thread
  // only. A seam for tests; the default is WriteFrameFile.
  using WriteFn = std::function<int(const Frame& frame, const std::string& path)>;

  static constexpr std::size_t kQueueFrames = 8;
  static constexpr std::int64_t kLastNumber = 999999;  // six digits

  explicit FrameRecorder(WriteFn write = {});
  // Takes no more frames, writes the queued ones and ends the thread.
  ~FrameRecorder() override;

  platform::Status raw_Start(const platform::CountedString& folder, const platform::CountedString& baseName,
                             components::RecordFormat format) override;
  platform::Status raw_Add(components::IImageBuffer* buffer) override;
  platform::Status raw_Finish() override;
  platform::Status raw_GetProgress(components::RecordProgress* progress) override;
  platform::Status raw_GetErrorCode(std::int32_t* code) override;
  platform::Status raw_GetErrorText(platform::CountedString* text) override;

 private:
  platform::Status Fail(std::int32_t code, std::string text);
  std::string NameOf(std::int64_t number) const;
  void Run();
  void JoinWriter();

  WriteFn write_;
  std::string folder_;
  std::string base_;
  components::RecordFormat format_ = components::RecordFormat::kBmp;
  std::int64_t next_ = 0;  // the number of the next frame added, written or not
  std::int32_t error_ = kRecorderOk;
  std::string errorText_;

  std::mutex mutex_;  // guards what follows
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Frame>> queue_;
  std::vector<std::unique_ptr<Frame>> spare_;  // written frames' memory, for the next ones
  components::RecordProgress progress_;
  bool writing_ = false;  // a frame is out of the queue, being written
  std::thread writer_;
};

// Encodes a frame and writes it under `path`: an unnamed temporary file in
// the folder (or a hidden named one where the file system has none) that is
// linked to its name only once it is complete, so a failure leaves no partial
// file under the name, and an existing file is never replaced (EEXIST).
// `scratch` keeps the encoded bytes' memory between frames.
int WriteFrameFile(const FrameRecorder::Frame& frame, const std::string& path,
                   std::vector<std::uint8_t>& scratch);

// The extension of a format's files, with its dot.
const char* ExtensionOf(components::RecordFormat format);

}  // namespace imaging
