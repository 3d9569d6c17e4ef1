// The GenICam camera on Aravis's GigE Vision fake camera, a process of its
// own on the loopback interface, opened by address as a network camera is.
// The fake honours the software trigger, sends nothing on its trigger line,
// can lose packets on purpose, and can be made to vanish. Where loopback
// cannot be used these tests skip and say why; ctest runs them one at a time
// (they share the fake's port).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture/recording_session.h"
#include "components/camera_features.h"
#include "components/device_grid.h"
#include "files/frame_recorder.h"
#include "genicam/camera_commands.h"
#include "genicam/camera_link.h"
#include "genicam/format_check.h"
#include "genicam/genicam_device.h"
#include "genicam/genicam_errors.h"
#include "genicam/genicam_test_util.h"
#include "genicam/gvcp/gvcp_probe.h"
#include "genicam/record_tap.h"
#include "genicam/video_device_selector.h"
#include "genicam_gige/camera_description.h"
#include "register.h"
#include "simulated/video_device.h"
#include "support/device_probe.h"
#include "support/harness.h"
#include "support/private_network.h"

namespace genicamtest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kFakeProgram = "arv-fake-gv-camera-0.8";

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// The fake camera process; ended (TERM, then KILL) when it goes.
class FakeProcess {
 public:
  // Starts the fake on 127.0.0.1; lost_per_thousand > 0 drops stream
  // packets; a description file replaces the fake's own.
  bool Start(const std::string& program, int lost_per_thousand, std::string* why,
             const std::string& description = "") {
    std::vector<std::string> args = {program, "-i", "127.0.0.1", "-s", "ZC9TEST"};
    if (lost_per_thousand > 0) {
      args.push_back("-r");
      args.push_back(std::to_string(lost_per_thousand));
    }
    if (!description.empty()) {
      args.push_back("-g");
      args.push_back(description);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
      *why = std::string("cannot start ") + program + ": " + std::strerror(errno);
      return false;
    }
    if (pid_ == 0) {
      // The fake goes with the test, however the test ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    std::this_thread::sleep_for(milliseconds(100));  // it listens after about 20 ms
    if (!Running()) {
      *why = program + " ended at once: the loopback interface cannot be bound here";
      return false;
    }
    return true;
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

  // Ends it at once, as a camera that loses its power.
  void Kill() { Stop(SIGKILL); }
  void End() { Stop(SIGTERM); }

  ~FakeProcess() { Stop(SIGTERM); }

 private:
  void Stop(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    const auto deadline = Clock::now() + milliseconds(2000);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
};

// The fake camera listens on GigE Vision's fixed port: one test at a time on
// this machine, also across test runs of other builds (ctest's resource lock
// covers one run only).
class PortLock {
 public:
  // Waits at most `wait` for the lock.
  bool Take(std::chrono::seconds wait) {
    const std::string path = (std::filesystem::temp_directory_path() / "zc9-gige-fake-camera.lock").string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    const auto deadline = Clock::now() + wait;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
  }
  ~PortLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

// Whether the GigE Vision control port on 127.0.0.1 is free (else why not).
bool ControlPortFree(std::string* why) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *why = std::string("no UDP socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(3956);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!ok) *why = std::string("127.0.0.1 port 3956 cannot be bound: ") + std::strerror(errno);
  ::close(fd);
  return ok;
}

// What the process writes to its standard error while this lives (GLib's
// warnings go there).
class StderrCapture {
 public:
  explicit StderrCapture(const std::filesystem::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::dup2(fd, STDERR_FILENO);
      ::close(fd);
    }
  }
  ~StderrCapture() { Restore(); }

  // Ends the capture and gives what was written (also passed on to the
  // real standard error, so the log keeps it).
  std::string Text() {
    Restore();
    std::ifstream in(file_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cerr << text;
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  std::filesystem::path file_;
  int saved_ = -1;
};

class GigeFake : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!genicam::GenicamAvailable()) GTEST_SKIP() << "built without Aravis";
    program_ = FindProgram(kFakeProgram);
    if (!program_) GTEST_SKIP() << kFakeProgram << " is not installed (package aravis-tools)";
    // Where it may (as root), the test process gets a network namespace of
    // its own with only a loopback interface: then no other program's GigE
    // Vision traffic, and no other test run, meets this one. Elsewhere the
    // port lock keeps runs apart.
    static const bool isolated = support::EnterPrivateNetwork();
    isolated_ = isolated;
    if (!isolated && !lock_.Take(std::chrono::seconds(45))) {
      GTEST_SKIP() << "another test run kept the fake camera's port for 45 s";
    }
    std::string why;
    if (!ControlPortFree(&why)) GTEST_SKIP() << why << " (another GigE Vision program is running)";
  }

  // Starts the fake and opens it through a file with these sections and
  // [GenICam] keys; skips the test when the fake cannot be reached.
  platform::Ref<genicam::GenicamDevice> Start(const std::string& sections, const std::string& keys,
                                              int lost_per_thousand = 0) {
    std::string why;
    if (!fake_.Start(*program_, lost_per_thousand, &why, description_)) {
      skip_ = why;
      return {};
    }
    const std::string path = files.Write(
        "gige.ini", "[CameraInfo]\nWoiUsable=TRUE\n" + sections + "\n[GenICam]\nCamera=127.0.0.1\n" + keys);
    auto camera = platform::MakeComponent<genicam::GenicamDevice>();
    camera->SetVideoFile(platform::CountedString::FromText(path));
    if (Open(camera.get())) return camera;
    skip_ = "the GigE fake camera on 127.0.0.1 does not answer (" + std::to_string(camera->GetErrorCode()) +
            ": " + camera->GetErrorText() + "): the loopback interface cannot be used here";
    return {};
  }

  // Opens the camera's file again. The fake needs a moment before it
  // answers; a few tries, then give up.
  static bool Open(genicam::GenicamDevice* camera) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!platform::Failed(camera->raw_Open())) return true;
      if (camera->GetErrorCode() != genicam::kGenicamNotFound) break;
      std::this_thread::sleep_for(milliseconds(200));
    }
    return false;
  }

  // The fake is started as the camera of cameras/NAME.txt from now on.
  void Describe(const std::string& name) {
    std::string why;
    const std::optional<std::string> own = FakeCameraDescription(&why);
    ASSERT_TRUE(own) << why;
    std::ifstream in(std::string(ZC9_GIGE_CAMERAS_DIR) + "/" + name + ".txt");
    ASSERT_TRUE(in) << name << ".txt is missing";
    const std::string edits((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<std::string> xml = ApplyDescriptionEdits(*own, edits, &why);
    ASSERT_TRUE(xml) << name << ".txt: " << why;
    description_ = files.Write(name + ".xml", *xml);
  }

  // Opens the fake through a file with these sections and [GenICam] keys;
  // the fake runs already. Failures are the test's to look at.
  platform::Ref<genicam::GenicamDevice> OpenFile(const std::string& sections, const std::string& keys = "",
                                                 bool woi = true) {
    const std::string path =
        files.Write("again.ini", std::string("[CameraInfo]\nWoiUsable=") + (woi ? "TRUE" : "FALSE") + "\n" +
                                     sections + "\n[GenICam]\nCamera=127.0.0.1\n" + keys);
    auto camera = platform::MakeComponent<genicam::GenicamDevice>();
    camera->SetVideoFile(platform::CountedString::FromText(path));
    Open(camera.get());
    return camera;
  }

  std::optional<std::string> program_;
  bool isolated_ = false;  // in a network of its own
  std::string description_;
  std::string skip_;
  PortLock lock_;
  FakeProcess fake_;
  Files files;
};

#define START_OR_SKIP(camera, ...)  \
  auto camera = Start(__VA_ARGS__); \
  if (!camera) GTEST_SKIP() << skip_;

// A program holding the camera, ended by SIGTERM, SIGINT or SIGHUP, lets it
// go as closing does: the next opening, at once, gets the camera instead of
// "カメラは他のプログラムが使っています".
TEST_F(GigeFake, AProgramEndedByASignalLetsTheCameraGoAtOnce) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "");
  camera->Close();
  const std::string path =
      files.Write("held.ini", "[CameraInfo]\nWoiUsable=FALSE\n[GenICam]\nCamera=127.0.0.1\n");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(ZC9_HOLD_CAMERA, ZC9_HOLD_CAMERA, path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string said;
    char piece[256];
    while (said.find('\n') == std::string::npos) {
      const ssize_t n = ::read(out[0], piece, sizeof piece);
      if (n <= 0) break;
      said.append(piece, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(said.substr(0, said.find('\n')), "held") << "signal " << signal << ": " << said;
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (ssize_t n; (n = ::read(out[0], piece, sizeof piece)) > 0;)
      said.append(piece, static_cast<std::size_t>(n));
    ::close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal << ": " << said;
    EXPECT_NE(said.find("ended by " + std::to_string(signal)), std::string::npos) << said;

    auto next = platform::MakeComponent<genicam::GenicamDevice>();
    next->SetVideoFile(platform::CountedString::FromText(path));
    EXPECT_FALSE(platform::Failed(next->raw_Open()))
        << "signal " << signal << ": " << next->GetErrorCode() << " " << next->GetErrorText();
    if (Probe(*next).IsOpen()) next->Close();
  }
}

TEST_F(GigeFake, OneFramePerSoftwareTrigger) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=2000\n");
  camera->SetTriggerMode(1);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  std::uint64_t previous = Probe(*camera).LastFrame();
  for (int trigger = 0; trigger < 5; ++trigger) {
    camera->Grab(buffer.get());
    EXPECT_EQ(Probe(*camera).LastFrame(), previous + 1)
        << "the fake sends one frame per trigger, and only then";
    previous = Probe(*camera).LastFrame();
    const components::PixelSpan p = buffer->GetPixels();
    EXPECT_EQ(p.data[0], FakePixel(0, 0, previous));
    EXPECT_EQ(p.data[static_cast<std::size_t>(255) * p.stride + 511], FakePixel(511, 255, previous));
  }
}

