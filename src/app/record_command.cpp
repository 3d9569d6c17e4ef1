#include "app/record_command.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "base/counted_string.h"
#include "base/creation.h"
#include "base/status.h"
#include "components/class_ids.h"

namespace {

constexpr int kSettleMs = 350;  // the camera needs a moment after Open before it delivers
constexpr auto kPollPeriod = std::chrono::milliseconds(100);
constexpr auto kProgressPeriod = std::chrono::milliseconds(500);

volatile sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

// A whole number of [low, high], or nothing.
std::optional<int> NumberIn(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string ReasonOf(components::IVideoDevice* device) {
  platform::CountedString text;
  if (platform::Failed(device->raw_GetErrorText(&text))) return {};
  return text.ToText();
}

std::string Fps(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", rate);
  return text;
}

}  // namespace

RecordRequest ParseRecordArguments(std::span<char* const> args) {
  RecordRequest r;
  std::vector<std::string_view> plain;
  bool byFrames = false, bySeconds = false;
  auto value = [&](std::size_t& i, std::string_view option) -> std::optional<std::string_view> {
    if (i + 1 >= args.size() || args[i + 1] == nullptr) {
      r.error = std::string(option) + " の後に値がありません。";
      return std::nullopt;
    }
    return std::string_view(args[++i]);
  };
  for (std::size_t i = 0; i < args.size() && args[i] && r.error.empty(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--frames" || arg == "--seconds" || arg == "--every") {
      const auto text = value(i, arg);
      if (!text) break;
      const bool frames = arg == "--frames", seconds = arg == "--seconds";
      const int high = frames ? 999999 : seconds ? 24 * 60 * 60 : 1000;
      const std::optional<int> n = NumberIn(*text, 1, high);
      if (!n) {
        r.error = std::string(arg) + " には 1 から " + std::to_string(high) +
                  " までの数を指定してください: " + std::string(*text);
        break;
      }
      if (frames) {
        byFrames = true;
        r.choice.limit = 0;
        r.choice.frameCount = *n;
      } else if (seconds) {
        bySeconds = true;
        r.choice.limit = 1;
        r.choice.seconds = *n;
      } else {
        r.choice.every = *n;
      }
    } else if (arg == "--format") {
      const auto text = value(i, arg);
      if (!text) break;
      if (*text == "bmp") {
        r.choice.format = static_cast<int>(components::RecordFormat::kBmp);
      } else if (*text == "png") {
        r.choice.format = static_cast<int>(components::RecordFormat::kPng);
      } else if (*text == "tiff") {
        r.choice.format = static_cast<int>(components::RecordFormat::kTiff);
      } else {
        r.error = "--format には bmp、png、tiff のどれかを指定してください: " + std::string(*text);
      }
    } else if (arg == "--name") {
      const auto text = value(i, arg);
      if (!text) break;
      r.choice.baseName = std::string(*text);
    } else if (arg.starts_with("--")) {
      r.error = "知らないオプションです: " + std::string(arg);
    } else {
      plain.push_back(arg);
    }
  }
  if (r.error.empty() && byFrames && bySeconds) r.error = "--frames と --seconds は一緒に指定できません。";
  if (r.error.empty() && plain.size() != 2) r.error = "設定ファイルとフォルダを一つずつ指定してください。";
  if (r.error.empty()) {
    r.settings = std::string(plain[0]);
    r.choice.folder = std::string(plain[1]);
  }
  return r;
}

std::optional<int> AnswerRecordCommand(std::span<char* const> args, std::ostream& out, std::ostream& err) {
  std::size_t at = 1;
  while (at < args.size() && args[at] && std::string_view(args[at]) != "--record") ++at;
  if (at >= args.size() || !args[at]) return std::nullopt;
  const RecordRequest request = ParseRecordArguments(args.subspan(at + 1));
  if (!request.error.empty()) {
    err << "VideoZC9WOI --record: " << request.error << "\n"
        << "使い方: VideoZC9WOI --record SETTINGS FOLDER [--frames N | --seconds S] [--every N]\n"
           "                    [--format bmp|png|tiff] [--name BASE]\n";
    return 2;
  }

  auto device = platform::CreateComponent<components::IVideoDevice>(components::kClsidVideoDevice);
  auto buffer = platform::CreateComponent<components::IImageBuffer>(components::kClsidImageBuffer);
  if (!device || !buffer) {
    err << "VideoZC9WOI --record: カメラの部品を作れません。\n";
    return 1;
  }
  if (platform::Failed(device->raw_SetVideoFile(platform::CountedString::FromText(request.settings))) ||
      platform::Failed(device->raw_Open())) {
    err << "VideoZC9WOI --record: カメラを開けません: " << ReasonOf(device.get())
        << "（ファイル: " << request.settings << "）\n";
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  // The first image proves the camera, as in the window.
  if (platform::Failed(device->raw_SetTriggerMode(0)) ||
      platform::Failed(device->raw_SetupBuffer(buffer.get())) ||
      platform::Failed(device->raw_Grab(buffer.get()))) {
    err << "VideoZC9WOI --record: カメラから画像を取り込めません: " << ReasonOf(device.get()) << "\n";
    device->raw_Close();
    return 1;
  }

  RecordingSession session;
  std::string why;
  if (!session.Start(device.get(), buffer.get(), request.choice, &why)) {
    err << "VideoZC9WOI --record: 録画を開始できません: " << why << "\n";
    device->raw_Close();
    return 1;
  }
  g_stop = 0;
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  struct sigaction oldInt {
  }, oldTerm{};
  ::sigaction(SIGINT, &stop, &oldInt);
  ::sigaction(SIGTERM, &stop, &oldTerm);

  out << (session.source() == RecordingSession::Source::kCameraStream
              ? "カメラが送るすべてのフレームを録画します。\n"
              : "フレームを次々に取り込んで録画します。\n");
  out.flush();
  const auto start = std::chrono::steady_clock::now();
  auto nextProgress = start;
  std::string cameraError;
  for (;;) {
    if (g_stop) session.Finish("中断しました。");
    if (session.Taking() && session.source() == RecordingSession::Source::kFreeRun) {
      // A camera that makes a frame when asked: frame after frame.
      if (platform::Failed(device->raw_Grab(buffer.get()))) {
        cameraError = ReasonOf(device.get());
        session.Finish("取り込みに失敗しました: " + cameraError);
      } else {
        session.Take(buffer.get());
      }
    } else {
      std::this_thread::sleep_for(kPollPeriod);
    }
    const bool ended = session.Poll();
    const auto now = std::chrono::steady_clock::now();
    if (ended || now >= nextProgress) {
      const components::RecordProgress p = session.Progress();
      const double seconds = std::chrono::duration<double>(now - start).count();
      std::string line = "\r" + RecordingSession::CountsText(p);
      line += session.source() == RecordingSession::Source::kCameraStream
                  ? "  カメラ " + Fps(session.CameraRate()) + " fps"
                  : "  " + Fps(seconds > 0 ? static_cast<double>(p.written) / seconds : 0) + " 枚/秒";
      out << line << "   ";
      out.flush();
      nextProgress = now + kProgressPeriod;
    }
    if (ended) break;
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  bool failed = false;
  out << "\n" << session.EndText(&failed) << "\n";
  out.flush();
  device->raw_Close();
  if (!cameraError.empty()) {
    err << "VideoZC9WOI --record: カメラから画像を取り込めません: " << cameraError << "\n";
    return 1;
  }
  return session.Complete() ? 0 : 3;
}
