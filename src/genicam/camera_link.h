#pragma once

// The connection to one GenICam camera, as the GenICam video device needs it.
// Plain C++: the GenICam stack behind it appears in no header, so the device
// and its tests compile without it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/camera_features.h"

namespace genicam {

// Why a camera operation failed: a number of the device's table (see
// genicam_errors.h) and the words for it. code 0: it did not fail.
struct LinkError {
  std::int32_t code = 0;
  std::string text;
  explicit operator bool() const { return code != 0; }
};

// A rectangle of the sensor in pixels (offsets from its top-left corner).
struct Region {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Region&, const Region&) = default;
};

// What the camera says of its sensor and of the regions it accepts.
struct Geometry {
  std::int32_t sensorWidth = 0, sensorHeight = 0;
  std::int32_t xStep = 1, yStep = 1;           // offset increments
  std::int32_t widthStep = 1, heightStep = 1;  // size increments
  std::int32_t minWidth = 1, minHeight = 1;
  // Whether the read-out can be moved (OffsetX and OffsetY); without them the
  // camera reads out from the sensor's top-left corner only.
  bool hasOffsets = true;
};

// One frame as the stream delivered it. The pixels stay valid until the
// frame is given back (CameraLink::GiveBack) or the next Wait.
struct Frame {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t x = 0, y = 0;  // the region it was read from
  std::uint64_t id = 0;
  std::uint32_t pixelFormat = 0;  // its number in the pixel format naming convention
};

// A pixel format the camera offers: its own name for it and its number.
struct CameraFormat {
  std::string name;
  std::uint32_t code = 0;
};

enum class WaitResult { kFrame, kTimeout, kIncomplete, kLost };

// A frame as the stream completed it, whole or not, with the camera's frame
// number and time stamp (-1: the camera gives none) and the host's time
// (ns since 1970) when it was complete.
struct StreamFrame {
  const Frame* frame = nullptr;  // null: it did not arrive whole
  std::uint64_t id = 0;
  std::int64_t cameraTimeNs = -1;
  std::int64_t hostTimeNs = 0;
};
// Called on the stream's own thread for every frame the stream completes;
// the pixels are valid during the call only, and the call must be quick.
using StreamTap = std::function<void(const StreamFrame&)>;

struct LinkOptions {
  std::string camera;  // device id, address, MAC or "Fake_N"
  std::int32_t bufferCount = 4;
  // The kernel's packet socket for GigE Vision streams: 1 on, 0 off, -1
  // tried at the first stream and given up when no frame comes through it.
  std::int32_t packetSocket = -1;
  // GigE Vision packet size in bytes; 0: the largest the path carries,
  // found at the first stream.
  std::int32_t packetSize = 0;
};

class FeatureLink;

enum class TriggerKind { kOff, kSoftware, kLine };
inline constexpr const char* kSoftwareSource = "Software";

class CameraLink {
 public:
  virtual ~CameraLink() = default;

  // Set from the stack's own thread when the camera stops answering; never
  // cleared. Once set, the device calls nothing else but the destructor.
  virtual bool Lost() const = 0;

  virtual LinkError GetGeometry(Geometry* geometry) = 0;
  // The pixel formats the camera offers, and the number of the one it is set to.
  virtual LinkError GetPixelFormats(std::vector<CameraFormat>* formats, std::uint32_t* current) = 0;
  // Sets the format by the camera's own name for it; before the first SetRegion.
  virtual LinkError SetPixelFormat(const std::string& name) = 0;
  // Stops the stream, reads out `region` from now on with a new pool of
  // buffers of its size, and starts the stream again.
  virtual LinkError SetRegion(const Region& region) = 0;
  virtual LinkError GetExposureBounds(double* minUs, double* maxUs) = 0;
  virtual LinkError SetExposure(double us) = 0;
  virtual LinkError GetExposure(double* us) = 0;
  // The acquisition frame rate in frames a second and its bounds; false
  // when the camera has no AcquisitionFrameRate.
  virtual bool FrameRate(double* fps, double* minFps, double* maxFps) = 0;
  virtual LinkError SetFrameRate(double fps) = 0;
  // Whether the trigger source of this name exists (kSoftwareSource: with
  // the command that fires it).
  virtual bool HasTriggerSource(const std::string& source) = 0;
  // Frame-start trigger off, on the software trigger, or on the line `line`;
  // the stream is stopped meanwhile and buffers from before are dropped.
  virtual LinkError SetTrigger(TriggerKind kind, const std::string& line) = 0;
  virtual LinkError SoftwareTrigger() = 0;
  // Gives back every frame already waiting.
  virtual void Drain() = 0;
  // Gives back every frame already waiting but the newest whole one, which
  // the next Wait returns at once; with none waiting, the next Wait waits.
  // A link that keeps no frames drains.
  virtual void KeepNewest() { Drain(); }
  // Waits at most timeoutUs for the next frame. kFrame: *frame holds it
  // until GiveBack. kIncomplete: a frame came damaged and is given back.
  virtual WaitResult Wait(std::int64_t timeoutUs, Frame* frame, std::string* why) = 0;
  virtual void GiveBack() = 0;
  // From now on every frame the stream completes goes to `tap` first (an
  // empty tap: none), beside what Wait gives. While a tap is set the stream
  // runs even when nobody waits, and frames nobody took are given back to it
  // as newer ones come, so none is lost for want of a buffer. False where
  // the link has no such tap.
  virtual bool SetStreamTap(const StreamTap& tap) {
    (void)tap;
    return false;
  }
  // The camera's own features (feature_link.h), owned by the link; null
  // when the link has none.
  virtual FeatureLink* Features() { return nullptr; }
};

// Finds, opens and prepares the camera: range checks on, exposure automation
// off, triggers cleared, continuous acquisition. An empty options.camera
// opens the only camera found, and fails naming them when there are none or
// several. The stream
// (options.bufferCount buffers) starts with the first SetRegion. Null with
// *error on failure. Without the GenICam stack in the build it always fails.
std::unique_ptr<CameraLink> ConnectCamera(const LinkOptions& options, LinkError* error);

// Whether the program was built with the GenICam stack.
bool GenicamAvailable();

// A camera the GenICam stack sees, and what it says of itself when asked.
struct FoundCamera {
  std::string id, vendor, model, serial, address, protocol;
  std::string openName;  // what opens it: a GigE Vision camera's address, else its id
  bool described = false;
  std::string whyNot;  // not described: why it could not be asked
  Geometry geometry;
  std::vector<CameraFormat> formats;
  std::uint32_t currentFormat = 0;
  std::vector<std::string> triggerSources;
  std::vector<components::CameraFeature> features;  // asked for only (DescribeCamera)
};

// Every camera the stack finds (Aravis's in-process fake ones only while
// ShowFakeCameras is on); with `describe`, each opened briefly and asked. A camera
// is not changed by being asked.
std::vector<FoundCamera> FindCameras(bool describe);

// Opens the camera of this name (as LinkOptions::camera; an empty name opens
// the only camera found) and asks it, with `withFeatures` its feature tree
// too; false with *error when it cannot.
bool DescribeCamera(const std::string& name, FoundCamera* camera, LinkError* error,
                    bool withFeatures = false);

// Whether Aravis's in-process fake cameras (Fake_1) are found by every search
// from now on; off at the start. Off, a fake camera is opened only by its name.
void ShowFakeCameras(bool on);

}  // namespace genicam