TEST_F(GigeFake, NoPulseOnTheTriggerLineIsError62AndTheBufferStays) {
  // The time-out also bounds the first frame after the switch back to free
  // run, which restarts the stream: on a loaded machine 300 ms was too short.
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=1500\n");
  ASSERT_EQ(camera->GetTriggerSourceCount(), 2);
  camera->SetTriggerMode(2);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  const components::PixelSpan p = buffer->GetPixels();
  std::memset(p.data, 0xAB, static_cast<std::size_t>(p.stride) * p.height);
  EXPECT_TRUE(platform::Failed(camera->raw_Grab(buffer.get())));
  EXPECT_EQ(camera->GetErrorCode(), imaging::kDeviceTriggerTimeout);
  const std::vector<std::uint8_t> pixels = Pixels(buffer.get());
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xAB), static_cast<std::ptrdiff_t>(pixels.size()));
  // Back in free run, frames come again.
  camera->SetTriggerMode(0);
  camera->Grab(buffer.get());
}

TEST_F(GigeFake, DamagedFramesAreRetried) {
  // 0.5 % of the packets lost; a 512 x 256 frame is about 90 packets of
  // 1400 bytes, so about a third of the frames are damaged and a grab rarely
  // runs out of tries. (The fake sends frames much smaller than this damaged
  // even without loss.)
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=1000\nPacketSize=1400\n", 5);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  int good = 0;
  for (int grab = 0; grab < 40 && (Probe(*camera).DamagedFrames() < 1 || good < 3); ++grab) {
    if (platform::Failed(camera->raw_Grab(buffer.get()))) {
      EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamIncomplete) << camera->GetErrorText();
      continue;
    }
    ++good;
    const std::vector<std::uint8_t> pixels = Pixels(buffer.get());
    std::size_t wrong = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 512; ++x)
        wrong += pixels[static_cast<std::size_t>(y) * 512 + x] != FakePixel(x, y, Probe(*camera).LastFrame());
    }
    EXPECT_EQ(wrong, 0u) << "a frame that is delivered is whole";
  }
  EXPECT_GE(Probe(*camera).DamagedFrames(), 1u) << "the fake lost no packet in 40 frames";
  EXPECT_GE(good, 3);
  std::cout << good << " grabs, " << Probe(*camera).DamagedFrames() << " damaged frames passed over\n";
}

// The stream channel's packet size as the camera holds it (bootstrap register
// 0x0D04, the size in its low half).
std::uint32_t StreamPacketSize() {
  const std::optional<std::uint32_t> value =
      genicam::ReadCameraRegister(INADDR_LOOPBACK, genicam::kGvcpPort, 0x0D04, 200, 3);
  return value ? *value & 0xFFFF : 0;
}

// A camera that cannot fire test packets (the fake cannot) streams in the
// largest packets its range and the path allow: loopback carries 64 KiB, the
// fake's range ends at 16404 bytes. A size the file gives is taken as it is,
// and one outside the camera's range or off its steps is refused with them.
TEST_F(GigeFake, PacketsAreTheLargestThePathCarriesOrTheFilesSize) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "");
  EXPECT_EQ(StreamPacketSize(), 16404u);
  camera->Close();
  struct Case {
    const char* key;
    bool opens;
    std::uint32_t size;
  };
  for (const Case c : {Case{"PacketSize=1400\n", true, 1400}, Case{"PacketSize=100\n", false, 0},
                       Case{"PacketSize=1402\n", false, 0}}) {
    SCOPED_TRACE(c.key);
    auto again = OpenFile("[Sensor]\nWidth=512\nHeight=256\n", c.key);
    EXPECT_EQ(Probe(*again).IsOpen(), c.opens) << again->GetErrorText();
    if (c.opens) {
      EXPECT_EQ(StreamPacketSize(), c.size);
    } else {
      EXPECT_EQ(again->GetErrorCode(), genicam::kGenicamFeatureFailed);
      EXPECT_NE(again->GetErrorText().find("220 から 16404 バイト、4 バイト刻み"), std::string::npos)
          << again->GetErrorText();
    }
    if (Probe(*again).IsOpen()) again->Close();
  }
}

