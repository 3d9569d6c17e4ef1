// Aravis's in-process fake camera in each pixel format it offers: every
// pixel of the shown buffer and of the saved files is the frame's.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "format_check.h"
#include "genicam/genicam_device.h"
#include "genicam_test_util.h"

namespace genicamtest {
namespace {

TEST(FakeCameraFormats, EachFormatIsShownAndSavedPixelForPixel) {
  if (!genicam::GenicamAvailable()) GTEST_SKIP() << "built without Aravis";
  if (!HaveImageMagick())
    std::cout << "ImageMagick's convert is missing: the saved files are not read back\n";
  Files files;
  for (const FormatCase& c : kFakeFormats) {
    SCOPED_TRACE(std::string(c.format) + (c.demosaic ? "" : " undemosaiced"));
    const std::string path = files.Write(
        "format.ini",
        FakeSettings("[Sensor]\nWidth=256\nHeight=64\n",
                     std::string("PixelFormat=") + c.format + "\n" + (c.demosaic ? "" : "Demosaic=Off\n")));
    auto camera = OpenDevice(path, &ConnectRecording);
    auto buffer = NewBuffer();
    camera->SetupBuffer(buffer.get());
    camera->Grab(buffer.get());
    CheckGrabbedFrame(c, buffer.get(), files.Root());
  }
}

}  // namespace
}  // namespace genicamtest
