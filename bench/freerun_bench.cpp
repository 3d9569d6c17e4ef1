// What free run costs: one timer tick through the whole capture dialog (data
// exchange, a full-frame grab on the dialog's busy thread, ShowImage, the time
// text and one repaint of the view), the same with the view's overlays or a
// recording against the plain tick, and the CPU time of real free run per
// second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "alloc_count.h"
#include "capture/capture_dlg.h"
#include "capture/record_dlg.h"
#include "capture/video_file_dlg.h"
#include "driver/dialog_driver.h"
#include "genicam/genicam_device.h"
#include "genicam/video_device_selector.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "register.h"
#include "simulated/scene.h"
#include "values/clock.h"
#include "values/instant_clock.h"

namespace {

// The program's own application object is not linked into the benchmarks; the
// capture dialog only needs one that hosts controls.
class BenchApp final : public platform::Application {
 public:
  bool StartApplication() override { return true; }
};

// The standard settings file shipped with the program (the default sensor).
std::string SampleVideoFile() {
  namespace fs = std::filesystem;
  const fs::path file =
      fs::path(__FILE__).parent_path().parent_path() / "samples" / "Video_IniFiles" / "ZC9_Standard.ini";
  return fs::exists(file) ? file.string() : std::string();
}

// Agrees to the terms, chooses the settings file, and runs `body` while the
// capture dialog is up, once the camera has opened; message boxes are counted
// and answered OK.
class BenchUi final : public platform::Ui {
 public:
  BenchUi() : previous_(platform::SetUi(this)) {}
  ~BenchUi() override { platform::SetUi(previous_); }

  std::string videoFile;
  std::function<void(CCaptureDlg&, platform::DialogDriver&)> body;
  bool opened = false;  // the camera opened and `body` ran
  int messages = 0;
  RecordChoice record;  // what the recording dialog answers
  std::string lastMessage;

  int MessageBox(platform::Dialog*, std::string_view text, std::string_view, unsigned) override {
    ++messages;
    lastMessage = std::string(text);
    return platform::kAnswerOk;
  }
  std::optional<std::string> OpenFileName(platform::Dialog*, const platform::FileDialogOptions&) override {
    return std::nullopt;
  }
  std::optional<std::string> SaveFileName(platform::Dialog*, const platform::FileDialogOptions&) override {
    return std::nullopt;
  }
  void RunModalLoop(platform::Dialog& dialog) override {
    if (TemplateId(dialog) == CVideoFileDlg::kTemplateId) {
      static_cast<CVideoFileDlg&>(dialog).m_strVideoFile = videoFile;
      dialog.EndDialog(platform::kIdOk);
    } else if (TemplateId(dialog) == CRecordDlg::kTemplateId) {
      static_cast<CRecordDlg&>(dialog).m_choice = record;
      dialog.EndDialog(platform::kIdOk);
    } else if (TemplateId(dialog) == CCaptureDlg::kTemplateId) {
      auto& capture = static_cast<CCaptureDlg&>(dialog);
      opened = capture.m_bOpened;
      if (opened && body) {
        platform::DialogDriver driver(capture);
        body(capture, driver);
      }
      dialog.EndDialog(platform::kIdCancel);
    } else {
      dialog.EndDialog(platform::kIdOk);  // the terms: agreed
    }
  }
  void Sleep(int) override {}
  bool OpenWithDesktop(const std::string&) override { return false; }
  // The program's own busy wait, so that a tick costs here what it costs in
  // the window.
  void RunBusy(platform::Dialog* owner, const std::function<void()>& work) override {
    platform::QtUi().RunBusy(owner, work);
  }