TEST_F(GigeFake, ALostCameraIsNoticedAndEveryCallFailsAtOnce) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "");
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  fake_.Kill();

  // Grabs as free run makes them: the first that fails says the camera is
  // lost (not that no frame came).
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  auto last_frame = Clock::now();
  while (!platform::Failed(camera->raw_Grab(buffer.get())) && Clock::now() < deadline)
    last_frame = Clock::now();
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamCameraLost) << camera->GetErrorText();
  ASSERT_TRUE(Probe(*camera).CameraLost()) << "the loss was not noticed within 20 s";
  std::cout << "loss told " << std::chrono::duration_cast<milliseconds>(Clock::now() - last_frame).count()
            << " ms after the last frame\n";

  const auto after = Clock::now();
  std::int32_t us = 0;
  auto rect = Rect(0, 0, 63, 1);
  for (const platform::Status s :
       {camera->raw_Grab(buffer.get()), camera->raw_SetExposureTime(20000), camera->raw_GetExposureTime(&us),
        camera->raw_SetTriggerMode(1), camera->raw_SetupBuffer(buffer.get()),
        camera->raw_SetWoiWindow(0, rect.get(), 17)}) {
    EXPECT_TRUE(platform::Failed(s));
    EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamCameraLost);
  }
  camera->Close();
  std::cout << "six calls and Close after the loss took "
            << std::chrono::duration_cast<milliseconds>(Clock::now() - after).count() << " ms\n";
}

// A camera that goes while the user changes the trigger mode, then comes
// back and is opened again: the failed trigger change must leave no error
// of the GenICam stack behind for a later call to be handed (GLib warns of
// it, and a freed one is written again: a crash at the next opening).
// The tests run with G_SLICE=always-malloc, so the sanitizer build sees
// freed errors as freed memory.
TEST_F(GigeFake, ATriggerChangeOnAVanishingCameraLeavesNoErrorBehindAndTheCameraReopens) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=500\n");
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());

  StderrCapture capture(files.Path("stderr.txt"));
  fake_.Kill();
  EXPECT_TRUE(platform::Failed(camera->raw_SetTriggerMode(1))) << "the camera has gone";
  std::string why;
  ASSERT_TRUE(fake_.Start(*program_, 0, &why)) << why;
  ASSERT_TRUE(Open(camera.get())) << camera->GetErrorCode() << ": " << camera->GetErrorText();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  camera->SetTriggerMode(1);
  camera->Grab(buffer.get());
  const std::string log = capture.Text();
  EXPECT_EQ(log.find("GError set over the top"), std::string::npos) << log;
}

