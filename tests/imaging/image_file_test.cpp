#include "files/image_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/counted_string.h"
#include "imaging_test_util.h"
#include "values/image_buffer.h"

namespace imaging {
namespace {

using imaging_test::ReadAll;
using imaging_test::TempFolder;
using platform::CountedString;
using platform::Failed;
using platform::MakeComponent;
using platform::Ref;

// Reads four bytes, lowest first: 36 04 00 00 in hex gives 0x36 + 0x04 * 256 = 1078. The inner
// casts stop a char above 0x7F from being sign-extended over the other bytes, and the top byte is
// widened before its shift because a signed int has no room for 0x80 << 24. There is no bounds
// check, so callers assert the size of the string first.
std::uint32_t Le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
         static_cast<std::uint8_t>(s[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}
// Two bytes, lowest first, under the same precondition as Le32: 18 00 in hex gives 24.
std::uint16_t Le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1])
                                                                           << 8);
}

// A buffer whose pixel (x, y) is x * 16 + y, so that every row differs.
Ref<ImageBuffer> Pattern(std::int32_t w, std::int32_t h) {
  Ref<ImageBuffer> buf = MakeComponent<ImageBuffer>();
  buf->SetFormat(w, h);
  components::PixelSpan px = buf->GetPixels();
  // Rows are addressed through the stride, which need not equal the width. The cast keeps the low
  // eight bits, so values repeat every 16 columns and every 256 rows; pixel (5, 2) holds 82, and
  // pixel (16, 2) holds 2 again.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.data[y * px.stride + x] = static_cast<std::uint8_t>(x * 16 + y);
  // Without this mark the buffer counts as set up but never captured, and a save refuses it with
  // kFileNothingToSave.
  buf->raw_MarkChanged();  // as a capture does
  return buf;
}

// What a command of ImageMagick prints; a failure when it is missing (it is
// one of the packages scripts/install-deps puts in).
std::string RunTool(const std::string& command) {
  std::string out;
  // The tool's error output is dropped because callers compare the standard output exactly, either
  // as text or as raw pixels.
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char chunk[4096];
  // Appends by count and not as a C string, since pixel data may contain zero bytes. fread returns
  // 0 at the end of the output, which ends the loop.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  // Waits for the command and returns its exit status. The output has been read to its end by now,
  // so the command cannot be left blocked on a full pipe.
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command << " failed; is ImageMagick installed?";
  return out;
}

// Takes one byte per pixel, so it suits 8-bit grey buffers; wider pixels need x multiplied by
// their size, as TypedPattern does.
std::uint8_t At(ImageBuffer* buf, int x, int y) {
  components::PixelSpan px = buf->GetPixels();
  return px.data[y * px.stride + x];
}

class ImageFileTest : public ::testing::Test {
 protected:
  // Sets the name, then saves. Even a name that cannot be saved to, such as a folder or one that
  // is too long, must be accepted by the setter; it is judged in raw_Save, whose status goes back
  // to the caller unchecked.
  platform::Status Save(ImageFile* file, const std::filesystem::path& name, components::IImageBuffer* buf) {
    EXPECT_EQ(file->raw_SetFileName(CountedString::FromText(name.string())), platform::S_OK);
    return file->raw_Save(buf);
  }
  static std::int32_t Code(ImageFile* file) {
    std::int32_t code = -1;
    EXPECT_EQ(file->raw_GetErrorCode(&code), platform::S_OK);
    return code;
  }
  // Nothing but the files the test itself made.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to allow comparison with a fixed
    // list. A leading dot sorts before letters, which puts a hidden temporary file first.
    // Subfolders are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
  }

  // googletest builds a new fixture object for each test, so no test sees the files of another.
  TempFolder dir_;
};

TEST_F(ImageFileTest, BmpIsEightBitGreyBottomUpWithPaddedRows) {
  // Widths 5 and 6 need padding to 8, width 8 none.
  for (const std::int32_t width : {5, 6, 8}) {
    SCOPED_TRACE(width);
    Ref<ImageFile> file = MakeComponent<ImageFile>();
    Ref<ImageBuffer> buf = Pattern(width, 3);
    // The name is the same for every width, so the second and third saves also replace an existing
    // file.
    const auto name = dir_ / "pattern.bmp";
    ASSERT_EQ(Save(file.get(), name, buf.get()), platform::S_OK);
    const std::string bytes = ReadAll(name);
    // Rounds up to a multiple of four: width 5 gives 8 / 4 * 4 = 8, width 6 gives 9 / 4 * 4 = 8,
    // and width 8 gives 11 / 4 * 4 = 8.
    const std::size_t stride = (width + 3) / 4 * 4;
    // File header, info header, 256 palette entries of four bytes, then three rows of 8 bytes:
    // 1102 in all. This has to be an assertion that stops the test, because the reads below index
    // into the string without checks.
    ASSERT_EQ(bytes.size(), 14 + 40 + 1024 + stride * 3);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Le32(bytes, 2), bytes.size());
    // The pixels start right after the headers and the palette: 14 + 40 + 1024.
    EXPECT_EQ(Le32(bytes, 10), 1078u);
    EXPECT_EQ(Le32(bytes, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 18)), width);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 22)), 3) << "positive height: bottom-up";
    EXPECT_EQ(Le16(bytes, 26), 1);
    EXPECT_EQ(Le16(bytes, 28), 8);
    EXPECT_EQ(Le32(bytes, 30), 0u) << "uncompressed";
    EXPECT_EQ(Le32(bytes, 34), stride * 3);
    EXPECT_EQ(Le32(bytes, 46), 256u);
    for (int i = 0; i < 256; ++i) {
      // Multiplying by 0x010101 repeats the grey level in the three colour bytes and leaves the
      // fourth at 0; level 200 becomes 0xC8C8C8. Sample i therefore shows as grey i.
      ASSERT_EQ(Le32(bytes, 54 + 4 * i), static_cast<std::uint32_t>(i * 0x010101)) << "palette entry " << i;
    }
    for (int row = 0; row < 3; ++row) {
      const int y = 2 - row;  // the first row in the file is the image's bottom row
      for (std::size_t x = 0; x < stride; ++x) {
        // Bytes beyond the width are padding and must be 0. For width 5 those are x = 5, 6 and 7.
        const std::uint8_t expect = x < static_cast<std::size_t>(width) ? At(buf.get(), x, y) : 0;
        ASSERT_EQ(static_cast<std::uint8_t>(bytes[1078 + row * stride + x]), expect)
            << "row " << row << " x " << x;
      }
    }
    // And a common reader sees the same image.
    QImage back(QString::fromStdString(name.string()));
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(back.width(), width);
    // qGray is a weighted mean of red, green and blue, so with three equal parts it returns the
    // grey level itself.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) ASSERT_EQ(qGray(back.pixel(x, y)), At(buf.get(), x, y));
  }
}

