#pragma once

// A camera link whose only part is the stream's tap: a test calls the tap
// with the frames it makes up, as the stream's thread would.
#include <cstdint>
#include <string>
#include <vector>

#include "genicam/camera_link.h"

namespace genicamtest {

class TapOnlyLink final : public genicam::CameraLink {
 public:
  bool Lost() const override { return false; }
  genicam::LinkError GetGeometry(genicam::Geometry*) override { return {}; }
  genicam::LinkError GetPixelFormats(std::vector<genicam::CameraFormat>*, std::uint32_t*) override {
    return {};
  }
  genicam::LinkError SetPixelFormat(const std::string&) override { return {}; }
  genicam::LinkError SetRegion(const genicam::Region&) override { return {}; }
  genicam::LinkError GetExposureBounds(double*, double*) override { return {}; }
  genicam::LinkError SetExposure(double) override { return {}; }
  genicam::LinkError GetExposure(double*) override { return {}; }
  bool FrameRate(double*, double*, double*) override { return false; }
  genicam::LinkError SetFrameRate(double) override { return {}; }
  bool HasTriggerSource(const std::string&) override { return false; }
  genicam::LinkError SetTrigger(genicam::TriggerKind, const std::string&) override { return {}; }
  genicam::LinkError SoftwareTrigger() override { return {}; }
  void Drain() override {}
  genicam::WaitResult Wait(std::int64_t, genicam::Frame*, std::string*) override {
    return genicam::WaitResult::kTimeout;
  }
  void GiveBack() override {}
  bool SetStreamTap(const genicam::StreamTap& tap) override {
    tap_ = tap;
    return true;
  }
  genicam::StreamTap tap_;
};

}  // namespace genicamtest