// What the program prints and exits with, run as a user runs it: without a
// display, in this test's network.
// What a command prints and exits with; `command` starts with the program,
// the arguments follow quoted (none holds a quote).
int RunCommand(std::string command, const std::vector<std::string>& args, std::string* out) {
  for (const std::string& a : args) command += " '" + a + "'";
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char piece[4096];
  out->clear();
  while (const std::size_t n = std::fread(piece, 1, sizeof piece, pipe)) out->append(piece, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgram(const std::vector<std::string>& args, std::string* out) {
  return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" ZC9_PROGRAM "'", args, out);
}

TEST_F(GigeFake, TheProgramListsTheCameraAndWritesAFileThatOpensIt) {
  std::string why;
  if (!fake_.Start(*program_, 0, &why)) GTEST_SKIP() << why;
  std::string out;
  int code = 1;
  for (int attempt = 0; attempt < 5 && code != 0; ++attempt) code = RunProgram({"--list-cameras"}, &out);
  if (code != 0 && out.find("見つかりません") != std::string::npos) {
    GTEST_SKIP() << "the fake is not found on the loopback interface here: " << out;
  }
  ASSERT_EQ(code, 0) << out;
  for (const char* part :
       {"カメラ 1: Aravis-Fake-ZC9TEST", "Aravis Fake", "シリアル番号: ZC9TEST", "127.0.0.1",
        "センサー: 2048 x 2048",
        "使えるピクセルフォーマット: Mono8, Mono16, BayerRG8, BayerGR8, BayerGB8, BayerBG8, RGB8"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }
  const std::string path = files.Path("written.ini");
  ASSERT_EQ(RunProgram({"--write-settings", "", path}, &out), 0) << out;
  auto camera = platform::MakeComponent<genicam::GenicamDevice>();
  camera->SetVideoFile(platform::CountedString::FromText(path));
  ASSERT_TRUE(Open(camera.get())) << camera->GetErrorCode() << ": " << camera->GetErrorText();
  EXPECT_EQ(Probe(*camera).Settings().camera, "127.0.0.1")
      << "a GigE Vision camera is written by its address";
  EXPECT_EQ(camera->GetTriggerSourceCount(), 2);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  EXPECT_EQ(buffer->GetWidth(), 2048);
}

// What Aravis's own tool reads from the camera over a second connection
// (reads need no control of the camera): "NAME = VALUE" lines.
std::string ReadThroughArvTool(const std::vector<std::string>& names) {
  std::string command = "arv-tool-0.8 -a 127.0.0.1 control";
  for (const std::string& n : names) command += " '" + n + "'";
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char piece[4096];
  while (const std::size_t n = std::fread(piece, 1, sizeof piece, pipe)) out.append(piece, n);
  ::pclose(pipe);
  return out;
}

TEST_F(GigeFake, TheFilesFeaturesAreAppliedAtOpeningAsASecondConnectionReadsThem) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n",
                "[GenICamFeatures]\nTestRegister=77\nBinningHorizontal=2\nBinningVertical=4\n");
  std::vector<components::CameraFeature> tree;
  ASSERT_EQ(camera->raw_GetFeatures(&tree), platform::S_OK) << camera->GetErrorText();
  std::vector<std::string> categories;
  for (const components::CameraFeature& f : tree) {
    if (f.kind == components::FeatureKind::kCategory) categories.push_back(f.name);
  }
  EXPECT_EQ(categories, (std::vector<std::string>{"DeviceControl", "ImageFormatControl", "AcquisitionControl",
                                                  "TransportLayerControl", "Debug"}));
  const std::string read = ReadThroughArvTool({"TestRegister", "BinningHorizontal", "BinningVertical"});
  if (read.find("TestRegister") == std::string::npos)
    GTEST_SKIP() << "arv-tool cannot reach the fake: " << read;
  for (const char* want : {"TestRegister = 77", "BinningHorizontal = 2", "BinningVertical = 4"})
    EXPECT_NE(read.find(want), std::string::npos) << want << "\n" << read;
  // The frame of the file, read out with the camera binning.
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  EXPECT_EQ(buffer->GetWidth(), 512);

  camera.Reset();
  auto refused = OpenFile("", "[GenICamFeatures]\nTestRegister=77\nBinningHorizontal=32\n");
  EXPECT_FALSE(Probe(*refused).IsOpen());
  EXPECT_EQ(refused->GetErrorCode(), genicam::kGenicamFeatureLine);
  EXPECT_NE(refused->GetErrorText().find("BinningHorizontal=32"), std::string::npos)
      << refused->GetErrorText();
  EXPECT_NE(refused->GetErrorText().find("範囲 1 〜 16 の外"), std::string::npos) << refused->GetErrorText();
}

TEST_F(GigeFake, TheProgramListsTheFeaturesAndKeepsThemInTheFileItWrites) {
  std::string why;
  if (!fake_.Start(*program_, 0, &why)) GTEST_SKIP() << why;
  std::string out;
  int code = 1;
  for (int attempt = 0; attempt < 5 && code != 0; ++attempt)
    code = RunProgram({"--list-features", "127.0.0.1"}, &out);
  if (code != 0 && out.find("見つかりません") != std::string::npos) GTEST_SKIP() << out;
  ASSERT_EQ(code, 0) << out;
  for (const char* part : {"機能 [種類・アクセス・表示レベル] = 値 単位（範囲）", "分類 ImageFormatControl",
                           "  BinningHorizontal [整数・読み書き・初心者] = 1（1 〜 16）",
                           "  Width [整数・読み取り専用（ダイアログが設定）・初心者]",
                           "  DeviceVendorName [文字列・読み取り専用・初心者] = Aravis",
                           "  TriggerActivation [列挙・読み書き・初心者] = RisingEdge"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  }

  const std::string plain = files.Path("plain.ini");
  const std::string kept = files.Path("kept.ini");
  ASSERT_EQ(RunProgram({"--write-settings", "127.0.0.1", plain}, &out), 0) << out;
  ASSERT_EQ(RunProgram({"--write-settings", "127.0.0.1", kept, "--with-features"}, &out), 0) << out;
  std::ifstream plainIn(plain), keptIn(kept);
  const std::string plainText((std::istreambuf_iterator<char>(plainIn)), std::istreambuf_iterator<char>());
  const std::string keptText((std::istreambuf_iterator<char>(keptIn)), std::istreambuf_iterator<char>());
  EXPECT_EQ(plainText.find("[GenICamFeatures]"), std::string::npos) << "no features unless asked";
  EXPECT_EQ(keptText, plainText +
                          "\n[GenICamFeatures]\nBinningHorizontal=1\nBinningVertical=1\n"
                          "TriggerActivation=RisingEdge\nTestRegister=305419896\n");
  auto camera = platform::MakeComponent<genicam::GenicamDevice>();
  camera->SetVideoFile(platform::CountedString::FromText(kept));
  EXPECT_TRUE(Open(camera.get())) << camera->GetErrorCode() << ": " << camera->GetErrorText();
}

// Camera= left empty: the only camera found, else none or several refused
// with the reason.
TEST_F(GigeFake, AnEmptyCameraOpensTheOnlyOneFound) {
  const std::string path = files.Write(
      "any.ini", "[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=512\nHeight=256\n[GenICam]\nCamera=\n");
  auto camera = platform::MakeComponent<genicam::GenicamDevice>();
  camera->SetVideoFile(platform::CountedString::FromText(path));
  if (isolated_) {  // elsewhere other cameras may answer on this machine's networks
    EXPECT_TRUE(platform::Failed(camera->raw_Open()));
    EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamNotFound);
    EXPECT_NE(camera->GetErrorText().find("カメラが見つかりません"), std::string::npos)
        << camera->GetErrorText();
  }
  std::string why;
  if (!fake_.Start(*program_, 0, &why)) GTEST_SKIP() << why;
  if (!Open(camera.get())) GTEST_SKIP() << "the fake is not found here: " << camera->GetErrorText();
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  EXPECT_EQ(Probe(*camera).Readout(), (genicam::Region{0, 0, 512, 256}));
  camera->Close();

  genicam::ShowFakeCameras(true);  // now Fake_1 is found as well
  EXPECT_TRUE(platform::Failed(camera->raw_Open()));
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamNotFound);
  for (const char* part : {"2 台", "127.0.0.1", "Fake_1", "Camera="}) {
    EXPECT_NE(camera->GetErrorText().find(part), std::string::npos) << part << ": " << camera->GetErrorText();
  }
  // On the command line the camera is named there, not in a file.
  std::ostringstream out, err;
  std::string args[] = {"VideoZC9WOI", "--write-settings", "", files.Path("two.ini")};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data()};
  EXPECT_EQ(genicam::AnswerCameraCommands(argv, out, err), 1);
  for (const char* part : {"2 台", "127.0.0.1", "Fake_1", "--write-settings CAMERA FILE"}) {
    EXPECT_NE(err.str().find(part), std::string::npos) << part << ": " << err.str();
  }
  EXPECT_EQ(err.str().find("Camera="), std::string::npos) << err.str();
  genicam::ShowFakeCameras(false);
}

// A camera on a grid of 24 x 2: with no [Sensor] and no [Woi] it opens at
// the largest frame it reads out, with default windows on its grid; sizes
// are checked against its steps, not the simulated ZC9's.
TEST_F(GigeFake, TheCamerasOwnStepsDecideTheFrameAndTheWindows) {
  Describe("increment24");
  START_OR_SKIP(camera, "", "");
  std::int32_t w = 0, h = 0;
  camera->ImageSize(&w, &h);
  EXPECT_EQ(w, 2040) << "the largest multiple of 24 within 2048";
  EXPECT_EQ(h, 2048);
  const components::WoiGrid grid =
      components::WoiGridOf(static_cast<components::IVideoDevice*>(camera.get()));
  EXPECT_EQ(grid, (components::WoiGrid{24, 2, 48, 2}));
  for (int n = 0; n < 16; ++n) {
    auto rect = Rect(0, 0, 0, 0);
    camera->GetWoiWindow(n, rect.get());
    const imaging::WoiWindow win{
        static_cast<std::int32_t>(rect->GetXs()), static_cast<std::int32_t>(rect->GetYs()),
        static_cast<std::int32_t>(rect->GetXe()), static_cast<std::int32_t>(rect->GetYe())};
    EXPECT_EQ(genicam::CheckWindow(win, grid, w, h), imaging::WindowFault::kNone) << "window " << n;
  }
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  camera->Close();

  struct Case {
    const char* sections;
    bool woi;
    std::int32_t code;  // 0: opens
  };
  for (const Case& c : {Case{"", false, 0}, Case{"[Sensor]\nWidth=1008\nHeight=750\n", true, 0},
                        Case{"[Sensor]\nWidth=1000\n", true, genicam::kGenicamSizeMismatch},
                        Case{"[Sensor]\nHeight=751\n", true, genicam::kGenicamSizeMismatch},
                        Case{"[Woi]\nWindow3=24,2,71,3\n", true, 0},
                        Case{"[Woi]\nWindow3=32,2,95,3\n", true, genicam::kGenicamSizeMismatch}}) {
    auto again = OpenFile(c.sections, "", c.woi);
    EXPECT_EQ(again->GetErrorCode(), c.code) << c.sections << again->GetErrorText();
    EXPECT_EQ(Probe(*again).IsOpen(), c.code == 0) << c.sections;
    if (c.code == genicam::kGenicamSizeMismatch) {
      EXPECT_NE(again->GetErrorText().find("24"), std::string::npos) << again->GetErrorText();
    }
  }
}