TEST_F(ImageFileTest, FormatFollowsTheExtension) {
  struct Case {
    const char* name;
    ImageFormat format;
  };
  // The last extension decides, whatever its case, so a.png.txt is not a PNG. An unknown or absent
  // extension falls back to BMP, and the name .png is one of these: its leading dot starts a
  // hidden name and not an extension.
  for (const Case c :
       {Case{"a.bmp", ImageFormat::kBmp}, Case{"a.BMP", ImageFormat::kBmp}, Case{"a.Bmp", ImageFormat::kBmp},
        Case{"a", ImageFormat::kBmp}, Case{"a.jpg", ImageFormat::kBmp}, Case{"a.png.txt", ImageFormat::kBmp},
        Case{"a.png", ImageFormat::kPng}, Case{"a.PNG", ImageFormat::kPng}, Case{"a.tif", ImageFormat::kTiff},
        Case{"a.TIFF", ImageFormat::kTiff}, Case{".png", ImageFormat::kBmp}}) {
    EXPECT_EQ(FormatForName(c.name), c.format) << c.name;
  }
}

TEST_F(ImageFileTest, PngAndTiffHoldTheSamePixels) {
  Ref<ImageFile> file = MakeComponent<ImageFile>();
  Ref<ImageBuffer> buf = Pattern(7, 4);

  ASSERT_EQ(Save(file.get(), dir_ / "p.PNG", buf.get()), platform::S_OK);
  QImage png(QString::fromStdString((dir_ / "p.PNG").string()), "PNG");
  ASSERT_FALSE(png.isNull());
  EXPECT_TRUE(png.isGrayscale());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(qGray(png.pixel(x, y)), At(buf.get(), x, y));

  // TIFF, read back by another program than the one that wrote it.
  ASSERT_EQ(Save(file.get(), dir_ / "p.tif", buf.get()), platform::S_OK);
  const std::string tif = ReadAll(dir_ / "p.tif");
  ASSERT_GE(tif.size(), 4u);
  // The two marks stand for the two byte orders a TIFF may use, and either is accepted.
  EXPECT_TRUE(tif.substr(0, 2) == "II" || tif.substr(0, 2) == "MM") << "a TIFF header";
  EXPECT_EQ(RunTool("identify -format '%w %h %z %[channels]' '" + (dir_ / "p.tif").string() + "'"),
            "7 4 8 gray");
  // Asks for bare samples on standard output, one byte per pixel and no row padding. That is why
  // the loop below indexes with y * 7 + x while At goes through the buffer's stride.
  const std::string pixels = RunTool("convert '" + (dir_ / "p.tif").string() + "' -depth 8 gray:-");
  ASSERT_EQ(pixels.size(), 7u * 4u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(static_cast<std::uint8_t>(pixels[y * 7 + x]), At(buf.get(), x, y));
}

// A captured buffer of a type in which neighbours differ; the first pixel is
// the top of the type's range, the second 0.
Ref<ImageBuffer> TypedPattern(std::int32_t w, std::int32_t h, components::PixelType type, std::int32_t bits) {
  Ref<ImageBuffer> buf = MakeComponent<ImageBuffer>();
  buf->SetFormatOf(w, h, type, bits);
  const components::PixelSpan px = buf->GetPixels();
  // The largest value that fits the significant bits: 12 bits give 4095 and 16 bits give 65535.
  const int top = (1 << bits) - 1;
  const int size = components::BytesPerPixel(type);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The stride counts bytes, so the pixel's offset in its row is scaled by the pixel size
      // before the two are added.
      std::uint8_t* p = px.data + y * px.stride + x * size;
      const int n = y * w + x;
      if (type == components::PixelType::kGray16) {
        // The remainder keeps samples within the significant bits: with 12 bits, pixel 2 is 805,
        // while pixel 11 is 4378 % 4096 = 282. Starting with the top value and 0 would show any
        // stretching or clipping at either end of the range.
        const auto v = static_cast<std::uint16_t>(n == 0 ? top : n == 1 ? 0 : (n * 397 + 11) % (top + 1));
        // Copies the sample in the machine's own byte order, without assuming that p is aligned
        // for 16-bit access.
        std::memcpy(p, &v, 2);
      } else {
        // The offset of 91 per channel makes the channels of a pixel differ, so swapped colours
        // are noticed: in an RGB buffer pixel 1 is 37, 128, 219. Sums above 255 wrap in the cast.
        for (int c = 0; c < size; ++c) p[c] = static_cast<std::uint8_t>(n == 0 ? 255 : n * 37 + c * 91);
      }
    }
  }
  buf->raw_MarkChanged();
  return buf;
}

