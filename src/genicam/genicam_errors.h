#pragma once

#include <cstdint>

namespace genicam {

// The GenICam camera's own error numbers (GetErrorCode), besides those it
// shares with the simulated camera (imaging/device_core.h: 1 to 62) and the
// settings file's (imaging/video_settings.h: 100 and up).
enum GenicamError : std::int32_t {
  kGenicamNotBuilt = 200,           // the file names a GenICam camera; this build has no GenICam support
  kGenicamBadKey = 201,             // a [GenICam] value that cannot be used
  kGenicamNotFound = 210,           // no camera answers to the name, or it cannot be opened
  kGenicamSetupFailed = 211,        // the camera refused a setting that opening needs
  kGenicamStreamFailed = 212,       // the image stream could not be made or started
  kGenicamPixelFormat = 213,        // a pixel format the camera does not offer or the program does not handle
  kGenicamFeatureFailed = 214,      // the camera refused a feature's value or command
  kGenicamSizeMismatch = 215,       // [Sensor] or [Woi] do not fit the camera's sensor or grid
  kGenicamExposureRange = 216,      // the camera's exposure cannot reach 1 to 250 ms
  kGenicamFrameRate = 217,          // FrameRate= on a camera without it, or outside its bounds
  kGenicamNoSoftwareTrigger = 218,  // software trigger mode on a camera without a Software source
  kGenicamCameraLost = 220,         // the connection to the camera is lost
  kGenicamInUse = 221,              // another program controls the camera
  kGenicamGrabTimeout = 230,        // no frame within the time-out (free run, software trigger)
  kGenicamIncomplete = 231,         // only damaged frames came, retries used up
  kGenicamFrameMismatch = 232,      // a frame of another size or pixel format than set up
  kGenicamFeatureLine = 240,        // a [GenICamFeatures] line the camera refused at opening
};

}  // namespace genicam
