#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "devices/video_settings.h"

namespace genicam {

// What a video settings file says of a GenICam camera: the [GenICam] section
// and, read as for the simulated camera, [CameraInfo] WoiUsable, [Sensor]
// Width and Height (the frame's size; left out, the whole sensor) and [Woi].
// docs/video-settings.md lists every key.
// One line of [GenICamFeatures]: a camera feature and the value it is given.
struct FeatureSetting {
  std::size_t line = 0;  // in the file, from 1
  std::string name, value;
};

struct GenicamSettings {
  std::string camera;                 // Camera: device id, address, MAC or Fake_N; empty: the only one found
  std::string triggerLine = "Line0";  // TriggerLine: the external trigger input
  std::int32_t timeoutMs = 0;         // TimeoutMs: how long a grab waits; 0: from the frame rate
  double frameRate = 0;               // FrameRate: frames a second; 0: the camera's own
  std::int32_t bufferCount = 4;       // BufferCount
  std::string pixelFormat;            // PixelFormat; empty: the camera's own, if handled
  bool demosaic = true;               // Demosaic=Off: colour mosaics shown as they come, grey
  bool regionReadout = false;         // ChunkReadout=Region: one camera region around the windows
  std::int32_t packetSocket = -1;     // PacketSocket: Auto (-1), On (1), Off (0)
  std::int32_t packetSize = 0;        // PacketSize: bytes a packet; 0 (Auto): the largest the path carries

  std::int32_t width = 0, height = 0;  // from [Sensor]; 0: the camera's whole sensor
  // Which windows' rectangles (WindowN) and switches (EnableN) the file
  // gives; the others follow the default layout over the camera's frame.
  std::array<bool, imaging::kWoiWindowCount> rectGiven{};
  std::array<bool, imaging::kWoiWindowCount> enableGiven{};
  imaging::VideoSettings common;  // WoiUsable and the [Woi] windows
  // [GenICamFeatures] in the order written, applied to the camera right
  // after it is opened.
  std::vector<FeatureSetting> features;
};

inline constexpr std::string_view kFeaturesSection = "GenICamFeatures";

inline constexpr std::int32_t kMinBufferCount = 3;
inline constexpr std::int32_t kMaxBufferCount = 16;
inline constexpr std::int32_t kMaxTimeoutMs = 60000;
inline constexpr double kMaxFrameRate = 100000;
inline constexpr std::int32_t kMaxPacketSize = 65535;

struct GenicamSettingsResult {
  std::int32_t error = 0;
  std::string message;
  GenicamSettings settings;
  bool ok() const { return error == 0; }
};

// Every key of the [GenICam] section, as the documentation spells them.
extern const std::vector<std::string_view> kGenicamKeys;

// Whether the file is a GenICam camera's: it has a [GenICam] section (in
// any letter case), whatever the section holds.
bool HasGenicamSection(const std::filesystem::path& path);

// Reads the file: first checked whole as any video settings file is
// (imaging::LoadVideoSettings, with its numbers), then the [GenICam] keys.
GenicamSettingsResult LoadGenicamSettings(const std::filesystem::path& path);

}  // namespace genicam