// Every type in every format that can hold it, read back by ImageMagick
// (not the program that wrote it): the samples of the buffer, value for
// value; 16-bit grey keeps its significant bits as they are, not stretched.
TEST_F(ImageFileTest, EachTypeReadsBackValueForValue) {
  using components::PixelType;
  struct Case {
    PixelType type;
    std::int32_t bits;
    const char* name;
    const char* identified;  // depth and channels
  };
  // 10-bit and 12-bit grey is expected to be identified as 16 deep, because the file stores 16-bit
  // samples. A 12-bit top value of 4095 must still read back as 4095 and not as 65535.
  const Case cases[] = {
      {PixelType::kGray8, 8, "g8.png", "8 gray"},     {PixelType::kGray8, 8, "g8.tif", "8 gray"},
      {PixelType::kGray16, 12, "g12.png", "16 gray"}, {PixelType::kGray16, 12, "g12.tiff", "16 gray"},
      {PixelType::kGray16, 10, "g10.png", "16 gray"}, {PixelType::kGray16, 16, "g16.png", "16 gray"},
      {PixelType::kGray16, 16, "g16.tif", "16 gray"}, {PixelType::kRgb8, 8, "c.png", "8 srgb"},
      {PixelType::kRgb8, 8, "c.tif", "8 srgb"},       {PixelType::kRgb8, 8, "c.bmp", "8 srgb"},
  };
  for (const Case& c : cases) {
    // A width whose BMP rows need padding, and one whose rows need none.
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{8, 2}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + " x " + std::to_string(h));
      Ref<ImageFile> file = MakeComponent<ImageFile>();
      Ref<ImageBuffer> buf = TypedPattern(w, h, c.type, c.bits);
      const std::string name = (dir_ / c.name).string();
      ASSERT_EQ(Save(file.get(), name, buf.get()), platform::S_OK);
      EXPECT_EQ(RunTool("identify -format '%z %[channels]' '" + name + "'"), c.identified);
      const bool deep = c.type == PixelType::kGray16;
      const std::string raw = c.type == PixelType::kRgb8 ? "rgb:-" : "gray:-";
      // Deep samples are requested as two bytes with the low one first, which matches the buffer's
      // memory on a little-endian machine and lets the loop below compare bytes for all types
      // alike.
      const std::string back =
          RunTool("convert '" + name + "' -depth " + (deep ? "16 -endian LSB " : "8 ") + raw);
      const components::PixelSpan px = buf->GetPixels();
      // Bytes of one row without padding, which is how the tool writes it: a width of 5 gives 5
      // for 8-bit grey, 10 for 16-bit grey and 15 for RGB.
      const std::size_t row = static_cast<std::size_t>(w) * components::BytesPerPixel(c.type);
      ASSERT_EQ(back.size(), row * h);
      for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < row; ++i) {
          ASSERT_EQ(static_cast<std::uint8_t>(back[y * row + i]), px.data[y * px.stride + i])
              << "row " << y << " byte " << i;
        }
      }
    }
  }
}

// 16-bit grey of fewer significant bits carries its depth: PNG's sBIT chunk
// and TIFF's largest sample value, read back by a reader of its own
// (tests/tools/depth_tags.py, the standard library of Python alone); a full
// 16-bit image and an 8-bit one have no such tag. ImageMagick still reads
// every file (the samples themselves: EachTypeReadsBackValueForValue).
TEST_F(ImageFileTest, DeepGreyFilesSayHowDeepTheirSamplesAre) {
  using components::PixelType;
  struct Case {
    PixelType type;
    std::int32_t bits;
    const char* name;
    const char* tags;
  };
  const Case cases[] = {
      {PixelType::kGray16, 10, "g10.png", "sBIT 10"},
      {PixelType::kGray16, 12, "g12.png", "sBIT 12"},
      {PixelType::kGray16, 14, "g14.png", "sBIT 14"},
      {PixelType::kGray16, 16, "g16.png", "none"},
      {PixelType::kGray8, 8, "g8.png", "none"},
      {PixelType::kGray16, 10, "g10.tif", "MaxSampleValue 1023"},
      {PixelType::kGray16, 12, "g12.tiff", "MaxSampleValue 4095"},
      {PixelType::kGray16, 14, "g14.tif", "MaxSampleValue 16383"},
      {PixelType::kGray16, 16, "g16.tif", "none"},
      {PixelType::kGray8, 8, "g8.tif", "none"},
  };
  for (const Case& c : cases) {
    Ref<ImageFile> file = MakeComponent<ImageFile>();
    Ref<ImageBuffer> buf = TypedPattern(5, 3, c.type, c.bits);
    const std::string name = (dir_ / c.name).string();
    ASSERT_EQ(Save(file.get(), name, buf.get()), platform::S_OK) << c.name;
    EXPECT_EQ(RunTool("python3 '" ZC9_TEST_TOOLS_DIR "/depth_tags.py' '" + name + "'"),
              std::string(c.tags) + "\n")
        << c.name;
    EXPECT_EQ(RunTool("identify -format '%z %[channels]' '" + name + "'"),
              c.type == PixelType::kGray8 ? "8 gray" : "16 gray")
        << c.name << ": the file is still read";
  }
}