// On a camera of steps of 1, any frame within the sensor opens (the
// simulated ZC9 wants multiples of 32 across and of 2 down).
TEST_F(GigeFake, AFrameOfAnySizeOpensOnACameraOfSteps1) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=1000\nHeight=751\n", "");
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  EXPECT_EQ(buffer->GetWidth(), 1000);
  EXPECT_EQ(buffer->GetHeight(), 751);
  EXPECT_EQ(buffer->GetPixels().data[750 * 1000 + 999], FakePixel(999, 750, Probe(*camera).LastFrame()));
}

// A camera without offsets opens at its whole sensor; CHUNK windows are
// crops of the full frame, also where ChunkReadout=Region asks for a region.
// FrameRate= is refused, naming the missing feature.
TEST_F(GigeFake, ACameraWithAFixedFrameOpensAndCropsTheWindows) {
  Describe("fixed_frame");
  START_OR_SKIP(camera, "", "");
  camera->Close();
  for (const char* readout : {"Crop", "Region"}) {
    auto again =
        OpenFile("[Woi]\nWindow0=5,3,104,52\nEnable0=1\n", std::string("ChunkReadout=") + readout + "\n");
    ASSERT_TRUE(Probe(*again).IsOpen()) << again->GetErrorText();
    std::int32_t w = 0, h = 0;
    again->ImageSize(&w, &h);
    EXPECT_EQ(w, 1001);
    EXPECT_EQ(h, 751);
    again->SetWoiMode(1, 0);
    auto buffer = NewBuffer();
    again->SetupBuffer(buffer.get());
    again->Grab(buffer.get());
    EXPECT_EQ(Probe(*again).Readout(), (genicam::Region{0, 0, 1001, 751})) << readout;
    const components::PixelSpan p = buffer->GetPixels();
    ASSERT_EQ(p.width, 100);
    ASSERT_EQ(p.height, 50);
    const std::uint64_t frame = Probe(*again).LastFrame();
    EXPECT_EQ(p.data[0], FakePixel(5, 3, frame)) << readout;
    EXPECT_EQ(p.data[49 * p.stride + 99], FakePixel(104, 52, frame)) << readout;
  }
  auto rated = OpenFile("", "FrameRate=10\n");
  EXPECT_EQ(rated->GetErrorCode(), genicam::kGenicamFrameRate);
  EXPECT_NE(rated->GetErrorText().find("AcquisitionFrameRate"), std::string::npos) << rated->GetErrorText();
}

// The dialog shows whole milliseconds from 1 to 250: an exposure left
// outside that is brought to the nearest one inside at opening, and a
// camera that cannot reach it at all is refused with its limits.
TEST_F(GigeFake, TheExposureAtOpeningIsOneTheDialogCanShow) {
  START_OR_SKIP(camera, "", "");
  for (const auto& [left, opened] :
       {std::pair{500, 1000}, std::pair{300000, 250000}, std::pair{7000, 7000}}) {
    camera->SetExposureTime(left);
    camera->Close();
    camera = OpenFile("");
    ASSERT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
    EXPECT_EQ(camera->GetExposureTime(), opened) << "left at " << left << " us";
  }
}

TEST_F(GigeFake, ACameraWhoseExposureCannotReachAMillisecondIsRefusedWithItsLimits) {
  Describe("short_exposure");
  std::string why;
  ASSERT_TRUE(fake_.Start(*program_, 0, &why, description_)) << why;
  auto camera = OpenFile("");
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamExposureRange) << camera->GetErrorText();
  EXPECT_NE(camera->GetErrorText().find("500"), std::string::npos) << camera->GetErrorText();
}

// FrameRate= sets the camera's rate, and with no TimeoutMs a grab waits
// long enough for a slow camera's next frame.
TEST_F(GigeFake, ASlowCamerasGrabWaitsForItsNextFrame) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=256\nHeight=64\n", "FrameRate=0.5\n");
  EXPECT_GT(Probe(*camera).Settings().timeoutMs, 2000) << "a frame comes every 2 s";
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  EXPECT_FALSE(platform::Failed(camera->raw_Grab(buffer.get()))) << camera->GetErrorText();
  camera->Close();
  auto refused = OpenFile("", "FrameRate=5000\n");
  EXPECT_EQ(refused->GetErrorCode(), genicam::kGenicamFrameRate);
  EXPECT_NE(refused->GetErrorText().find("1000"), std::string::npos) << "the camera's bounds";
}

// The GigE Vision fake in each pixel format it offers: every pixel of the
// shown buffer and of the saved files is the frame that came over the wire.
TEST_F(GigeFake, EachFormatIsShownAndSavedPixelForPixel) {
  std::string why;
  if (!fake_.Start(*program_, 0, &why)) GTEST_SKIP() << why;
  for (const FormatCase& c : kFakeFormats) {
    SCOPED_TRACE(std::string(c.format) + (c.demosaic ? "" : " undemosaiced"));
    const std::string path = files.Write(
        "format.ini", std::string("[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=256\nHeight=64\n[GenICam]\n"
                                  "Camera=127.0.0.1\nPixelFormat=") +
                          c.format + "\n" + (c.demosaic ? "" : "Demosaic=Off\n"));
    auto camera = platform::MakeComponent<genicam::GenicamDevice>(&ConnectRecording);
    camera->SetVideoFile(platform::CountedString::FromText(path));
    if (!Open(camera.get())) GTEST_SKIP() << "the fake does not answer: " << camera->GetErrorText();
    auto buffer = NewBuffer();
    camera->SetupBuffer(buffer.get());
    camera->Grab(buffer.get());
    CheckGrabbedFrame(c, buffer.get(), files.Root());
  }
}

