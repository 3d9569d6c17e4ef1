#pragma once

// Shared by the tests of Aravis's fake cameras in each of their pixel
// formats: a camera link that keeps a copy of the frame it hands over, and
// what the shown buffer and the saved file must hold for that frame, worked
// out from the frame's bytes on their own (not by the program's conversion).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/counted_string.h"
#include "components/image_buffer.h"
#include "files/image_file.h"
#include "genicam/camera_link.h"
#include "pixels/pixel_formats.h"

namespace genicamtest {

// The latest frame a RecordingLink handed over.
struct RecordedFrame {
  std::vector<std::uint8_t> bytes;
  std::int32_t width = 0, height = 0;
  std::uint32_t pixelFormat = 0;
};
inline RecordedFrame recorded_frame;

// The real camera link, keeping a copy of each frame it delivers.
class RecordingLink final : public genicam::CameraLink {
 public:
  explicit RecordingLink(std::unique_ptr<genicam::CameraLink> inner) : inner_(std::move(inner)) {}
  bool Lost() const override { return inner_->Lost(); }
  genicam::LinkError GetGeometry(genicam::Geometry* g) override { return inner_->GetGeometry(g); }
  genicam::LinkError GetPixelFormats(std::vector<genicam::CameraFormat>* f, std::uint32_t* c) override {
    return inner_->GetPixelFormats(f, c);
  }
  genicam::LinkError SetPixelFormat(const std::string& name) override { return inner_->SetPixelFormat(name); }
  genicam::LinkError SetRegion(const genicam::Region& r) override { return inner_->SetRegion(r); }
  genicam::LinkError GetExposureBounds(double* lo, double* hi) override {
    return inner_->GetExposureBounds(lo, hi);
  }
  genicam::LinkError SetExposure(double us) override { return inner_->SetExposure(us); }
  genicam::LinkError GetExposure(double* us) override { return inner_->GetExposure(us); }
  bool FrameRate(double* fps, double* lo, double* hi) override { return inner_->FrameRate(fps, lo, hi); }
  genicam::LinkError SetFrameRate(double fps) override { return inner_->SetFrameRate(fps); }
  bool HasTriggerSource(const std::string& s) override { return inner_->HasTriggerSource(s); }
  genicam::LinkError SetTrigger(genicam::TriggerKind k, const std::string& l) override {
    return inner_->SetTrigger(k, l);
  }
  genicam::LinkError SoftwareTrigger() override { return inner_->SoftwareTrigger(); }
  void Drain() override { inner_->Drain(); }
  genicam::WaitResult Wait(std::int64_t timeout_us, genicam::Frame* frame, std::string* why) override {
    const genicam::WaitResult r = inner_->Wait(timeout_us, frame, why);
    if (r == genicam::WaitResult::kFrame) {
      recorded_frame = {
          {frame->data, frame->data + frame->size}, frame->width, frame->height, frame->pixelFormat};
    }
    return r;
  }
  void GiveBack() override { inner_->GiveBack(); }

 private:
  std::unique_ptr<genicam::CameraLink> inner_;
};

inline std::unique_ptr<genicam::CameraLink> ConnectRecording(const genicam::LinkOptions& options,
                                                             genicam::LinkError* error) {
  std::unique_ptr<genicam::CameraLink> inner = genicam::ConnectCamera(options, error);
  if (!inner) return nullptr;
  return std::make_unique<RecordingLink>(std::move(inner));
}

// Bilinear demosaicing in its plainest form, pixel by pixel: each missing
// colour the rounded mean of the pixels of that colour among the eight
// around, inside the frame (0 where there is none). `cell` names the colours
// of the top-left 2 x 2 sites, row by row ("RGGB").
inline std::vector<std::uint8_t> PlainDemosaic(const char* cell, const std::uint8_t* m, std::int32_t w,
                                               std::int32_t h) {
  const auto colour = [&](std::int32_t x, std::int32_t y) {
    const char c = cell[(y % 2) * 2 + x % 2];
    return c == 'R' ? 0 : c == 'G' ? 1 : 2;
  };
  std::vector<std::uint8_t> out;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (colour(x, y) == c) {
          out.push_back(m[y * w + x]);
          continue;
        }
        std::uint32_t sum = 0, n = 0;
        for (std::int32_t yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy) {
          for (std::int32_t xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) {
            if (colour(xx, yy) == c) {
              sum += m[yy * w + xx];
              ++n;
            }
          }
        }
        out.push_back(static_cast<std::uint8_t>(n ? (sum + n / 2) / n : 0));
      }
    }
  }
  return out;
}

