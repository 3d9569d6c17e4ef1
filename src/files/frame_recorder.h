#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/component.h"
#include "components/frame_recorder.h"
#include "files/frame_sink.h"
#include "files/replacement_file.h"

namespace imaging {

// The recorder's error numbers for a refused start or frame.
enum RecorderError : std::int32_t {
  kRecorderOk = 0,
  kRecorderNoFolder = 1,          // the folder does not exist or is not a folder
  kRecorderFolderReadOnly = 2,    // no permission to write in the folder
  kRecorderBadName = 3,           // the base name is empty or cannot be a file name
  kRecorderNameExists = 4,        // a file of the recording's names exists
  kRecorderBusy = 5,              // a recording is running
  kRecorderNoBuffer = 6,          // no buffer, or one without an image, was added
  kRecorderNoMemory = 7,          // a frame's memory could not be had
  kRecorderFormatCannotHold = 8,  // the format cannot hold frames of the recording's type
};

// The recorder component: a writer thread behind a queue of kQueueFrames,
// writing through the sink of the recording's format. The counts and the
// index of frames are its own, whatever the sink. Once a recording runs,
// taking a frame and writing it allocate no memory (for 8-bit grey BMP,
// whose rows go to the file as they are; the other encoders allocate). A
// buffer that lends its store (HoldPixels) is written from that store, held
// until its frame is written; other pixels are copied into the queue's memory.
class FrameRecorder final : public platform::ComponentBase<components::IFrameRecorder> {
 public:
  using Frame = RecordedFrame;

  static constexpr std::size_t kQueueFrames = 8;
  static constexpr std::int64_t kLastNumber = 999999;  // six digits

  // `make` gives the sink of a format; the default is MakeFrameSink.
  explicit FrameRecorder(SinkMaker make = {});
  // Takes no more frames, writes the queued ones and ends the thread.
  ~FrameRecorder() override;

  platform::Status raw_Start(const platform::CountedString& folder, const platform::CountedString& baseName,
                             components::RecordFormat format, components::PixelType type) override;
  platform::Status raw_Add(components::IImageBuffer* buffer) override;
  platform::Status raw_AddFrame(const components::PixelSpan* pixels,
                                const components::FrameStamp* stamp) override;
  platform::Status raw_CountMissing(std::int64_t lost, std::int64_t dropped) override;
  platform::Status raw_SetFrameRate(double framesPerSecond) override;
  platform::Status raw_Finish() override;
  platform::Status raw_GetProgress(components::RecordProgress* progress) override;
  platform::Status raw_GetErrorCode(std::int32_t* code) override;
  platform::Status raw_GetErrorText(platform::CountedString* text) override;

 private:
  platform::Status Fail(std::int32_t code, std::string text);
  // Queues a frame: `held` is the store `px` is over where its buffer lends
  // it (written from as it is), else the pixels are copied.
  platform::Status Take(const components::PixelSpan& px, const components::FrameStamp& stamp,
                        std::shared_ptr<const void> held = nullptr);
  void Queue(Frame* frame);     // a frame taken, to the writer
  void GiveBack(Frame* frame);  // a frame done with, to the free ones (under the lock)
  void Run();
  void JoinWriter();
  int AddIndexLine(const Frame& frame);
  int FinishIndex(const components::RecordProgress& counts);
  int FlushIndex();

  SinkMaker make_;
  std::unique_ptr<FrameSink> sink_;
  std::string folder_;
  std::string indexName_;
  components::RecordFormat format_ = components::RecordFormat::kBmp;
  components::PixelType type_ = components::PixelType::kGray8;
  std::int64_t next_ = 0;  // the number of the next frame added, written or not
  std::int32_t error_ = kRecorderOk;
  std::string errorText_;

  // The index: written by the writer thread only, under a temporary name
  // until the recording ends.
  std::unique_ptr<platform::ReplacementFile> index_;
  std::string indexLines_;   // not yet in the file
  std::string nameScratch_;  // a frame's name

  std::mutex mutex_;  // guards what follows
  std::condition_variable wake_;
  // The frames' memory, made at the start: a ring of queued frames and a
  // stack of free ones.
  std::array<std::unique_ptr<Frame>, kQueueFrames> frames_;
  std::array<Frame*, kQueueFrames> queue_{};
  std::size_t queueHead_ = 0, queueSize_ = 0;
  std::array<Frame*, kQueueFrames> free_{};
  std::size_t freeSize_ = 0;
  bool writerWaiting_ = false;  // the writer waits for a frame or the end
  components::RecordProgress progress_;
  std::thread writer_;
};

}  // namespace imaging