// BMP cannot hold more than 8 bits of grey: such a save is refused with a
// reason that names the formats that can, and nothing is written.
TEST_F(ImageFileTest, DeepGreyIsNotCutDownToABmp) {
  const auto kept = dir_.Write("kept.bmp", "the old picture");
  Ref<ImageBuffer> deep = TypedPattern(4, 4, components::PixelType::kGray16, 12);
  // All three names lead to BMP: one over an existing file, one in capitals, and one without an
  // extension, which falls back to BMP.
  for (const std::filesystem::path& name : {kept, dir_ / "new.BMP", dir_ / "no-extension"}) {
    // A new object for each name, since the error code of an earlier failure stays and would hide
    // a save that failed to set its own.
    Ref<ImageFile> file = MakeComponent<ImageFile>();
    EXPECT_TRUE(Failed(Save(file.get(), name, deep.get()))) << name;
    EXPECT_EQ(Code(file.get()), kFileBmpNoDeepGrey) << name;
    const std::string why = file->GetErrorText();
    EXPECT_NE(why.find("BMP"), std::string::npos) << why;
    EXPECT_NE(why.find("PNG"), std::string::npos) << why;
    EXPECT_NE(why.find("TIFF"), std::string::npos) << why;
  }
  // The refusal has to come before the file system is touched: the old content stays, and neither
  // of the other names nor a temporary file appears.
  EXPECT_EQ(ReadAll(kept), "the old picture");
  EXPECT_EQ(Listing(), std::vector<std::string>{"kept.bmp"});
}

TEST_F(ImageFileTest, ColourBmpIsTwentyFourBitBottomUpBlueGreenRed) {
  Ref<ImageFile> file = MakeComponent<ImageFile>();
  Ref<ImageBuffer> buf = TypedPattern(5, 2, components::PixelType::kRgb8, 8);
  ASSERT_EQ(Save(file.get(), dir_ / "c.bmp", buf.get()), platform::S_OK);
  const std::string bytes = ReadAll(dir_ / "c.bmp");
  constexpr std::size_t kStride = 16;  // 15 bytes of pixels, padded to a multiple of 4
  ASSERT_EQ(bytes.size(), 54 + kStride * 2);
  EXPECT_EQ(Le32(bytes, 2), bytes.size());
  EXPECT_EQ(Le32(bytes, 10), 54u) << "no palette";
  EXPECT_EQ(Le16(bytes, 28), 24);
  EXPECT_EQ(Le32(bytes, 34), kStride * 2);
  // No palette colours are declared, which agrees with pixels starting at 54, directly after the
  // two headers.
  EXPECT_EQ(Le32(bytes, 46), 0u);
  const components::PixelSpan px = buf->GetPixels();
  for (int row = 0; row < 2; ++row) {
    const std::uint8_t* src = px.data + (1 - row) * px.stride;  // bottom-up
    // The file stores blue first while the buffer stores red first, so file byte c comes from
    // buffer byte 2 - c: 0 takes 2, 1 stays, and 2 takes 0.
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(static_cast<std::uint8_t>(bytes[54 + row * kStride + 3 * x + c]), src[3 * x + 2 - c])
            << row << " " << x << " " << c;
    EXPECT_EQ(bytes[54 + row * kStride + 15], 0) << "padding";
  }
}

TEST_F(ImageFileTest, FailuresHaveTheirOwnNumbersAndLeaveNothingBehind) {
  const auto plain = dir_.Write("plain.txt", "not a folder");
  std::filesystem::create_directory(dir_ / "folder");
  Ref<ImageBuffer> image = Pattern(4, 4);
  Ref<ImageBuffer> empty = MakeComponent<ImageBuffer>();
  // Set up for a capture that has not come yet: black, not a picture.
  Ref<ImageBuffer> setUp = MakeComponent<ImageBuffer>();
  setUp->SetFormat(4, 4);
  struct Case {
    const char* what;
    std::filesystem::path name;
    // Not owned; the Refs declared above keep the buffers alive while the cases run.
    components::IImageBuffer* buffer;
    std::int32_t error;
  };
  // The cases separate causes that look alike: a folder that does not exist has another code than
  // a path that runs through a file, at whatever depth. /dev/null exists but is no regular file,
  // so it must be refused and not replaced. The long name has 304 characters, above the usual
  // Linux limit of 255 for one name.
  const Case cases[] = {
      {"nothing to save", dir_ / "a.bmp", empty.get(), kFileNothingToSave},
      {"set up but nothing captured", dir_ / "a.bmp", setUp.get(), kFileNothingToSave},
      {"no buffer", dir_ / "a.bmp", nullptr, kFileNoBuffer},
      {"missing folder", dir_ / "missing" / "a.bmp", image.get(), kFileNoFolder},
      {"name is a folder", dir_ / "folder", image.get(), kFileIsFolder},
      {"name is a folder with a slash", (dir_ / "folder").string() + "/", image.get(), kFileIsFolder},
      {"parent is a file", plain / "a.bmp", image.get(), kFileParentNotFolder},
      {"grandparent is a file", plain / "sub" / "a.bmp", image.get(), kFileParentNotFolder},
      {"a device", "/dev/null", image.get(), kFileNotRegular},
      {"name too long", dir_ / (std::string(300, 'n') + ".bmp"), image.get(), kFileBadName},
  };
  for (const Case& c : cases) {
    Ref<ImageFile> file = MakeComponent<ImageFile>();
    EXPECT_TRUE(Failed(Save(file.get(), c.name, c.buffer))) << c.what;
    EXPECT_EQ(Code(file.get()), c.error) << c.what;
    // Every failure says why in words as well.
    EXPECT_NE(file->GetErrorText(), "") << c.what;
  }
  // Just the two entries made by the test remain, so no failure left a partial or temporary file
  // beside them.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"folder", "plain.txt"}));
  EXPECT_EQ(ReadAll(plain), "not a folder");

  // Without raw_SetFileName there is nothing to save to, and this has a code of its own. It cannot
  // go through Save, which sets a name first.
  Ref<ImageFile> unnamed = MakeComponent<ImageFile>();
  EXPECT_TRUE(Failed(unnamed->raw_Save(image.get())));
  EXPECT_EQ(Code(unnamed.get()), kFileNoName);
  EXPECT_EQ(unnamed->raw_GetErrorCode(nullptr), platform::E_POINTER);
}

