// Writes the application icon into a freedesktop.org icon theme tree, from the
// same pixels the program's windows show: PNG files at the sizes desktops ask
// for, and an SVG for the scalable slot.
//
//   zc9_icon_export <theme folder> <icon name>
//
// Each size is an exact multiple of one of the two images, so every pixel of
// the artwork stays a sharp square.
#include <QColor>
#include <QImage>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/app_icon.h"

namespace {

namespace fs = std::filesystem;

struct Size {
  int pixels;
  int source;  // index into ApplicationIconImages()
};

constexpr Size kSizes[] = {{16, 1}, {32, 0}, {48, 1}, {64, 0}, {128, 0}, {256, 0}};

bool WritePng(const QImage& source, int pixels, const fs::path& file) {
  fs::create_directories(file.parent_path());
  const QImage image = source.convertToFormat(QImage::Format_ARGB32)
                           .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return image.save(QString::fromStdString(file.string()), "PNG");
}

// One rectangle for each run of equal pixels in a row.
bool WriteSvg(const QImage& source, const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const int w = source.width();
  const int h = source.height();
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 " << w << ' '
      << h << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      const QRgb colour = source.pixel(x, y);
      int end = x + 1;
      while (end < w && source.pixel(end, y) == colour) ++end;
      if (qAlpha(colour) != 0) {
        char fill[8];
        std::snprintf(fill, sizeof fill, "#%02x%02x%02x", qRed(colour), qGreen(colour), qBlue(colour));
        out << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
            << fill << '"';
        if (qAlpha(colour) != 255) out << " fill-opacity=\"" << qAlpha(colour) / 255.0 << '"';
        out << "/>\n";
      }
      x = end;
    }
  }
  out << "</svg>\n";
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <theme folder> <icon name>\n", argv[0]);
    return 2;
  }
  const fs::path theme = argv[1];
  const std::string name = argv[2];
  const std::vector<QImage> images = resources::ApplicationIconImages();
  for (const Size& size : kSizes) {
    const std::string folder = std::to_string(size.pixels) + "x" + std::to_string(size.pixels);
    const fs::path file = theme / folder / "apps" / (name + ".png");
    if (!WritePng(images.at(static_cast<std::size_t>(size.source)), size.pixels, file)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  const fs::path svg = theme / "scalable" / "apps" / (name + ".svg");
  if (!WriteSvg(images.at(0), svg)) {
    std::fprintf(stderr, "cannot write %s\n", svg.c_str());
    return 1;
  }
  return 0;
}