// A camera triggered only on its input line: the dialog's list offers free
// run and the external trigger, the second entry sets the external mode, and
// the device refuses the software trigger naming the missing source.
TEST_F(GigeFake, TheTriggerListHoldsTheModesTheCameraHas) {
  Describe("no_software_trigger");
  std::string why;
  ASSERT_TRUE(fake_.Start(*program_, 0, &why, description_)) << why;
  testsupport::Harness h;
  imaging::RegisterImagingComponents();
  genicam::RegisterVideoDeviceSelector();
  h.AgreeToTerms();
  h.AnswerVideoFile(files.Write("line.ini",
                                "[CameraInfo]\nWoiUsable=FALSE\n[Sensor]\nWidth=256\nHeight=64\n"
                                "[GenICam]\nCamera=127.0.0.1\nTimeoutMs=300\n"));
  h.Start([&](CCaptureDlg& dlg, platform::DialogDriver& user) {
    ASSERT_TRUE(dlg.m_bOpened) << (h.ui.Messages().empty() ? "" : h.ui.MessageTexts().front());
    ASSERT_EQ(ComboGetCount(dlg, CCaptureDlg::kIdc_TriggerMode), 2);
    EXPECT_EQ(ComboGetItemText(dlg, CCaptureDlg::kIdc_TriggerMode, 1), "外部トリガ(Ext)");
    user.SelectComboItem(CCaptureDlg::kIdc_TriggerMode, 1);
    EXPECT_TRUE(h.ui.Messages().empty()) << h.ui.MessageTexts().front();
    auto* selector = dynamic_cast<genicam::VideoDeviceSelector*>(dlg.m_device.get());
    ASSERT_NE(selector, nullptr);
    auto* camera = dynamic_cast<genicam::GenicamDevice*>(selector->current());
    ASSERT_NE(camera, nullptr);
    auto buffer = NewBuffer();
    camera->SetupBuffer(buffer.get());
    EXPECT_TRUE(platform::Failed(camera->raw_Grab(buffer.get())));
    EXPECT_EQ(camera->GetErrorCode(), imaging::kDeviceTriggerTimeout) << "it waits for the line";
    EXPECT_TRUE(platform::Failed(camera->raw_SetTriggerMode(1)));
    EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamNoSoftwareTrigger);
    EXPECT_NE(camera->GetErrorText().find("Software"), std::string::npos) << camera->GetErrorText();
  });
}

// With a fifth of the packets lost no frame of 90 packets comes whole: the
// grab fails saying what became of the frames in words, not in Aravis's
// numbers.
TEST_F(GigeFake, DamagedFramesAreToldInWords) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=1000\nPacketSize=1400\n", 200);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  EXPECT_TRUE(platform::Failed(camera->raw_Grab(buffer.get())));
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamIncomplete);
  // Missing packets, or the wait for their resending ran out.
  EXPECT_NE(camera->GetErrorText().find("フレームは"), std::string::npos) << camera->GetErrorText();
  EXPECT_EQ(camera->GetErrorText().find("status"), std::string::npos) << camera->GetErrorText();
}

// A camera another program holds (here: a second opening in this one) is
// refused at once as in use, not after the time-outs of its registers.
TEST_F(GigeFake, ACameraHeldByAnotherProgramIsToldAsInUse) {
  START_OR_SKIP(holder, "[Sensor]\nWidth=256\nHeight=64\n", "");
  const auto start = Clock::now();
  auto camera = OpenFile("");
  std::cout << "refused after " << std::chrono::duration_cast<milliseconds>(Clock::now() - start).count()
            << " ms\n";
  EXPECT_FALSE(Probe(*camera).IsOpen());
  EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamInUse) << camera->GetErrorText();
}

// A call a moment after the camera went (a user choosing another trigger
// mode) is told the loss, not the time-out of whichever register the stack
// happened to touch when its waits ran out, and the next call too. (The
// times are printed: about 1.5 s, against the stack's 10 s.) Right after the loss the call is already inside
// the stack when the camera is found gone; a little later the camera has been silent long enough to be asked
// before the call.
TEST_F(GigeFake, ACallAMomentAfterTheCameraWentIsToldTheLossQuickly) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=256\nHeight=64\n", "");
  auto buffer = NewBuffer();
  for (const milliseconds pause : {milliseconds(2), milliseconds(300)}) {
    SCOPED_TRACE("call " + std::to_string(pause.count()) + " ms after the loss");
    if (!Probe(*camera).IsOpen()) {
      std::string why;
      ASSERT_TRUE(fake_.Start(*program_, 0, &why)) << why;
      ASSERT_TRUE(Open(camera.get())) << camera->GetErrorCode() << ": " << camera->GetErrorText();
    }
    camera->SetupBuffer(buffer.get());
    ASSERT_FALSE(platform::Failed(camera->raw_Grab(buffer.get()))) << camera->GetErrorText();
    const auto killed = Clock::now();
    fake_.Kill();
    std::this_thread::sleep_for(pause);
    const auto start = Clock::now();
    EXPECT_TRUE(platform::Failed(camera->raw_SetTriggerMode(1)));
    const auto told = Clock::now() - start;
    EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamCameraLost) << camera->GetErrorText();
    EXPECT_NE(camera->GetErrorText().find("カメラとの接続が切れました"), std::string::npos)
        << camera->GetErrorText();
    const auto next = Clock::now();
    EXPECT_TRUE(platform::Failed(camera->raw_SetExposureTime(20000)));
    EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamCameraLost) << camera->GetErrorText();
    std::cout << "a call " << pause.count() << " ms after the loss was told it after "
              << std::chrono::duration_cast<milliseconds>(told).count() << " ms ("
              << std::chrono::duration_cast<milliseconds>(next - killed).count()
              << " ms after the kill), the next after "
              << std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - next).count()
              << " us\n";
    camera->Close();
  }
}

// ---- Recording from the camera's stream ----------------------------------------

// What a recording's index says: the camera's number of each frame written,
// and the counts at its end.
struct RecordIndex {
  std::vector<std::int64_t> frames;
  std::int64_t written = -1, lost = -1, dropped = -1;
};

RecordIndex ReadIndex(const std::string& path) {
  RecordIndex index;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(',');
    const std::string first = line.substr(0, comma);
    const std::string second = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
    if (first == "書き込み") {
      index.written = std::stoll(second);
    } else if (first == "カメラからの欠落") {
      index.lost = std::stoll(second);
    } else if (first == "取りこぼし") {
      index.dropped = std::stoll(second);
    } else {
      index.frames.push_back(std::stoll(second));
    }
  }
  return index;
}