TEST_F(ImageFileTest, ErrorCodeIsTheLatestFailure) {
  Ref<ImageFile> file = MakeComponent<ImageFile>();
  Ref<ImageBuffer> image = Pattern(4, 4);
  // Before any failure the code is kFileOk.
  EXPECT_EQ(Code(file.get()), kFileOk);
  EXPECT_TRUE(Failed(Save(file.get(), dir_ / "no" / "a.bmp", image.get())));
  EXPECT_EQ(Code(file.get()), kFileNoFolder);
  EXPECT_TRUE(Failed(Save(file.get(), dir_.path(), image.get())));
  EXPECT_EQ(Code(file.get()), kFileIsFolder);
  // The text is Japanese and says that this name is the name of a folder. It belongs to the same
  // failure as the code and has to change with it.
  EXPECT_EQ(file->GetErrorText(), "この名前はフォルダの名前です");
  // The latest failure, also after a success.
  EXPECT_TRUE(platform::Succeeded(Save(file.get(), dir_ / "a.bmp", image.get())));
  // A success does not clear the code, so callers must judge a save by its returned status and
  // consult the code only after a failure.
  EXPECT_EQ(Code(file.get()), kFileIsFolder);
  EXPECT_EQ(file->GetErrorText(), "この名前はフォルダの名前です");
}

TEST_F(ImageFileTest, FailedWriteKeepsTheOldFileIntact) {
  const auto name = dir_.Write("keep.bmp", "the old picture");
  Ref<ImageBuffer> image = Pattern(64, 64);
  struct Case {
    const char* what;
    int err;
    std::size_t fail_after;  // bytes accepted before the failure
  };
  // The encoded image is 1078 + 64 * 64 = 5174 bytes, so the limits fall before the first byte,
  // among the pixels, in the palette, and exactly where the pixels begin. An err of 0 makes the
  // write return 0 without an error; that must count as a failure too, or a loop that waits for
  // progress would never end.
  for (const Case c : {Case{"disk full at once", ENOSPC, 0}, Case{"disk full halfway", ENOSPC, 2000},
                       Case{"input/output error", EIO, 100}, Case{"no progress", 0, 1078}}) {
    std::size_t written = 0;
    Ref<ImageFile> file = MakeComponent<ImageFile>([&](int fd, const void* data, std::size_t size) -> long {
      if (written >= c.fail_after) {
        errno = c.err;
        return c.err ? -1 : 0;
      }
      // Accepts up to the limit and really writes that part, so the failure strikes a file that
      // already has content. With a limit of 2000, an offer of 5174 bytes takes 2000 and the next
      // call fails.
      const std::size_t n = std::min(size, c.fail_after - written);
      written += n;
      return ::write(fd, data, n);
    });
    EXPECT_TRUE(Failed(Save(file.get(), name, image.get()))) << c.what;
    EXPECT_EQ(Code(file.get()), kFileWriteFailed) << c.what;
    EXPECT_EQ(ReadAll(name), "the old picture") << c.what;
    EXPECT_EQ(Listing(), std::vector<std::string>{"keep.bmp"}) << c.what << ": no temporary file is left";
  }
}

TEST_F(ImageFileTest, ShortAndInterruptedWritesAreCompletedAndReplaceTheOldFile) {
  const auto name = dir_.Write("new.bmp", "old");
  std::filesystem::permissions(name, std::filesystem::perms(0640));
  Ref<ImageBuffer> image = Pattern(33, 9);
  // The system may take fewer bytes than asked, or be interrupted before it
  // takes any; the rest follows.
  int calls = 0;
  // Odd calls fail with EINTR and even calls take at most 7 bytes. The file has 1078 + 9 * 36 =
  // 1402 bytes, so it needs 201 successful writes, the last one of 2 bytes. A save that lost its
  // place or gave up on EINTR would not match below.
  Ref<ImageFile> file =
      MakeComponent<ImageFile>([&calls](int fd, const void* data, std::size_t size) -> long {
        if (++calls % 2 == 1) {
          errno = EINTR;
          return -1;
        }
        return ::write(fd, data, std::min<std::size_t>(size, 7));
      });
  ASSERT_EQ(Save(file.get(), name, image.get()), platform::S_OK);
  const std::string bytes = ReadAll(name);
  // The expected bytes come from the same encoder, so this checks that they arrive complete and in
  // order; the layout itself is checked in the BMP tests.
  const auto encoded = EncodeBmp(image->GetPixels().data, 33, 9, 33);
  EXPECT_EQ(bytes, std::string(encoded.begin(), encoded.end()));
  EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640))
      << "the replaced file's permissions are kept";
  EXPECT_EQ(Listing(), std::vector<std::string>{"new.bmp"});
}

TEST_F(ImageFileTest, SavingThroughALinkReplacesTheFileItPointsTo) {
  const auto target = dir_.Write("target.bmp", "old");
  std::filesystem::create_symlink(target, dir_ / "link.bmp");
  Ref<ImageFile> file = MakeComponent<ImageFile>();
  Ref<ImageBuffer> image = Pattern(4, 2);
  ASSERT_EQ(Save(file.get(), dir_ / "link.bmp", image.get()), platform::S_OK);
  // Renaming the new file onto the link's own name would turn the link into a plain file and leave
  // the target old, so the save has to resolve the link first.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.bmp"));
  EXPECT_EQ(ReadAll(target).substr(0, 2), "BM");
}

