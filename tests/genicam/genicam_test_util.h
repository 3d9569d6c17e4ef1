#pragma once

// Shared by the GenICam camera's tests.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/component.h"
#include "base/counted_string.h"
#include "components/image_buffer.h"
#include "genicam/genicam_device.h"
#include "support/temp_folder.h"
#include "values/image_buffer.h"
#include "values/rect_obj.h"

namespace genicamtest {

// A folder of settings files for one test, removed afterwards.
class Files : public support::TempFolder {
 public:
  Files() : TempFolder("genicam") {}
};

// A settings file for Aravis's in-process fake camera with `extra` lines
// appended ([GenICam] is the last section, so keys may follow directly).
inline std::string FakeSettings(const std::string& sections, const std::string& genicam_keys = "") {
  return "[CameraInfo]\nWoiUsable=TRUE\n" + sections + "\n[GenICam]\nCamera=Fake_1\n" + genicam_keys;
}

inline platform::Ref<genicam::GenicamDevice> OpenDevice(const std::string& path,
                                                        genicam::GenicamDevice::Connector connect = nullptr) {
  auto device = platform::MakeComponent<genicam::GenicamDevice>(connect);
  device->SetVideoFile(platform::CountedString::FromText(path));
  device->Open();
  return device;
}

inline platform::Ref<imaging::ImageBuffer> NewBuffer() {
  return platform::MakeComponent<imaging::ImageBuffer>();
}

inline platform::Ref<imaging::RectObj> Rect(double xs, double ys, double xe, double ye) {
  auto rect = platform::MakeComponent<imaging::RectObj>();
  rect->PutXs(xs);
  rect->PutYs(ys);
  rect->PutXe(xe);
  rect->PutYe(ye);
  return rect;
}

// The fake camera's pixel: (x + y + frame id) mod 255, counted from the
// corner of the region it reads out.
inline std::uint8_t FakePixel(std::int64_t x, std::int64_t y, std::uint64_t frame) {
  return static_cast<std::uint8_t>((static_cast<std::uint64_t>(x + y) + frame) % 255);
}

// The buffer's pixels row after row, as bytes, whatever their type.
inline std::vector<std::uint8_t> Pixels(components::IImageBuffer* buffer) {
  const components::PixelSpan p = buffer->GetPixels();
  const std::size_t row = static_cast<std::size_t>(p.width) * components::BytesPerPixel(p.type);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < p.height; ++y) {
    out.insert(out.end(), p.data + static_cast<std::size_t>(y) * p.stride,
               p.data + static_cast<std::size_t>(y) * p.stride + row);
  }
  return out;
}

}  // namespace genicamtest