// Records `frames` of the camera through its stream tap while the view grabs
// at its 50 ms tick, until the recorder has written them all.
components::RecordProgress RecordFromStream(genicam::GenicamDevice& camera, imaging::FrameRecorder& recorder,
                                            const std::string& folder, std::int64_t frames, int every = 1,
                                            components::RecordFormat format = components::RecordFormat::kBmp,
                                            components::PixelType type = components::PixelType::kGray8) {
  recorder.Start(platform::CountedString::FromText(folder), platform::CountedString::FromText("r"), format,
                 type);
  components::TapLimits limits;
  limits.frames = frames;
  limits.every = every;
  EXPECT_EQ(camera.raw_StartTap(&recorder, &limits), platform::S_OK) << camera.GetErrorText();
  auto buffer = NewBuffer();
  camera.SetupBuffer(buffer.get());
  components::RecordProgress p;
  for (const auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
    p = recorder.GetProgress();
    if (p.state != components::RecordState::kRecording && p.state != components::RecordState::kFinishing)
      break;
    // The view's grabs go on; with lost packets one may find damaged frames only.
    if (platform::Failed(camera.raw_Grab(buffer.get()))) {
      EXPECT_EQ(camera.GetErrorCode(), genicam::kGenicamIncomplete) << camera.GetErrorText();
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  camera.raw_StopTap();
  EXPECT_EQ(p.state, components::RecordState::kDone);
  return p;
}

// At 50 frames a second, above the view's 20, every frame the camera sends
// is recorded: the index holds as many frames as asked, in consecutive
// camera numbers (every n-th of them with "every n").
TEST_F(GigeFake, ARecordingTakesEveryFrameTheCameraSendsAboveTheViewsRate) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "FrameRate=50\n");
  for (const int every : {1, 3}) {
    SCOPED_TRACE("every " + std::to_string(every));
    support::TempFolder folder("rec");
    auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
    const components::RecordProgress p =
        RecordFromStream(*camera, *recorder, folder.Root().string(), 60, every);
    EXPECT_EQ(p.written, 60);
    EXPECT_EQ(p.dropped, 0);
    EXPECT_EQ(p.lost, 0);
    const RecordIndex index = ReadIndex(folder.Path("r.csv"));
    ASSERT_EQ(index.frames.size(), 60u);
    for (std::size_t i = 1; i < index.frames.size(); ++i)
      ASSERT_EQ(genicam::FrameStep(static_cast<std::uint64_t>(index.frames[i - 1]),
                                   static_cast<std::uint64_t>(index.frames[i])),
                static_cast<std::uint64_t>(every))
          << "frame " << i << ": " << index.frames[i - 1] << " to " << index.frames[i];
    EXPECT_EQ(index.written, 60);
    EXPECT_EQ(index.lost, 0);
    EXPECT_EQ(index.dropped, 0);
    EXPECT_TRUE(std::filesystem::exists(folder.Path("r000059.bmp")));
  }
}

// Free run's 50 ms grabs see the camera's own rate in its frame numbers,
// whatever they show: at 50 frames a second it is above the 20 the view can
// show. The recording dialog names the camera's stream as its source.
TEST_F(GigeFake, TheCamerasRateIsToldApartFromTheGrabs) {
  START_OR_SKIP(first, "[Sensor]\nWidth=512\nHeight=256\n", "FrameRate=25\n");
  first->Close();
  for (const int rate : {25, 50}) {
    SCOPED_TRACE(std::to_string(rate) + " fps");
    auto camera = OpenFile("[Sensor]\nWidth=512\nHeight=256\n", "FrameRate=" + std::to_string(rate) + "\n");
    EXPECT_EQ(RecordingSession::CameraRateText(camera.get()), "") << "no rate before the first grabs";
    auto buffer = NewBuffer();
    camera->SetupBuffer(buffer.get());
    for (int tick = 0; tick < 60; ++tick) {
      if (platform::Failed(camera->raw_GrabNewest(buffer.get()))) {
        EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamIncomplete) << camera->GetErrorText();
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    components::TapCounts counts;
    ASSERT_EQ(camera->raw_GetTapCounts(&counts), platform::S_OK);
    EXPECT_NEAR(counts.cameraRate, rate, rate * 0.2);
    if (rate == 50) {
      EXPECT_GT(counts.cameraRate, 20.0 * 1.5);
    }
    const std::string text = RecordingSession::CameraRateText(camera.get());
    EXPECT_EQ(text.rfind("カメラ ", 0), 0u) << text;
    EXPECT_NE(text.find(" fps"), std::string::npos) << text;
    const std::string source = RecordingSession::SourceText(camera.get());
    EXPECT_EQ(source.rfind("カメラが送るすべてのフレームを記録します（カメラ ", 0), 0u) << source;
    camera->Close();
  }
}

// A writer slower than the camera: the frames it could not take are counted
// as dropped, never as lost by the camera, and with the frames written they
// make the frames asked for. The camera's lost packets are the camera's
// losses, and no drop.
TEST_F(GigeFake, DropsAndTheCamerasLossesAreCountedApartAndSumToTheFramesAsked) {
  struct Case {
    const char* what;
    int lostPerThousand;
    int writeMs;
  };
  for (const Case& c : {Case{"slow writer", 0, 100}, Case{"lost packets", 5, 0}}) {
    SCOPED_TRACE(c.what);
    fake_.End();
    START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "FrameRate=50\nPacketSize=1400\n",
                  c.lostPerThousand);
    support::TempFolder folder("rec");
    auto recorder = platform::MakeComponent<imaging::FrameRecorder>(
        imaging::ImageFileSinks([&](const imaging::RecordedFrame&, const std::string&) {
          std::this_thread::sleep_for(milliseconds(c.writeMs));
          return 0;
        }));
    const components::RecordProgress p = RecordFromStream(*camera, *recorder, folder.Root().string(), 80);
    EXPECT_EQ(p.written + p.dropped + p.lost, 80);
    if (c.writeMs > 0) {
      EXPECT_GT(p.dropped, 0);
      EXPECT_EQ(p.lost, 0);
    } else {
      EXPECT_GT(p.lost, 0) << "the fake lost no packet in 80 frames";
      EXPECT_EQ(p.dropped, 0);
    }
    const RecordIndex index = ReadIndex(folder.Path("r.csv"));
    EXPECT_EQ(static_cast<std::int64_t>(index.frames.size()), p.written);
    EXPECT_EQ(index.dropped, p.dropped);
    EXPECT_EQ(index.lost, p.lost);
    camera->Close();
  }
}

// `--record` as a lab user's script runs it: its exit status and what it
// prints, for usage errors, a camera or folder that cannot be used, a
// recording that kept every frame and one whose camera lost packets.
TEST_F(GigeFake, RecordWithoutTheWindowExitsWithWhatHappened) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // after --record; SETTINGS and FOLDER stand for the test's
    int lostPerThousand;            // -1: no fake needed
    int status;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"no folder", {"SETTINGS"}, -1, 2, "設定ファイルとフォルダを一つずつ"},
      {"frames and seconds",
       {"SETTINGS", "FOLDER", "--frames", "5", "--seconds", "5"},
       -1,
       2,
       "一緒に指定できません"},
      {"a bad number", {"SETTINGS", "FOLDER", "--every", "0"}, -1, 2, "--every には 1 から 1000"},
      {"a bad format", {"SETTINGS", "FOLDER", "--format", "avi"}, -1, 2, "bmp、png、tiff、mkv、mp4"},
      {"no settings file", {"missing.ini", "FOLDER"}, -1, 1, "カメラを開けません"},
      {"no such folder", {"SETTINGS", "FOLDER/none", "--frames", "5"}, 0, 1, "フォルダがありません"},
      {"every frame",
       {"SETTINGS", "FOLDER", "--frames", "30", "--name", "run"},
       0,
       0,
       "書き込み 30 枚 / 取りこぼし 0 枚 / カメラからの欠落 0 枚"},
      {"lost packets", {"SETTINGS", "FOLDER", "--frames", "60", "--name", "lossy"}, 2, 3, "カメラからの欠落"},
      {"a video",
       {"SETTINGS", "FOLDER", "--frames", "20", "--name", "clip", "--format", "mp4"},
       0,
       0,
       "書き込み 20 枚 / 取りこぼし 0 枚 / カメラからの欠落 0 枚"},
  };
  const std::string settings = files.Write(
      "rec.ini",
      "[Sensor]\nWidth=512\nHeight=256\n[GenICam]\nCamera=127.0.0.1\nFrameRate=50\nPacketSize=1400\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::TempFolder folder("cli");
    fake_.End();
    std::string why;
    if (c.lostPerThousand >= 0 && !fake_.Start(*program_, c.lostPerThousand, &why)) GTEST_SKIP() << why;
    std::vector<std::string> args = {"--record"};
    for (const std::string& a : c.args) {
      std::string arg = a == "SETTINGS" ? settings : a;
      if (arg.rfind("FOLDER", 0) == 0) arg = folder.Root().string() + arg.substr(6);
      args.push_back(arg);
    }
    std::string out;
    EXPECT_EQ(RunProgram(args, &out), c.status) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    if (c.status == 0 || c.status == 3) {
      const std::string base = c.args[5];
      const RecordIndex index = ReadIndex(folder.Path(base + ".csv"));
      EXPECT_EQ(static_cast<std::int64_t>(index.frames.size()), index.written);
      EXPECT_EQ(index.written + index.lost + index.dropped, std::stoll(c.args[3]));
      // A video is one file of the frames.
      if (c.args.size() > 7) {
        EXPECT_TRUE(std::filesystem::exists(folder.Path(base + "." + c.args[7])));
      }
    }
  }
}