 private:
  platform::Ui* previous_;
};

// The dialog on the standard sample, or on `file` where one is given.
void RunCaptureDialog(benchmark::State& state, BenchUi& ui, const std::string& file = {}) {
  static const bool registered = [] {
    imaging::RegisterImagingComponents();
    genicam::RegisterVideoDeviceSelector();
    return true;
  }();
  (void)registered;
  BenchApp app;
  app.EnableControlContainer();
  ui.videoFile = file.empty() ? SampleVideoFile() : file;
  if (ui.videoFile.empty()) {
    state.SkipWithError("no video settings file in samples/Video_IniFiles");
    return;
  }
  // Each run starts from nothing remembered and keeps nothing for the user.
  platform::MemorySettingsStore settings;
  platform::SettingsStore* previous = platform::SetSettings(&settings);
  CCaptureDlg dialog;
  app.SetMainDialog(&dialog);
  const int result = dialog.RunModal();
  app.SetMainDialog(nullptr);
  platform::SetSettings(previous);
  if (result == -1) {
    state.SkipWithError("the capture dialog could not be created");
  } else if (!ui.opened) {
    state.SkipWithError("the camera did not open");
  }
}

std::uint64_t Sequence(components::IImageBuffer* buffer) {
  std::uint64_t sequence = 0;
  if (buffer) buffer->raw_GetSequence(&sequence);
  return sequence;
}

// Counts the pixels of every paint event of the widgets it filters.
class PaintedArea final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
        pixels += static_cast<long long>(r.width()) * r.height();
    }
    return false;
  }
  long long pixels = 0;
};