// What the file system holds at each sync: the temporary file is complete
// before the rename, and the name holds the new file before the folder sync.
TEST_F(ImageFileTest, TheDataReachesTheDiskBeforeTheRenameAndTheRenameAfterIt) {
  const auto name = dir_.Write("frame.bmp", "the old picture");
  Ref<ImageBuffer> image = Pattern(40, 10);
  const auto encoded = EncodeBmp(image->GetPixels().data, 40, 10, 40);
  std::vector<std::string> events;
  Ref<ImageFile> file = MakeComponent<ImageFile>(
      [&](int fd, const void* data, std::size_t size) -> long {
        events.push_back("write");
        return ::write(fd, data, size);
      },
      [&](int fd) {
        // The same function is called for the file and for its folder, and the descriptor's type
        // tells them apart.
        struct stat st {};
        EXPECT_EQ(::fstat(fd, &st), 0);
        if (S_ISDIR(st.st_mode)) {
          events.push_back(ReadAll(name).substr(0, 2) == "BM" ? "folder sync, new file in place"
                                                              : "folder sync, old file in place");
        } else {
          // At this moment the temporary file must have its full size, 1078 + 40 * 10 = 1478
          // bytes, while the name still reads as the old picture. Renaming before this sync could
          // leave the name on incomplete data after a crash.
          events.push_back(static_cast<std::size_t>(st.st_size) == encoded.size() &&
                                   ReadAll(name) == "the old picture"
                               ? "file sync, complete, old file in place"
                               : "file sync, incomplete or renamed");
        }
        return ::fsync(fd);
      });
  ASSERT_EQ(Save(file.get(), name, image.get()), platform::S_OK);
  // One write is enough here because the replacement takes everything it is offered. The folder's
  // sync comes last since it is what makes the rename itself durable.
  EXPECT_EQ(events, (std::vector<std::string>{"write", "file sync, complete, old file in place",
                                              "folder sync, new file in place"}));
  EXPECT_EQ(ReadAll(name), std::string(encoded.begin(), encoded.end()));
}

TEST_F(ImageFileTest, AFailedSyncIsAFailedSave) {
  struct Case {
    const char* what;
    bool folder;  // the folder's sync fails, else the file's
    int err;
    bool saved;     // what Save reports
    bool replaced;  // whether the name holds the new file afterwards
  };
  // A failed file sync comes before the rename, so the old picture stays. A failed folder sync
  // comes after it: the new file is in place, yet the save reports failure because the rename may
  // not survive a crash. EINVAL from a folder means that the file system cannot sync one, and is
  // not held against the save.
  const Case cases[] = {
      {"file: input/output error", false, EIO, false, false},
      {"file: disk full", false, ENOSPC, false, false},
      {"folder: input/output error", true, EIO, false, true},
      {"folder: cannot be synced on this file system", true, EINVAL, true, true},
  };
  Ref<ImageBuffer> image = Pattern(8, 8);
  for (const Case& c : cases) {
    // Written anew for each case, because the folder cases leave the new picture under this name.
    const auto name = dir_.Write("keep.bmp", "the old picture");
    // An empty write function selects ordinary writing, so the sync is the one step that is
    // changed.
    Ref<ImageFile> file = MakeComponent<ImageFile>(ImageFile::WriteFn{}, [&](int fd) {
      struct stat st {};
      ::fstat(fd, &st);
      // The descriptor that is not under test gets a real sync; the other fails with the case's
      // error.
      if (S_ISDIR(st.st_mode) != c.folder) return ::fsync(fd);
      errno = c.err;
      return -1;
    });
    const platform::Status status = Save(file.get(), name, image.get());
    EXPECT_EQ(platform::Succeeded(status), c.saved) << c.what;
    EXPECT_EQ(Code(file.get()), c.saved ? kFileOk : kFileWriteFailed) << c.what;
    EXPECT_EQ(ReadAll(name).substr(0, 2) == "BM", c.replaced) << c.what;
    EXPECT_EQ(Listing(), std::vector<std::string>{"keep.bmp"}) << c.what << ": no temporary file is left";
  }
}

