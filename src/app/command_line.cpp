#include "app/command_line.h"

#include <string_view>

#include "resources/version_info.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: VideoZC9WOI [--version | --help | --list-cameras |\n"
    "                    --list-features CAMERA |\n"
    "                    --write-settings CAMERA FILE [--force] [--with-features] |\n"
    "                    --record SETTINGS FOLDER [--frames N | --seconds S] [--every N]\n"
    "                             [--format bmp|png|tiff] [--name BASE]]\n"
    "ZC9カメラ取込: captures images from the ZC9 camera. The program opens its window, asks\n"
    "for a video settings file and works from there; it takes no other arguments.\n"
    "\n"
    "  --version  print the version record and exit\n"
    "  --help     print this help and exit\n"
    "  --list-cameras\n"
    "             list the GenICam cameras found: id, vendor and model, serial number,\n"
    "             address, sensor size and the pixel formats the program can show\n"
    "             (exit 1 when none is found)\n"
    "  --list-features CAMERA\n"
    "             print the camera's own features by its categories: value, kind, access,\n"
    "             visibility level, unit and range (headings in Japanese)\n"
    "  --write-settings CAMERA FILE [--force] [--with-features]\n"
    "             write a video settings file for the camera (as Camera= names it; \"\"\n"
    "             for the only camera found); an existing FILE is replaced only with --force;\n"
    "             --with-features also keeps the current value of every feature that can be\n"
    "             written in its [GenICamFeatures] section\n"
    "  --record SETTINGS FOLDER [--frames N | --seconds S] [--every N] [--format bmp|png|tiff]\n"
    "           [--name BASE]\n"
    "             record without the window, as the window's recording does: the camera of\n"
    "             the settings file, every frame it sends (every N-th with --every; a camera\n"
    "             that makes a frame only when asked: frame after frame), N frames (100\n"
    "             unless given) or S seconds, into FOLDER as BASE000000.bmp ... (BASE: frame)\n"
    "             and the index of frames BASE.csv. Prints the progress on one line and the\n"
    "             counts at the end. SIGINT or SIGTERM ends it: the frames taken are written\n"
    "             and the index closed. Exit 0: every frame written, none lost; 3: frames\n"
    "             were lost or dropped (the files written are complete); 1: the camera or\n"
    "             the folder cannot be used; 2: a usage error\n"
    "\n"
    "Any other argument is ignored, except Qt's own options (-platform, -display, ...).\n";

}  // namespace

// A variable set to an empty string counts as unset: with DISPLAY="" alone and no -platform
// argument the answer is false.
bool HasDisplay(std::span<char* const> args, const char* (*env)(const char*)) {
  const auto set = [&](const char* name) {
    const char* value = env(name);
    return value != nullptr && *value != '\0';
  };
  if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == nullptr) break;
    const std::string_view arg = args[i];
    if (arg == "-platform" || arg.starts_with("-platform=")) return true;
  }
  return false;
}

// The first recognised argument wins: "--help --version" prints the help only. Unknown ones are
// stepped over, so "-platform x --version" still prints the version.
std::optional<int> AnswerCommandLine(std::span<char* const> args, std::ostream& out) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == nullptr) break;
    const std::string_view arg = args[i];
    if (arg == "--version") {
      out << resources::VersionReport();
    } else if (arg == "--help") {
      out << kUsage;
    } else {
      continue;
    }
    // A full disk or a closed pipe is a failure, not a printed answer.
    out.flush();
    // Without the flush, a write error could stay hidden in the buffer and the result would be 0.
    return out ? 0 : 1;
  }
  return std::nullopt;
}