// One tick, on instant timing, and the events that put it on the screen, with
// the whole dialog shown: at the opening zoom (argument 0) and after "Full" (1).
void BM_FreeRunTick(benchmark::State& state) {
  imaging::ScopedDefaultClock clock(std::make_shared<imaging::InstantClock>());
  BenchUi ui;
  ui.body = [&](CCaptureDlg& dialog, platform::DialogDriver& driver) {
    if (state.range(0) == 1) driver.Click(CCaptureDlg::kIdc_ZoomFit);
    driver.Click(CCaptureDlg::kIdc_Freerun);
    QCoreApplication::processEvents();
    // What each tick repaints of the dialog's windows, in pixels.
    PaintedArea painted;
    for (QWidget* w : driver.Window()->findChildren<QWidget*>()) w->installEventFilter(&painted);
    const std::uint64_t before = Sequence(dialog.m_bufNormal.get());
    const long long allocationsBefore = bench::Allocations();
    for (auto _ : state) {
      driver.FireTimer(CCaptureDlg::kFreeRunTimer);
      QCoreApplication::processEvents();
    }
    // Heap allocations a tick makes, on every thread (the busy thread's grab too).
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(bench::Allocations() - allocationsBefore), benchmark::Counter::kAvgIterations);
    const std::uint64_t frames = Sequence(dialog.m_bufNormal.get()) - before;
    state.counters["painted_px"] =
        benchmark::Counter(static_cast<double>(painted.pixels), benchmark::Counter::kAvgIterations);
    if (frames < static_cast<std::uint64_t>(state.iterations()))
      state.SkipWithError("a tick captured no frame");
    if (ui.messages != 0) state.SkipWithError("a message box came up");
    driver.Click(CCaptureDlg::kIdc_Freerun);
  };
  RunCaptureDialog(state, ui);
}
BENCHMARK(BM_FreeRunTick)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A sample settings file with some keys given other values (each line
// "Key=..." becomes "Key=value"), in a file of its own that goes with the
// object.
class EditedSample {
 public:
  EditedSample(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys)
      : path_(std::filesystem::temp_directory_path() /
              ("zc9-bench-" + std::to_string(::getpid()) + "-" + name)) {
    std::ifstream in(std::filesystem::path(SampleVideoFile()).parent_path() / name);
    std::ofstream out(path_);
    for (std::string line; std::getline(in, line);) {
      for (const auto& [key, value] : keys)
        if (line.rfind(key + "=", 0) == 0) line = key + "=" + value;
      out << line << '\n';
    }
  }
  ~EditedSample() { std::filesystem::remove(path_); }
  EditedSample(const EditedSample&) = delete;
  EditedSample& operator=(const EditedSample&) = delete;
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The tick at the opening zoom per pixel of the frame, for the standard
// sensor (2048 x 1088) and a large one (8192 x 4096): `ns_per_px` is the tick's
// wall time over the frame's pixels, to be compared between the two sizes
// within one run.
void BM_FreeRunTickPerPixel(benchmark::State& state) {
  imaging::ScopedDefaultClock clock(std::make_shared<imaging::InstantClock>());
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const EditedSample sample("ZC9_Standard.ini",
                            {{"Width", std::to_string(width)}, {"Height", std::to_string(height)}});
  BenchUi ui;
  double wall = 0;
  ui.body = [&](CCaptureDlg&, platform::DialogDriver& driver) {
    driver.Click(CCaptureDlg::kIdc_Freerun);
    QCoreApplication::processEvents();
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      driver.FireTimer(CCaptureDlg::kFreeRunTimer);
      QCoreApplication::processEvents();
      wall += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    if (ui.messages != 0) state.SkipWithError("a message box came up");
    driver.Click(CCaptureDlg::kIdc_Freerun);
  };
  RunCaptureDialog(state, ui, sample.Path());
  if (state.iterations() > 0)
    state.counters["ns_per_px"] =
        wall / static_cast<double>(state.iterations()) / (static_cast<double>(width) * height);
}
BENCHMARK(BM_FreeRunTickPerPixel)->Args({2048, 1088})->Args({8192, 4096})->Unit(benchmark::kMicrosecond);

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Free run as a user has it: the real clock, the 50 ms timer in the event
// loop, for state.range(0) seconds. Reports the process's CPU time per second
// of free run and the frames shown per second.
void BM_FreeRunRealTime(benchmark::State& state) {
  BenchUi ui;
  ui.body = [&](CCaptureDlg& dialog, platform::DialogDriver& driver) {
    driver.Click(CCaptureDlg::kIdc_ZoomFit);
    double cpu = 0, wall = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
      const std::uint64_t before = Sequence(dialog.m_bufNormal.get());
      const double cpuBefore = CpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      driver.Click(CCaptureDlg::kIdc_Freerun);
      QEventLoop loop;
      QTimer::singleShot(static_cast<int>(state.range(0) * 1000), &loop, &QEventLoop::quit);
      loop.exec();
      driver.Click(CCaptureDlg::kIdc_Freerun);
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cpu += CpuSeconds() - cpuBefore;
      frames += Sequence(dialog.m_bufNormal.get()) - before;
    }
    state.counters["cpu_ms_per_s"] = wall > 0 ? 1000.0 * cpu / wall : 0.0;
    state.counters["frames_per_s"] = wall > 0 ? static_cast<double>(frames) / wall : 0.0;
  };
  RunCaptureDialog(state, ui);
}
BENCHMARK(BM_FreeRunRealTime)->Arg(5)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A recording's folder, emptied of its frames before and after.
class RecordFolder {
 public:
  RecordFolder()
      : path_(std::filesystem::temp_directory_path() / ("zc9-bench-record-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~RecordFolder() { std::filesystem::remove_all(path_); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

RecordChoice RecordingOf(const RecordFolder& folder, int format, int frames) {
  RecordChoice c;
  c.folder = folder.Path();
  c.baseName = "bench";
  c.format = format;
  c.frameCount = frames;
  return c;
}

double CountAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1.0 : std::stod(text.substr(at + label.size()));
}

// Until the recorder has dealt with every frame given to it.
void WaitForWriter(CCaptureDlg& dialog) {
  while (dialog.m_recording) {
    const components::RecordProgress p = dialog.m_recording->Progress();
    if (p.written + p.dropped >= dialog.m_recording->Taken() ||
        p.state != components::RecordState::kRecording)
      return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The median of `times`, which it sorts.
double MedianOf(std::vector<double>& times) {
  if (times.empty()) return 0.0;
  std::sort(times.begin(), times.end());
  const std::size_t mid = times.size() / 2;
  return times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
}

double MeanOf(const std::vector<double>& times) {
  double sum = 0;
  for (double t : times) sum += t;
  return times.empty() ? 0.0 : sum / static_cast<double>(times.size());
}

// Free-run ticks at the opening zoom on instant timing, plain and with
// something switched on, in turns of 16 ticks in the same dialog, so that
// both kinds of tick meet the same memory, cores and load: two separate runs
// differ by more than what is measured. `begin` and `end` switch it on and
// off at a turn's start, `settle` runs after every tick; all three outside
// the timing. Both kinds wait 10 ms before a tick as free run's 50 ms period
// would: ticks back to back would find the caches warm that a real tick
// finds cold. Reports each kind's median and mean tick (the window's thread,
// in real time) and the ratio of the means (`ratio`) and of the medians
// (`ratio_median`): a cost paid at some ticks only shows in the means. Apart
// from that, for the tick and its settle together, the whole process's CPU
// time (every thread: what another thread does for the tick, such as a
// recording's writer, included), each kind's mean per tick and their ratio
// (`cpu_ratio`), and the heap allocations, each kind's median and mean per
// tick.
struct TickTurns {
  std::function<void()> begin, end, settle;
  std::vector<double> plain, on;
};

double ProcessCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void TimeByTurns(benchmark::State& state, CCaptureDlg& dialog, platform::DialogDriver& driver, TickTurns& t) {
  constexpr std::int64_t kTurn = 16;
  driver.Click(CCaptureDlg::kIdc_Freerun);
  // The loop fires every tick: free run's own timer is put an hour off, so
  // that no tick of its own lands inside a timed one.
  dialog.SetTimer(CCaptureDlg::kFreeRunTimer, 3600 * 1000);
  QCoreApplication::processEvents();
  std::int64_t tick = 0;
  bool switchedOn = false;
  double cpu[2] = {};
  std::vector<double> allocations[2];  // of each tick
  for (auto _ : state) {
    state.PauseTiming();
    const bool on = (tick / kTurn) % 2 == 1;
    if (tick % kTurn == 0 && on != switchedOn) {
      (on ? t.begin : t.end)();
      switchedOn = on;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double cpuBefore = ProcessCpuUs();
    const long long allocationsBefore = bench::Allocations();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    driver.FireTimer(CCaptureDlg::kFreeRunTimer);
    QCoreApplication::processEvents();
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    (on ? t.on : t.plain).push_back(us);
    if (t.settle) t.settle();
    cpu[on] += ProcessCpuUs() - cpuBefore;
    allocations[on].push_back(static_cast<double>(bench::Allocations() - allocationsBefore));
    state.ResumeTiming();
    ++tick;
  }
  if (switchedOn) t.end();
  driver.Click(CCaptureDlg::kIdc_Freerun);
  const double plainMean = MeanOf(t.plain), onMean = MeanOf(t.on);
  std::vector<double> plain = t.plain, on = t.on;
  const double plainMedian = MedianOf(plain), onMedian = MedianOf(on);
  state.counters["plain_us"] = plainMedian;
  state.counters["plain_mean_us"] = plainMean;
  state.counters["on_us"] = onMedian;
  state.counters["on_mean_us"] = onMean;
  state.counters["ratio"] = plainMean > 0 ? onMean / plainMean : 0.0;
  state.counters["ratio_median"] = plainMedian > 0 ? onMedian / plainMedian : 0.0;
  const auto perTick = [](double sum, const std::vector<double>& ticks) {
    return ticks.empty() ? 0.0 : sum / static_cast<double>(ticks.size());
  };
  const double plainCpu = perTick(cpu[0], t.plain), onCpu = perTick(cpu[1], t.on);
  state.counters["plain_cpu_us"] = plainCpu;
  state.counters["on_cpu_us"] = onCpu;
  state.counters["cpu_ratio"] = plainCpu > 0 ? onCpu / plainCpu : 0.0;
  // The median shows what every tick makes, the mean what some ticks add
  // (a recording's first frame, its progress text at its timer).
  state.counters["plain_allocations_mean"] = MeanOf(allocations[0]);
  state.counters["on_allocations_mean"] = MeanOf(allocations[1]);
  state.counters["plain_allocations"] = MedianOf(allocations[0]);
  state.counters["on_allocations"] = MedianOf(allocations[1]);
  if (t.on.empty()) state.SkipWithError("too few ticks for a turn switched on");
}

// The tick with the view's information line and histogram on (switched from
// the dialog's menu at a turn's start) against the plain tick.
void BM_FreeRunTickWithInfo(benchmark::State& state) {
  imaging::ScopedDefaultClock clock(std::make_shared<imaging::InstantClock>());
  BenchUi ui;
  ui.body = [&](CCaptureDlg& dialog, platform::DialogDriver& driver) {
    const auto toggle = [&] {
      driver.SystemCommand(CCaptureDlg::kIdmInfoLine);
      driver.SystemCommand(CCaptureDlg::kIdmHistogram);
      QCoreApplication::processEvents();
    };
    TickTurns t{toggle, toggle, nullptr, {}, {}};
    TimeByTurns(state, dialog, driver, t);
    if (ui.messages != 0) state.SkipWithError("a message box came up");
  };
  RunCaptureDialog(state, ui);
}
BENCHMARK(BM_FreeRunTickWithInfo)->Iterations(512)->Unit(benchmark::kMicrosecond);

// The tick while recording every frame as BMP against the plain tick. After
// each tick, outside the timing, the writer writes its frame, so that every
// recorded tick hands a frame over rather than counting it dropped; a
// turn's recording starts and ends outside the timing. The timed tick is the
// window's thread's; what the writer's thread spends on the frame is in the
// CPU times and allocations. Run on one core, the writer shares it with the
// window's thread, as on a busy machine.
void BM_FreeRunTickRecording(benchmark::State& state) {
  imaging::ScopedDefaultClock clock(std::make_shared<imaging::InstantClock>());
  RecordFolder folder;
  BenchUi ui;
  ui.record = RecordingOf(folder, 0, CRecordDlg::kMaxFrames);
  ui.body = [&](CCaptureDlg& dialog, platform::DialogDriver& driver) {
    std::int64_t turns = 0, written = 0, dropped = 0;
    TickTurns t;
    t.begin = [&] {
      // Each turn's own names: nothing is overwritten.
      ui.record.baseName = "bench" + std::to_string(++turns) + "-";
      driver.SystemCommand(CCaptureDlg::kIdmRecord);
    };
    t.end = [&] {
      WaitForWriter(dialog);
      const components::RecordProgress p = dialog.m_recording->Progress();
      written += p.written;
      dropped += p.dropped;
      driver.SystemCommand(CCaptureDlg::kIdmRecordStop);
      while (dialog.m_recording) driver.FireTimer(CCaptureDlg::kRecordTimer);
    };
    t.settle = [&] { WaitForWriter(dialog); };
    TimeByTurns(state, dialog, driver, t);
    state.counters["written"] = static_cast<double>(written);
    state.counters["dropped"] = static_cast<double>(dropped);
    if (ui.messages != turns) state.SkipWithError("a recording did not end with its message");
    if (written != static_cast<std::int64_t>(t.on.size()))
      state.SkipWithError("the recordings wrote other frames than the recorded ticks");
  };
  RunCaptureDialog(state, ui);
}
BENCHMARK(BM_FreeRunTickRecording)->Iterations(512)->Unit(benchmark::kMicrosecond);

// A recording as a user makes it: the real clock and the 50 ms timer, 100
// frames of the standard sample's 2048 x 1088 in BMP (0), PNG (1) or TIFF
// (2). Reports the frames written and dropped and the rate of free run.
void BM_RecordingRealTime(benchmark::State& state) {
  RecordFolder folder;
  BenchUi ui;
  constexpr int kFrames = 100;
  ui.record = RecordingOf(folder, static_cast<int>(state.range(0)), kFrames);
  ui.body = [&](CCaptureDlg& dialog, platform::DialogDriver& driver) {
    driver.Click(CCaptureDlg::kIdc_ZoomFit);
    double wall = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
      const std::uint64_t before = Sequence(dialog.m_bufNormal.get());
      const auto start = std::chrono::steady_clock::now();
      driver.SystemCommand(CCaptureDlg::kIdmRecord);
      // Until the recording has ended (its message counted), at most a minute.
      QEventLoop loop;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog.m_recording) loop.quit();
      });
      poll.start(5);
      QTimer::singleShot(60000, &loop, &QEventLoop::quit);
      loop.exec();
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      frames += Sequence(dialog.m_bufNormal.get()) - before;
    }
    // The final counts, as the end message gives them.
    state.counters["written"] = CountAfter(ui.lastMessage, "書き込み ");
    state.counters["dropped"] = CountAfter(ui.lastMessage, "取りこぼし ");
    state.counters["frames_per_s"] = wall > 0 ? static_cast<double>(frames) / wall : 0.0;
    if (ui.messages != 1) state.SkipWithError("the recording's end message did not come");
  };
  RunCaptureDialog(state, ui);
}
BENCHMARK(BM_RecordingRealTime)
    ->ArgName("format")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The camera's features window on the GigE fake camera at 127.0.0.1 (run the
// fake first: scripts/measure-features does, in a network of its own).
std::string GigeFakeFile() {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "zc9-bench-features.ini";
  std::ofstream(file) << "[CameraInfo]\nWoiUsable=TRUE\n[Sensor]\nWidth=1024\nHeight=512\n"
                         "[GenICam]\nCamera=127.0.0.1\nPacketSize=8000\n";
  return file.string();
}

QWidget* ShownFeatureWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "featureWindow" && w->isVisible()) return w;
  }
  return nullptr;
}