// A folder on a file system mounted read-only: the save says so, not that
// permission is missing, for a new name and for a file that is there. The
// mount is made in a child of its own (a user and mount namespace), so that
// nothing outside the test sees it.
TEST_F(ImageFileTest, AReadOnlyFileSystemIsToldAsSuch) {
  const auto mounted = dir_ / "mounted";
  std::filesystem::create_directory(mounted);
  std::filesystem::create_directory(dir_ / "source");
  dir_.Write("source/there.bmp", "the old picture");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string answer;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount((dir_ / "source").c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      answer = std::string("no mount: ") + std::strerror(errno);
    } else {
      Ref<ImageBuffer> image = Pattern(4, 2);
      for (const char* name : {"new.png", "there.bmp"}) {
        Ref<ImageFile> file = MakeComponent<ImageFile>();
        file->raw_SetFileName(CountedString::FromText((mounted / name).string()));
        const bool failed = Failed(file->raw_Save(image.get()));
        std::int32_t code = 0;
        file->raw_GetErrorCode(&code);
        CountedString text;
        file->raw_GetErrorText(&text);
        answer += std::string(name) + (failed ? " failed " : " saved ") + std::to_string(code) + " " +
                  text.ToText() + "\n";
      }
    }
    const ssize_t written = ::write(pipeFds[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string answer;
  char chunk[512];
  for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
    answer.append(chunk, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string reason = "読み取り専用でマウントされたファイルシステムには書き込めません";
  const std::string code = std::to_string(kFileReadOnlyFileSystem);
  EXPECT_EQ(answer,
            "new.png failed " + code + " " + reason + "\nthere.bmp failed " + code + " " + reason + "\n");
  EXPECT_EQ(ReadAll(dir_ / "source" / "there.bmp"), "the old picture");
}

TEST_F(ImageFileTest, AReadOnlyFileIsNotReplaced) {
  Ref<ImageBuffer> image = Pattern(4, 2);
  struct Case {
    const char* what;
    unsigned mode;
    bool throughLink;
  };
  for (const Case c : {Case{"read-only for all", 0444, false}, Case{"read-only for its owner", 0400, false},
                       Case{"no permissions at all", 0000, false}, Case{"through a link", 0444, true}}) {
    std::filesystem::remove_all(dir_ / "sub");
    std::filesystem::create_directory(dir_ / "sub");
    const auto target = dir_.Write("sub/locked.bmp", "the old picture");
    std::filesystem::permissions(target, std::filesystem::perms(c.mode));
    std::filesystem::path name = target;
    if (c.throughLink) {
      name = dir_ / "sub" / "link.bmp";
      std::filesystem::create_symlink(target, name);
    }
    Ref<ImageFile> file = MakeComponent<ImageFile>();
    EXPECT_TRUE(Failed(Save(file.get(), name, image.get()))) << c.what;
    EXPECT_EQ(Code(file.get()), kFileAccessDenied) << c.what;
    std::filesystem::permissions(target, std::filesystem::perms(0600));  // to read it back
    EXPECT_EQ(ReadAll(target), "the old picture") << c.what;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "sub")) {
      EXPECT_EQ(e.path().filename().string().rfind(".zc9tmp", 0), std::string::npos)
          << c.what << ": a temporary file is left";
    }
  }
  // A file that only its owner may write is replaced.
  const auto open = dir_.Write("open.bmp", "old");
  std::filesystem::permissions(open, std::filesystem::perms(0600));
  Ref<ImageFile> file = MakeComponent<ImageFile>();
  ASSERT_EQ(Save(file.get(), open, image.get()), platform::S_OK);
  EXPECT_EQ(ReadAll(open).substr(0, 2), "BM");
}

}  // namespace
}  // namespace imaging

namespace imaging {
namespace {

// Tries it out: O_TMPFILE opens a file that has no name in the folder and vanishes when closed, so
// nothing has to be removed. Any failure to open, also for a missing folder, counts as no.
bool FolderHasUnnamedFiles(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Sets both times back by an hour, which the clean-up takes as stale. A symbolic link gets the
// time itself and not its target, so a link can be aged like a file. A failed assertion in here
// leaves this function but not the calling test.
void MakeOld(const std::filesystem::path& file) {
  const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// A save killed halfway through writing, in a child process of its own: the
// folder holds the old file and, only where the new file had to have a name,
// that hidden file, which the next save into the folder removes once it is
// stale (a fresh one may belong to a save still running).
TEST_F(ImageFileTest, ASaveKilledMidWriteLeavesNothingThatOutlivesTheNextSave) {
  const auto name = dir_.Write("keep.bmp", "the old picture");
  Ref<ImageBuffer> image = Pattern(512, 512);
  for (const ImageFile::TemporaryKind kind :
       {ImageFile::TemporaryKind::kUnnamedWhereSupported, ImageFile::TemporaryKind::kNamed}) {
    const bool unnamed = kind == ImageFile::TemporaryKind::kUnnamedWhereSupported;
    if (unnamed && !FolderHasUnnamedFiles(dir_.path())) {
      ADD_FAILURE() << "the test folder's file system has no unnamed files (O_TMPFILE)";
      continue;
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      bool told = false;
      Ref<ImageFile> file = MakeComponent<ImageFile>(
          [&](int fd, const void* data, std::size_t size) -> long {
            const long n = ::write(fd, data, std::min<std::size_t>(size, 4096));
            if (!told) {
              told = ::write(ready[1], "w", 1) == 1;
              for (;;) ::pause();  // killed here, halfway
            }
            return n;
          },
          ImageFile::SyncFn{}, kind);
      file->raw_SetFileName(CountedString::FromText(name.string()));
      file->raw_Save(image.get());
      ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not start writing";
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    std::vector<std::string> left = Listing();
    EXPECT_EQ(ReadAll(name), "the old picture");
    if (unnamed) {
      EXPECT_EQ(left, std::vector<std::string>{"keep.bmp"}) << "an unnamed file goes with the process";
      continue;
    }
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].substr(0, 8), ".zc9tmp-");
    // Fresh: it may be another save's, still being written.
    Ref<ImageFile> next = MakeComponent<ImageFile>();
    ASSERT_EQ(Save(next.get(), dir_ / "other.bmp", image.get()), platform::S_OK);
    EXPECT_EQ(Listing(), (std::vector<std::string>{left[0], "keep.bmp", "other.bmp"}));
    MakeOld(dir_ / left[0]);
    ASSERT_EQ(Save(next.get(), dir_ / "other.bmp", image.get()), platform::S_OK);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"keep.bmp", "other.bmp"}));
    std::filesystem::remove(dir_ / "other.bmp");
  }
}