// SIGTERM during --record: the frames taken are written, the index is whole
// (a line per file, the counts at its end), no temporary file is left, and
// the camera is let go (it opens again at once).
TEST_F(GigeFake, SigtermEndsARecordingWithACompleteIndex) {
  std::string why;
  if (!fake_.Start(*program_, 0, &why)) GTEST_SKIP() << why;
  const std::string settings =
      files.Write("rec.ini", "[Sensor]\nWidth=512\nHeight=256\n[GenICam]\nCamera=127.0.0.1\nFrameRate=50\n");
  support::TempFolder folder("term");
  const std::string out = files.Path("out.txt");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::unsetenv("DISPLAY");
    ::execl(ZC9_PROGRAM, ZC9_PROGRAM, "--record", settings.c_str(), folder.Root().c_str(), "--seconds", "60",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until frames are being written.
  for (int i = 0; i < 100 && !std::filesystem::exists(folder.Path("frame000020.bmp")); ++i)
    std::this_thread::sleep_for(milliseconds(100));
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::ifstream printed(out);
  const std::string text((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;
  EXPECT_NE(text.find("中断しました"), std::string::npos) << text;
  const RecordIndex index = ReadIndex(folder.Path("frame.csv"));
  EXPECT_GE(index.written, 20);
  EXPECT_EQ(static_cast<std::int64_t>(index.frames.size()), index.written);
  EXPECT_EQ(index.lost, 0);
  EXPECT_EQ(index.dropped, 0);
  std::int64_t bmps = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.Root())) {
    const std::string name = e.path().filename().string();
    EXPECT_NE(name.front(), '.') << name;
    bmps += e.path().extension() == ".bmp";
  }
  EXPECT_EQ(bmps, index.written);
  auto camera = OpenFile("[Sensor]\nWidth=512\nHeight=256\n");
  EXPECT_TRUE(Probe(*camera).IsOpen()) << camera->GetErrorText();
}

// A lossless video of the fake's stream in each kind of pixel it sends, and
// the video for sharing, read by FFmpeg's own ffprobe: the codec, the pixel
// format, every frame recorded, and the duration the camera's time stamps
// span, the last frame lasting a frame period.
TEST_F(GigeFake, AVideoRecordingIsReadBackByFfprobe) {
  const std::optional<std::string> ffprobe = FindProgram("ffprobe");
  if (!ffprobe) GTEST_SKIP() << "ffprobe is not installed (package ffmpeg)";
  using components::PixelType;
  using components::RecordFormat;
  struct Case {
    const char* format;
    PixelType type;
    RecordFormat video;
    const char* codec;
    const char* pixelFormat;
  };
  for (const Case& c : {Case{"Mono8", PixelType::kGray8, RecordFormat::kMkv, "ffv1", "gray"},
                        Case{"Mono16", PixelType::kGray16, RecordFormat::kMkv, "ffv1", "gray16le"},
                        Case{"BayerRG8", PixelType::kRgb8, RecordFormat::kMkv, "ffv1", "bgr0"},
                        Case{"Mono16", PixelType::kGray16, RecordFormat::kMp4, "h264", "yuv420p"}}) {
    const bool mp4 = c.video == RecordFormat::kMp4;
    SCOPED_TRACE(std::string(c.format) + (mp4 ? " mp4" : " mkv"));
    fake_.End();
    START_OR_SKIP(camera, "[Sensor]\nWidth=256\nHeight=64\n",
                  std::string("FrameRate=50\nPixelFormat=") + c.format);
    support::TempFolder folder("video");
    auto recorder = platform::MakeComponent<imaging::FrameRecorder>();
    constexpr int kFrames = 25;
    const components::RecordProgress p =
        RecordFromStream(*camera, *recorder, folder.Root().string(), kFrames, 1, c.video, c.type);
    ASSERT_EQ(p.written, kFrames);
    std::string out;
    ASSERT_EQ(RunCommand("'" + *ffprobe + "'",
                         {"-v", "error", "-count_frames", "-show_entries",
                          "stream=codec_name,pix_fmt,width,height,nb_read_frames:format=duration", "-of",
                          "default=noprint_wrappers=1", folder.Path(mp4 ? "r.mp4" : "r.mkv")},
                         &out),
              0)
        << out;
    for (const std::string& line :
         {"codec_name=" + std::string(c.codec), "pix_fmt=" + std::string(c.pixelFormat),
          std::string("width=256"), std::string("height=64"), "nb_read_frames=" + std::to_string(kFrames)}) {
      EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    }
    // The duration: from the first frame's camera time to the last one's, as
    // the index has them, within Matroska's millisecond.
    std::ifstream index(folder.Path("r.csv"));
    std::vector<long long> cameraNs;
    std::string line;
    std::getline(index, line);
    while (std::getline(index, line) && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      const std::size_t second = line.find(',', line.find(',') + 1);
      cameraNs.push_back(std::stoll(line.substr(second + 1, line.find(',', second + 1) - second - 1)));
    }
    ASSERT_EQ(cameraNs.size(), static_cast<std::size_t>(kFrames));
    const std::size_t at = out.find("duration=");
    ASSERT_NE(at, std::string::npos) << out;
    const double duration = std::stod(out.substr(at + 9));
    // The last frame lasts a frame period: MP4 gives it the gap before it,
    // Matroska the period of the rate the camera declares (50 a second), which
    // a late last frame on a loaded machine does not change.
    const std::int64_t last =
        mp4 ? cameraNs.back() - cameraNs[kFrames - 2] : std::int64_t{1'000'000'000} / 50;
    EXPECT_NEAR(duration, static_cast<double>(cameraNs.back() + last - cameraNs.front()) / 1e9, 0.002) << out;
  }
}

}  // namespace
}  // namespace genicamtest
