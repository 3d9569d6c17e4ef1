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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "genicam/genicam_device.h"
#include "genicam/genicam_errors.h"
#include "genicam/genicam_test_util.h"
#include "imaging/video_device.h"
#include "platform/status.h"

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
  // Starts the fake on 127.0.0.1; lost_per_thousand > 0 drops stream packets.
  bool Start(const std::string& program, int lost_per_thousand, std::string* why) {
    std::vector<std::string> args = {program, "-i", "127.0.0.1", "-s", "ZC9TEST"};
    if (lost_per_thousand > 0) {
      args.push_back("-r");
      args.push_back(std::to_string(lost_per_thousand));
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

// Where it may (as root), the test process gets a network namespace of its
// own with only a loopback interface: then no other program's GigE Vision
// traffic, and no other test run, meets this one. Elsewhere the port lock
// above keeps runs apart.
bool PrivateLoopback() {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  ::close(fd);
  return up;
}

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
    static const bool isolated = PrivateLoopback();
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
    if (!fake_.Start(*program_, lost_per_thousand, &why)) {
      skip_ = why;
      return {};
    }
    const std::string path = files.Write(
        "gige.ini", "[CameraInfo]\nWoiUsable=TRUE\n" + sections + "\n[GenICam]\nCamera=127.0.0.1\n" + keys);
    auto camera = platform::MakeComponent<genicam::GenicamDevice>();
    camera->SetVideoFile(platform::CountedString::FromText(path));
    if (Open(camera.get())) return camera;
    skip_ = "the GigE fake camera on 127.0.0.1 does not answer (" + std::to_string(camera->GetErrorCode()) +
            ": " + camera->LastErrorText() + "): the loopback interface cannot be used here";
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

  std::optional<std::string> program_;
  std::string skip_;
  PortLock lock_;
  FakeProcess fake_;
  Files files;
};

#define START_OR_SKIP(camera, ...)  \
  auto camera = Start(__VA_ARGS__); \
  if (!camera) GTEST_SKIP() << skip_;

TEST_F(GigeFake, OneFramePerSoftwareTrigger) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=2000\n");
  camera->SetTriggerMode(1);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  std::uint64_t previous = camera->LastFrame();
  for (int trigger = 0; trigger < 5; ++trigger) {
    camera->Grab(buffer.get());
    EXPECT_EQ(camera->LastFrame(), previous + 1) << "the fake sends one frame per trigger, and only then";
    previous = camera->LastFrame();
    const components::PixelSpan p = buffer->GetPixels();
    EXPECT_EQ(p.data[0], FakePixel(0, 0, previous));
    EXPECT_EQ(p.data[static_cast<std::size_t>(255) * p.stride + 511], FakePixel(511, 255, previous));
  }
}

TEST_F(GigeFake, NoPulseOnTheTriggerLineIsError62AndTheBufferStays) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=300\n");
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
  // 0.5 % of the packets lost; a 512 x 256 frame is about 90 packets, so
  // about a third of the frames are damaged and a grab rarely runs out of
  // tries. (The fake sends frames much smaller than this damaged even
  // without loss.)
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=1000\n", 5);
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  int good = 0;
  for (int grab = 0; grab < 40 && (camera->DamagedFrames() < 1 || good < 3); ++grab) {
    if (platform::Failed(camera->raw_Grab(buffer.get()))) {
      EXPECT_EQ(camera->GetErrorCode(), genicam::kGenicamIncomplete) << camera->LastErrorText();
      continue;
    }
    ++good;
    const std::vector<std::uint8_t> pixels = Pixels(buffer.get());
    std::size_t wrong = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 512; ++x)
        wrong += pixels[static_cast<std::size_t>(y) * 512 + x] != FakePixel(x, y, camera->LastFrame());
    }
    EXPECT_EQ(wrong, 0u) << "a frame that is delivered is whole";
  }
  EXPECT_GE(camera->DamagedFrames(), 1u) << "the fake lost no packet in 40 frames";
  EXPECT_GE(good, 3);
  std::cout << good << " grabs, " << camera->DamagedFrames() << " damaged frames passed over\n";
}

TEST_F(GigeFake, ALostCameraIsNoticedAndEveryCallFailsAtOnce) {
  START_OR_SKIP(camera, "[Sensor]\nWidth=512\nHeight=256\n", "TimeoutMs=500\n");
  auto buffer = NewBuffer();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  fake_.Kill();

  // Aravis notices the missing heartbeat after a few seconds; until then a
  // grab times out.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  const auto killed = Clock::now();
  while (!camera->CameraLost() && Clock::now() < deadline) {
    if (platform::Failed(camera->raw_Grab(buffer.get()))) {
      const std::int32_t code = camera->GetErrorCode();
      EXPECT_TRUE(code == genicam::kGenicamGrabTimeout || code == genicam::kGenicamCameraLost) << code;
    }
  }
  ASSERT_TRUE(camera->CameraLost()) << "the loss was not noticed within 20 s";
  std::cout << "loss noticed after "
            << std::chrono::duration_cast<milliseconds>(Clock::now() - killed).count() << " ms\n";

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
  ASSERT_TRUE(Open(camera.get())) << camera->GetErrorCode() << ": " << camera->LastErrorText();
  camera->SetupBuffer(buffer.get());
  camera->Grab(buffer.get());
  camera->SetTriggerMode(1);
  camera->Grab(buffer.get());
  const std::string log = capture.Text();
  EXPECT_EQ(log.find("GError set over the top"), std::string::npos) << log;
}

}  // namespace
}  // namespace genicamtest