// Only this program's own leftovers go: its exact name, a regular file of
// this user, stale and locked by no save.
TEST_F(ImageFileTest, OnlyStaleTemporaryFilesOfOursAreRemoved) {
  struct Case {
    const char* name;
    bool removed;
  };
  const Case cases[] = {
      {".zc9tmp-AbC123", true},
      {".zc9tmp-AbC12", false},
      {".zc9tmp-AbC1234", false},
      {".zc9tmp-AbC12!", false},
      {"zc9tmp-AbC123", false},
      {".zc9tmp-AbC123.bmp", false},
      {".zc9tmp-locked", false},
      {".zc9tmp-linked", false},
      {".zc9tmp-folder", false},
      {".zc9tmp-others", false},
      {".zc9other-AbC123", false},
      // What earlier versions' saves, recordings and settings writes left.
      {".zc9save-AbC123", true},
      {".zc9rec-AbC123", true},
      {".zc9ini-AbC123", true},
  };
  for (const Case& c : cases) dir_.Write(c.name, "left over");
  std::filesystem::remove(dir_ / ".zc9tmp-linked");
  std::filesystem::create_symlink(dir_ / ".zc9tmp-AbC12", dir_ / ".zc9tmp-linked");
  std::filesystem::remove(dir_ / ".zc9tmp-folder");
  std::filesystem::create_directory(dir_ / ".zc9tmp-folder");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir_ / ".zc9tmp-others").c_str(), 65534, 65534), 0);
  }
  for (const Case& c : cases) MakeOld(dir_ / c.name);
  // A save still writing holds a lock on its file.
  const int locked = ::open((dir_ / ".zc9tmp-locked").c_str(), O_RDONLY);
  ASSERT_GE(locked, 0);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);

  Ref<ImageFile> file = MakeComponent<ImageFile>();
  Ref<ImageBuffer> image = Pattern(4, 2);
  ASSERT_EQ(Save(file.get(), dir_ / "new.bmp", image.get()), platform::S_OK);
  ::close(locked);
  for (const Case& c : cases) {
    if (std::string_view(c.name) == ".zc9tmp-others" && !root) continue;  // not ours only for root to make
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir_ / c.name)), !c.removed) << c.name;
  }
}

// Saving over a file keeps what the user had made of it: its permission
// bits, whatever the umask, and its symbolic links, also one that points to
// no file yet. Hard links are not kept: writing into the file in place would
// leave a partial picture under every name of it after a crash, so the name
// saved to gets a new file and the other names keep the old one.
TEST_F(ImageFileTest, SavingOverAFileKeepsItsPermissionsAndLinks) {
  Ref<ImageBuffer> image = Pattern(4, 2);
  // With this mask a newly created file loses the write bits of group and others: 0666 would come
  // out as 0644. The modes below therefore survive only if the save sets them explicitly. The mask
  // holds for the whole process and is put back after the loop.
  const mode_t old_mask = ::umask(022);
  for (const unsigned mode : {0600u, 0640u, 0604u, 0666u, 0755u, 02775u}) {
    const auto name = dir_.Write("mode.bmp", "old");
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
    Ref<ImageFile> file = MakeComponent<ImageFile>();
    ASSERT_EQ(Save(file.get(), name, image.get()), platform::S_OK) << std::oct << mode;
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // The wider mask takes in the set-group-ID bit of 02775, which 0777 would not show.
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadAll(name).substr(0, 2), "BM");
  }
  ::umask(old_mask);

  struct LinkCase {
    const char* what;
    std::string link_to;  // relative to the folder "links"
    const char* written;  // the file that must hold the picture afterwards
  };
  // Relative targets count from the folder of the link and not from the working directory. In the
  // last case the chain runs from link.bmp over second-link.bmp to target.bmp, and the save has to
  // follow it to the end.
  const LinkCase links[] = {
      {"to a file", "target.bmp", "target.bmp"},
      {"dangling", "not-yet.bmp", "not-yet.bmp"},
      {"dangling into a folder", "sub/not-yet.bmp", "sub/not-yet.bmp"},
      {"to a link to a file", "second-link.bmp", "target.bmp"},
  };
  for (const LinkCase& c : links) {
    std::filesystem::remove_all(dir_ / "links");
    std::filesystem::create_directories(dir_ / "links" / "sub");
    dir_.Write("links/target.bmp", "old");
    std::filesystem::create_symlink("target.bmp", dir_ / "links" / "second-link.bmp");
    std::filesystem::create_symlink(c.link_to, dir_ / "links" / "link.bmp");
    Ref<ImageFile> file = MakeComponent<ImageFile>();
    ASSERT_EQ(Save(file.get(), dir_ / "links" / "link.bmp", image.get()), platform::S_OK) << c.what;
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "links" / "link.bmp")) << c.what;
    // The link must still hold its original text, neither rewritten to an absolute path nor
    // shortened to the end of the chain.
    EXPECT_EQ(std::filesystem::read_symlink(dir_ / "links" / "link.bmp"), c.link_to) << c.what;
    EXPECT_EQ(ReadAll(dir_ / "links" / c.written).substr(0, 2), "BM") << c.what;
  }
  // A loop of links names no file.
  std::filesystem::create_symlink("loop-b", dir_ / "loop-a");
  std::filesystem::create_symlink("loop-a", dir_ / "loop-b");
  Ref<ImageFile> looped = MakeComponent<ImageFile>();
  EXPECT_TRUE(Failed(Save(looped.get(), dir_ / "loop-a", image.get())));
  EXPECT_EQ(Code(looped.get()), kFileBadName);

  const auto first = dir_.Write("first.bmp", "old");
  std::filesystem::create_hard_link(first, dir_ / "second.bmp");
  Ref<ImageFile> file = MakeComponent<ImageFile>();
  ASSERT_EQ(Save(file.get(), first, image.get()), platform::S_OK);
  EXPECT_EQ(ReadAll(first).substr(0, 2), "BM");
  // The rename gives the first name a new file, while this name still refers to the old one and
  // its content.
  EXPECT_EQ(ReadAll(dir_ / "second.bmp"), "old");
}

}  // namespace
}  // namespace imaging