// One pixel format of a fake camera, and the image it must give.
struct FormatCase {
  const char* format;
  bool demosaic;
  components::PixelType type;
  std::int32_t bits;
  const char* cell;  // a mosaic's colours ("RGGB"), else null
};

inline const FormatCase kFakeFormats[] = {
    {"Mono8", true, components::PixelType::kGray8, 8, nullptr},
    {"Mono16", true, components::PixelType::kGray16, 16, nullptr},
    {"BayerRG8", true, components::PixelType::kRgb8, 8, "RGGB"},
    {"BayerGR8", true, components::PixelType::kRgb8, 8, "GRBG"},
    {"BayerGB8", true, components::PixelType::kRgb8, 8, "GBRG"},
    {"BayerBG8", true, components::PixelType::kRgb8, 8, "BGGR"},
    {"BayerGB8", false, components::PixelType::kGray8, 8, nullptr},
    {"RGB8", true, components::PixelType::kRgb8, 8, nullptr},
};

// The buffer's pixels (native samples, rows without padding) a frame must give.
inline std::vector<std::uint8_t> ExpectedImage(const FormatCase& c, const RecordedFrame& f) {
  if (c.cell) return PlainDemosaic(c.cell, f.bytes.data(), f.width, f.height);
  if (c.type != components::PixelType::kGray16) return f.bytes;
  std::vector<std::uint8_t> out(f.bytes.size());
  for (std::size_t i = 0; i + 1 < f.bytes.size(); i += 2) {
    const auto v =
        static_cast<std::uint16_t>(f.bytes[i] | f.bytes[i + 1] << 8);  // the frame's low byte first
    std::memcpy(&out[i], &v, 2);
  }
  return out;
}

inline std::vector<std::uint8_t> BufferImage(components::IImageBuffer* buffer) {
  const components::PixelSpan p = buffer->GetPixels();
  const std::size_t row = static_cast<std::size_t>(p.width) * components::BytesPerPixel(p.type);
  std::vector<std::uint8_t> out;
  for (std::int32_t y = 0; y < p.height; ++y) {
    out.insert(out.end(), p.data + static_cast<std::size_t>(y) * p.stride,
               p.data + static_cast<std::size_t>(y) * p.stride + row);
  }
  return out;
}

inline std::string RunTool(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char piece[65536];
  for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, pipe)) > 0;) out.append(piece, n);
  ::pclose(pipe);
  return out;
}

inline bool HaveImageMagick() { return !RunTool("convert -version").empty(); }

// The frame Aravis delivered must be what the buffer shows, every pixel, and
// what a saved PNG and TIFF hold when ImageMagick reads them back.
inline void CheckGrabbedFrame(const FormatCase& c, components::IImageBuffer* buffer,
                              const std::filesystem::path& folder) {
  const genicam::PixelFormatInfo* sent = genicam::FindPixelFormat(recorded_frame.pixelFormat);
  ASSERT_NE(sent, nullptr) << "the camera sent format 0x" << std::hex << recorded_frame.pixelFormat;
  EXPECT_EQ(sent->name, c.format) << "the camera sends the format it was set to";
  EXPECT_EQ(recorded_frame.bytes.size(),
            genicam::FrameBytes(*sent, recorded_frame.width, recorded_frame.height));
  const components::PixelSpan p = buffer->GetPixels();
  EXPECT_EQ(p.type, c.type);
  EXPECT_EQ(p.bits, c.bits);
  ASSERT_EQ(p.width, recorded_frame.width);
  ASSERT_EQ(p.height, recorded_frame.height);
  const std::vector<std::uint8_t> want = ExpectedImage(c, recorded_frame);
  const std::vector<std::uint8_t> shown = BufferImage(buffer);
  ASSERT_EQ(shown.size(), want.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < want.size(); ++i) wrong += shown[i] != want[i];
  EXPECT_EQ(wrong, 0u) << "bytes of the shown buffer unlike the frame";

  if (!HaveImageMagick()) return;  // the caller's test says so once
  const bool deep = c.type == components::PixelType::kGray16;
  for (const char* name : {"saved.png", "saved.tif"}) {
    SCOPED_TRACE(name);
    const std::string path = (folder / name).string();
    auto file = platform::MakeComponent<imaging::ImageFile>();
    file->SetFileName(platform::CountedString::FromText(path));
    file->Save(buffer);
    const std::string raw = c.type == components::PixelType::kRgb8 ? "rgb:-" : "gray:-";
    const std::string back =
        RunTool("convert '" + path + "' -depth " + (deep ? "16 -endian LSB " : "8 ") + raw);
    ASSERT_EQ(back.size(), want.size());
    EXPECT_EQ(std::memcmp(back.data(), want.data(), want.size()), 0) << "the saved file unlike the frame";
  }
}

}  // namespace genicamtest