// From the menu item to the window shown with the camera's whole tree read
// and painted once.
void BM_FeatureWindowOpens(benchmark::State& state) {
  BenchUi ui;
  ui.body = [&](CCaptureDlg& dialog, platform::DialogDriver& driver) {
    for (auto _ : state) {
      driver.SystemCommand(CCaptureDlg::kIdmFeatures);
      QWidget* window = ShownFeatureWindow();
      if (window) window->repaint();
      QCoreApplication::processEvents();
      state.PauseTiming();
      if (!window) state.SkipWithError("the features window did not open");
      if (dialog.m_featureWindow) dialog.m_featureWindow->raw_Hide();
      QCoreApplication::processEvents();
      state.ResumeTiming();
    }
  };
  RunCaptureDialog(state, ui, GigeFakeFile());
}
BENCHMARK(BM_FeatureWindowOpens)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Free run on the GigE fake in turns of one second (20 ticks of the 50 ms
// timer): plain, and with the features window open and one feature changed
// through it in each second (TestRegister, and what depends on it read back
// after it). Both kinds of turn run in one dialog, in pairs ordered plain,
// window, window, plain, ... so that a drift of the machine's speed over the
// run weighs on both kinds alike. The window is shown or hidden before a turn
// begins and what that leaves to paint is painted then: it belongs to neither
// kind of turn. One turn of each kind runs first, uncounted (the first change
// learns how the camera's features hang together, once per camera).
//
// The dialog thread's CPU time of a turn is split in two, and nothing of it
// is left out: the change (the typed text, the write, the read-back, the rows
// filled again and what all that leaves to paint, painted right after it) and
// the ticks (the timer's handler with its grab, show and paint, and whatever
// the open window adds to them). Reported, each as the ratio of the totals
// and as the median of the per-pair ratios:
//   tick_cpu_ratio  the ticks alone, window turn against plain turn;
//   change_share    the change's CPU against the plain turn's;
//   cpu_ratio       the whole turn, change included (the headline).
// Also the median tick of each kind in real time (a tick waits for its frame,
// about 40 ms at the fake's 25 frames a second, so its wall time says whether
// frames are lost) and the frames against the ticks.
void BM_FreeRunTickWithFeatures(benchmark::State& state) {
  constexpr int kTicksPerSecond = 20;
  BenchUi ui;
  ui.body = [&](CCaptureDlg& dialog, platform::DialogDriver& driver) {
    driver.Click(CCaptureDlg::kIdc_Freerun);
    dialog.SetTimer(CCaptureDlg::kFreeRunTimer, 3600 * 1000);
    driver.SystemCommand(CCaptureDlg::kIdmFeatures);
    QWidget* window = ShownFeatureWindow();
    if (!window) {
      state.SkipWithError("the features window did not open");
      return;
    }
    auto* tree = window->findChild<QTreeWidget*>("tree");
    auto* text = window->findChild<QLineEdit*>("valueText");
    auto* apply = window->findChild<QPushButton*>("apply");
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      if ((*it)->data(0, Qt::UserRole).toString() == "TestRegister") tree->setCurrentItem(*it);
    }
    // One counted turn's CPU: all of it, and the change's part.
    struct Cpu {
      double turn = 0, change = 0;
    };
    std::vector<double> plainTicks, featureTicks;
    std::int64_t changes = 0;
    const std::uint64_t firstFrame = Sequence(dialog.m_bufNormal.get());
    auto turn = [&](bool withWindow, bool count) {
      window->setVisible(withWindow);
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      Cpu cpu;
      const double start = ThreadCpuUs();
      std::vector<double>& ticks = withWindow ? featureTicks : plainTicks;
      for (int tick = 0; tick < kTicksPerSecond; ++tick) {
        if (withWindow && tick == kTicksPerSecond / 2) {
          const double before = ThreadCpuUs();
          text->setText(QString::number(1000 + ++changes));
          apply->click();
          QCoreApplication::processEvents();  // its redraw
          cpu.change = ThreadCpuUs() - before;
        }
        const auto begin = std::chrono::steady_clock::now();
        driver.FireTimer(CCaptureDlg::kFreeRunTimer);
        QCoreApplication::processEvents();
        if (count)
          ticks.push_back(
              std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
      }
      cpu.turn = ThreadCpuUs() - start;
      return cpu;
    };
    turn(false, false);
    turn(true, false);
    // Pair k: plain then window for even k, window then plain for odd k.
    std::vector<Cpu> plain, withWindow;
    std::int64_t at = 0;
    for (auto _ : state) {
      const bool windowTurn = ((at / 2) % 2 == 0) == (at % 2 == 1);
      ++at;
      (windowTurn ? withWindow : plain).push_back(turn(windowTurn, true));
    }
    driver.Click(CCaptureDlg::kIdc_Freerun);
    const std::size_t pairs = std::min(plain.size(), withWindow.size());
    double plainTurns = 0, windowTurns = 0, windowChanges = 0;
    std::vector<double> turnRatios, tickRatios, changeShares;
    for (std::size_t k = 0; k < pairs; ++k) {
      const Cpu& p = plain[k];
      const Cpu& w = withWindow[k];
      plainTurns += p.turn;
      windowTurns += w.turn;
      windowChanges += w.change;
      if (p.turn <= 0) continue;
      turnRatios.push_back(w.turn / p.turn);
      tickRatios.push_back((w.turn - w.change) / p.turn);
      changeShares.push_back(w.change / p.turn);
    }
    const double ticksOfKind = static_cast<double>(pairs) * kTicksPerSecond;
    const double plainUs = MedianOf(plainTicks);
    const double featuresUs = MedianOf(featureTicks);
    state.counters["tick_us"] = plainUs;
    state.counters["tick_features_us"] = featuresUs;
    state.counters["tick_ratio"] = plainUs > 0 ? featuresUs / plainUs : 0.0;
    state.counters["cpu_us"] = pairs > 0 ? plainTurns / ticksOfKind : 0.0;
    state.counters["cpu_features_us"] = pairs > 0 ? windowTurns / ticksOfKind : 0.0;
    state.counters["change_cpu_us"] = pairs > 0 ? windowChanges / static_cast<double>(pairs) : 0.0;
    if (plainTurns > 0) {
      state.counters["tick_cpu_ratio"] = (windowTurns - windowChanges) / plainTurns;
      state.counters["change_share"] = windowChanges / plainTurns;
      state.counters["cpu_ratio"] = windowTurns / plainTurns;
    }
    state.counters["tick_cpu_ratio_median"] = MedianOf(tickRatios);
    state.counters["change_share_median"] = MedianOf(changeShares);
    state.counters["cpu_ratio_median"] = MedianOf(turnRatios);
    state.counters["changes"] = static_cast<double>(pairs);
    state.counters["frames"] = static_cast<double>(Sequence(dialog.m_bufNormal.get()) - firstFrame);
    state.counters["ticks"] =
        static_cast<double>(plainTicks.size() + featureTicks.size() + 2 * kTicksPerSecond);
    const QString shown = window->findChild<QLabel*>("message")->text();
    if (!shown.contains("変えました")) state.SkipWithError("the feature was not changed");
    if (ui.messages != 0) state.SkipWithError("a message box came up");
  };
  RunCaptureDialog(state, ui, GigeFakeFile());
}
BENCHMARK(BM_FreeRunTickWithFeatures)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// The bytes of large heap blocks the camera holds by itself, open and idle:
// the simulated camera's scene, a GenICam camera's stream buffers.
long long CameraOwnBytes(bool genicamCamera, const std::string& file) {
  const long long before = bench::LargeLiveBytes();
  if (!genicamCamera) {
    imaging::Scene scene;
    scene.Init(2048, 1088, 1000);
    return bench::LargeLiveBytes() - before;
  }
  auto camera = platform::MakeComponent<genicam::GenicamDevice>();
  camera->SetVideoFile(platform::CountedString::FromText(file));
  if (platform::Failed(camera->raw_Open())) return -1;
  return bench::LargeLiveBytes() - before;
}

// The memory free run holds in whole frames: the most bytes in large heap
// blocks (bench::kLargeBlock and up) at any moment of 40 ticks at the opening
// view, less what they were before the dialog, the camera's own (the
// simulated scene, or the GenICam stream's buffers: CameraOwnBytes) and the
// dialog window's backing store, over the bytes of one whole frame in the
// shown pixel type (2048 x 1088: 8-bit grey on the simulated camera, RGB for
// the fake's BayerRG8). Argument camera: 0 the simulated one (the standard
// sample), 1 Aravis's fake in BayerRG8 (the GenICam_Fake sample); chunk: 1
// in CHUNK mode (the sample's windows). `blocks_at_peak` counts the large
// blocks then.
void BM_FreeRunMemory(benchmark::State& state) {
  const bool genicamCamera = state.range(0) == 1;
  const bool chunk = state.range(1) == 1;
  if (genicamCamera && !genicam::GenicamAvailable()) {
    state.SkipWithError("built without Aravis");
    return;
  }
  std::optional<imaging::ScopedDefaultClock> clock;
  if (!genicamCamera) clock.emplace(std::make_shared<imaging::InstantClock>());
  std::vector<std::pair<std::string, std::string>> keys;
  if (genicamCamera) keys.emplace_back("PixelFormat", "BayerRG8");
  const EditedSample sample(genicamCamera ? "GenICam_Fake.ini" : "ZC9_Standard.ini", keys);
  const long long own = CameraOwnBytes(genicamCamera, sample.Path());
  if (own < 0) {
    state.SkipWithError("the fake camera did not open");
    return;
  }
  const long long before = bench::LargeLiveBytes();
  const double frame = 2048.0 * 1088.0 * (genicamCamera ? 3 : 1);
  BenchUi ui;
  ui.body = [&](CCaptureDlg& dialog, platform::DialogDriver& driver) {
    if (chunk) driver.Click(CCaptureDlg::kIdc_WoiChunk);
    driver.Click(CCaptureDlg::kIdc_Freerun);
    // Only the loop's ticks: free run's own timer is put an hour off.
    dialog.SetTimer(CCaptureDlg::kFreeRunTimer, 3600 * 1000);
    QCoreApplication::processEvents();
    const QWidget* window = driver.Window();
    const double dpr = window->devicePixelRatioF();
    const double backingStore = window->width() * dpr * window->height() * dpr * 4;
    bench::ResetLargePeak();
    const std::uint64_t first = Sequence(dialog.m_bufNormal.get()) + Sequence(dialog.m_bufChunk.get());
    for (auto _ : state) {
      for (int tick = 0; tick < 40; ++tick) {
        driver.FireTimer(CCaptureDlg::kFreeRunTimer);
        QCoreApplication::processEvents();
      }
    }
    const double peak = static_cast<double>(bench::LargePeakBytes());
    state.counters["blocks_at_peak"] = static_cast<double>(bench::LargeBlocksAtPeak().size());
    state.counters["peak_MiB"] = (peak - static_cast<double>(before)) / 1048576.0;
    state.counters["camera_MiB"] = static_cast<double>(own) / 1048576.0;
    state.counters["window_MiB"] = backingStore / 1048576.0;
    state.counters["frame_MiB"] = frame / 1048576.0;
    state.counters["frames"] =
        (peak - static_cast<double>(before) - static_cast<double>(own) - backingStore) / frame;
    if (Sequence(dialog.m_bufNormal.get()) + Sequence(dialog.m_bufChunk.get()) - first < 40)
      state.SkipWithError("free run showed fewer frames than ticks");
    if (ui.messages != 0) state.SkipWithError("a message box came up");
    driver.Click(CCaptureDlg::kIdc_Freerun);
  };
  RunCaptureDialog(state, ui, sample.Path());
}
BENCHMARK(BM_FreeRunMemory)
    ->ArgNames({"genicam", "chunk"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
