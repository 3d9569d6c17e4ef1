// The camera connection through Aravis. Only this file and the access guard
// include Aravis's header; they include nothing of Qt (gio's headers and
// Qt's keywords do not mix).
#include <arv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/frame_block.h"
#include "genicam/aravis/arv_error_slot.h"
#include "genicam/aravis/arv_features.h"
#include "genicam/aravis/gv_access_guard.h"
#include "genicam/camera_link.h"
#include "genicam/genicam_errors.h"
#include "genicam/gvcp/gvcp_probe.h"

namespace genicam {
namespace {

LinkError LostError() { return {kGenicamCameraLost, "カメラとの接続が切れました"}; }

// The words for a failure, with Aravis's own when it gave some. A register
// access given up because the camera has gone makes it the loss.
LinkError Failure(std::int32_t code, std::string what, const ErrorSlot& error) {
  if (error.CameraLost()) return LostError();
  LinkError e{code, std::move(what)};
  if (error) {
    e.text += ": ";
    e.text += error.message();
  }
  return e;
}

// The cameras this program let go, by the name they were asked for, and
// when: a GigE Vision camera takes a moment to take in a release.
constexpr std::chrono::milliseconds kOwnReleaseSettle{3000};
std::mutex ownReleasesMutex;
std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> ownReleases;

void NoteOwnRelease(const std::string& name) {
  const std::lock_guard<std::mutex> lock(ownReleasesMutex);
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(ownReleases,
                [&](const auto& r) { return r.first == name || now - r.second > kOwnReleaseSettle; });
  ownReleases.emplace_back(name, now);
}

std::chrono::steady_clock::duration SinceOwnRelease(const std::string& name) {
  const std::lock_guard<std::mutex> lock(ownReleasesMutex);
  for (const auto& [released, at] : ownReleases) {
    if (released == name) return std::chrono::steady_clock::now() - at;
  }
  return std::chrono::steady_clock::duration::max();
}

bool ControlledNow(std::uint32_t ip) {
  const std::optional<std::uint32_t> privilege =
      ReadCameraRegister(ip, kGvcpPort, kControlPrivilegeRegister, 250, 2);
  return privilege && (*privilege & kControlledMask) != 0;
}

// Whether a GigE Vision camera has no controller, or loses it within its
// heartbeat time-out. A program that ended a moment ago may not have been
// heard letting go (its release lost on a busy machine, or never sent by a
// program that was killed); the camera frees itself when that program's
// heartbeat stops, and only a camera still controlled after that is another
// program's.
bool FreeOfControllers(std::uint32_t ip) {
  if (!ControlledNow(ip)) return true;
  const std::optional<std::uint32_t> heartbeatMs =
      ReadCameraRegister(ip, kGvcpPort, kHeartbeatTimeoutRegister, 250, 2);
  const auto patience =
      std::chrono::milliseconds(std::clamp<std::uint32_t>(heartbeatMs.value_or(3000), 500, 10000) + 500);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ControlledNow(ip)) return true;
  }
  return false;
}

LinkError InUseError() {
  return {kGenicamInUse,
          "カメラは他のプログラムが使っています。そのプログラムを閉じてから、ビデオ設定ファイルを選び直してく"
          "ださい。"};
}

// What became of a frame that did not come whole, in words.
std::string StatusWords(ArvBufferStatus status) {
  switch (status) {
    case ARV_BUFFER_STATUS_SUCCESS:
      return "届きました";
    case ARV_BUFFER_STATUS_CLEARED:
      return "空のまま戻されました";
    case ARV_BUFFER_STATUS_TIMEOUT:
      return "全部のパケットが届く前に時間切れになりました";
    case ARV_BUFFER_STATUS_MISSING_PACKETS:
      return "パケットが欠けていました";
    case ARV_BUFFER_STATUS_WRONG_PACKET_ID:
      return "番号の合わないパケットが届きました";
    case ARV_BUFFER_STATUS_SIZE_MISMATCH:
      return "バッファに収まらない大きさでした";
    case ARV_BUFFER_STATUS_FILLING:
      return "まだ受信中でした";
    case ARV_BUFFER_STATUS_ABORTED:
      return "受信が打ち切られました";
    default:
      return "不明な状態 (" + std::to_string(static_cast<int>(status)) + ") でした";
  }
}

// The loss flag outlives the link: the signal's closure holds a reference, so
// a handler running on Aravis's thread while the link goes never writes freed
// memory.
using LostFlag = std::shared_ptr<std::atomic<bool>>;

void OnControlLost(ArvDevice*, gpointer data) { (*static_cast<LostFlag*>(data))->store(true); }
void DropFlag(gpointer data, GClosure*) { delete static_cast<LostFlag*>(data); }

class ArvCameraLink final : public CameraLink {
 public:
  ArvCameraLink(ArvCamera* camera, const LinkOptions& options)
      : camera_(camera), options_(options), lost_(std::make_shared<std::atomic<bool>>(false)) {
    if (ArvDevice* device = arv_camera_get_device(camera_)) {
      device_ = device;
      handler_ = g_signal_connect_data(device, "control-lost", G_CALLBACK(OnControlLost), new LostFlag(lost_),
                                       DropFlag, GConnectFlags(0));
    }
    StartMonitor();
  }

  ~ArvCameraLink() override {
    StopMonitor();
    GiveBack();
    NoteOwnRelease(options_.camera);
    if (Lost()) {
      // Letting go of a lost GigE camera waits seconds for its control
      // channel to time out; that wait happens on a thread of its own, so
      // closing returns at once.
      std::thread([camera = camera_, stream = stream_, device = device_, handler = handler_, hook = hook_] {
        Release(camera, stream, device, handler, false);
        delete hook;
      }).detach();
      return;
    }
    Release(camera_, stream_, device_, handler_, true);
    delete hook_;
  }

  bool Lost() const override { return lost_->load(); }

  static void Release(ArvCamera* camera, ArvStream* stream, ArvDevice* device, gulong handler, bool stop) {
    if (stream) {
      if (stop) arv_camera_stop_acquisition(camera, nullptr);
      g_object_unref(stream);
    }
    if (handler) g_signal_handler_disconnect(device, handler);
    UnguardGvDevice(device);
    g_object_unref(camera);
  }

  LinkError Prepare() {
    ErrorSlot e;
    arv_camera_set_range_check_policy(camera_, ARV_RANGE_CHECK_POLICY_ENABLE);
    if (arv_camera_is_exposure_auto_available(camera_, nullptr)) {
      arv_camera_set_exposure_time_auto(camera_, ARV_AUTO_OFF, e.Fresh());
      if (e) return Failure(kGenicamSetupFailed, "自動露光を切れません", e);
    }
    arv_camera_clear_triggers(camera_, e.Fresh());
    if (e) return Failure(kGenicamSetupFailed, "トリガーを解除できません", e);
    arv_camera_set_acquisition_mode(camera_, ARV_ACQUISITION_MODE_CONTINUOUS, e.Fresh());
    if (e) return Failure(kGenicamSetupFailed, "連続取り込みにできません", e);
    return {};
  }

  LinkError GetPixelFormats(std::vector<CameraFormat>* formats, std::uint32_t* current) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Lost()) return LostError();
    ErrorSlot e;
    formats->clear();
    *current = arv_camera_get_pixel_format(camera_, e.Fresh());
    if (e) return Failure(kGenicamPixelFormat, "カメラのピクセルフォーマットを読めません", e);
    guint nCodes = 0, nNames = 0;
    gint64* codes = arv_camera_dup_available_pixel_formats(camera_, &nCodes, e.Fresh());
    const char** names =
        e ? nullptr : arv_camera_dup_available_pixel_formats_as_strings(camera_, &nNames, e.Fresh());
    // Both lists come from the same entries in the same order.
    if (!e && codes && names && nCodes == nNames) {
      for (guint i = 0; i < nCodes; ++i) {
        if (names[i]) formats->push_back({names[i], static_cast<std::uint32_t>(codes[i])});
      }
    }
    g_free(codes);
    g_free(names);
    if (e) return Failure(kGenicamPixelFormat, "カメラのピクセルフォーマットの一覧を読めません", e);
    return {};
  }

  LinkError SetPixelFormat(const std::string& name) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Lost()) return LostError();
    StopStream();
    ErrorSlot e;
    arv_camera_set_pixel_format_from_string(camera_, name.c_str(), e.Fresh());
    if (e)
      return Failure(kGenicamPixelFormat, "カメラがピクセルフォーマット " + name + " を受け付けません", e);
    return {};
  }

  LinkError GetGeometry(Geometry* g) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Lost()) return LostError();
    ErrorSlot e;
    arv_camera_get_sensor_size(camera_, &g->sensorWidth, &g->sensorHeight, e.Fresh());
    g->hasOffsets = HasFeature("OffsetX") && HasFeature("OffsetY");
    hasOffsets_ = g->hasOffsets;
    if (!e && g->hasOffsets) g->xStep = arv_camera_get_x_offset_increment(camera_, e.Fresh());
    if (!e && g->hasOffsets) g->yStep = arv_camera_get_y_offset_increment(camera_, e.Fresh());
    if (!e) g->widthStep = arv_camera_get_width_increment(camera_, e.Fresh());
    if (!e) g->heightStep = arv_camera_get_height_increment(camera_, e.Fresh());
    gint max = 0;
    if (!e) arv_camera_get_width_bounds(camera_, &g->minWidth, &max, e.Fresh());
    if (!e) arv_camera_get_height_bounds(camera_, &g->minHeight, &max, e.Fresh());
    if (e) return Failure(kGenicamSetupFailed, "センサーの大きさと刻みを読めません", e);
    return {};
  }

  LinkError SetRegion(const Region& r) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Gone()) return LostError();
    StopStream();
    ErrorSlot e;
    Region got;
    if (hasOffsets_) {
      // Offsets to 0 first, so the new size is always allowed.
      arv_camera_set_region(camera_, 0, 0, r.width, r.height, e.Fresh());
      if (!e && (r.x != 0 || r.y != 0))
        arv_camera_set_region(camera_, r.x, r.y, r.width, r.height, e.Fresh());
      if (e) return Failure(kGenicamFeatureFailed, "カメラが読み出し領域を受け付けません", e);
      arv_camera_get_region(camera_, &got.x, &got.y, &got.width, &got.height, e.Fresh());
    } else {
      // A frame fixed at the sensor's corner: only its size can change.
      arv_camera_set_integer(camera_, "Width", r.width, e.Fresh());
      if (!e) arv_camera_set_integer(camera_, "Height", r.height, e.Fresh());
      if (e) return Failure(kGenicamFeatureFailed, "カメラが画像の大きさを受け付けません", e);
      got.width = static_cast<std::int32_t>(arv_camera_get_integer(camera_, "Width", e.Fresh()));
      if (!e) got.height = static_cast<std::int32_t>(arv_camera_get_integer(camera_, "Height", e.Fresh()));
    }
    if (e) return Failure(kGenicamFeatureFailed, "読み出し領域を読み返せません", e);
    if (!(got == r)) return {kGenicamFeatureFailed, "カメラが指定した読み出し領域を変えました"};
    return StartStream();
  }

  LinkError GetExposureBounds(double* minUs, double* maxUs) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Gone()) return LostError();
    ErrorSlot e;
    arv_camera_get_exposure_time_bounds(camera_, minUs, maxUs, e.Fresh());
    if (e) return Failure(kGenicamFeatureFailed, "露光時間の範囲を読めません", e);
    return {};
  }

  LinkError SetExposure(double us) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Gone()) return LostError();
    ErrorSlot e;
    arv_camera_set_exposure_time(camera_, us, e.Fresh());
    if (e) return Failure(kGenicamFeatureFailed, "カメラが露光時間を受け付けません", e);
    return {};
  }

  LinkError GetExposure(double* us) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Gone()) return LostError();
    ErrorSlot e;
    *us = arv_camera_get_exposure_time(camera_, e.Fresh());
    if (e) return Failure(kGenicamFeatureFailed, "露光時間を読めません", e);
    return {};
  }

  bool FrameRate(double* fps, double* minFps, double* maxFps) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Lost() || !HasFeature("AcquisitionFrameRate")) return false;
    ErrorSlot e;
    arv_camera_get_float_bounds(camera_, "AcquisitionFrameRate", minFps, maxFps, e.Fresh());
    if (!e) *fps = arv_camera_get_float(camera_, "AcquisitionFrameRate", e.Fresh());
    return !e;
  }

  LinkError SetFrameRate(double fps) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Gone()) return LostError();
    ErrorSlot e;
    // Some cameras only follow the rate while it is enabled.
    if (HasFeature("AcquisitionFrameRateEnable"))
      arv_camera_set_boolean(camera_, "AcquisitionFrameRateEnable", TRUE, e.Fresh());
    if (!e) arv_camera_set_float(camera_, "AcquisitionFrameRate", fps, e.Fresh());
    if (e) return Failure(kGenicamFrameRate, "カメラがフレームレートを受け付けません", e);
    return {};
  }

  bool HasTriggerSource(const std::string& source) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Lost() || source.empty()) return false;
    if (source == kSoftwareSource && !HasFeature("TriggerSoftware")) return false;
    guint n = 0;
    const char** sources = arv_camera_dup_available_trigger_sources(camera_, &n, nullptr);
    bool found = false;
    for (guint i = 0; sources && i < n; ++i) found = found || (sources[i] && source == sources[i]);
    g_free(sources);
    return found;
  }

  LinkError SetTrigger(TriggerKind kind, const std::string& line) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Gone()) return LostError();
    ErrorSlot e;
    if (stream_) arv_camera_stop_acquisition(camera_, nullptr);
    // Each feature on its own: the one-call helpers are not reliable on
    // every camera.
    if (arv_camera_is_feature_available(camera_, "TriggerSelector", nullptr)) {
      arv_camera_set_string(camera_, "TriggerSelector", "FrameStart", e.Fresh());
    }
    if (!e && kind != TriggerKind::kOff) {
      arv_camera_set_string(camera_, "TriggerSource",
                            kind == TriggerKind::kSoftware ? kSoftwareSource : line.c_str(), e.Fresh());
    }
    if (!e)
      arv_camera_set_string(camera_, "TriggerMode", kind == TriggerKind::kOff ? "Off" : "On", e.Fresh());
    LinkError failed;
    if (e) failed = Failure(kGenicamFeatureFailed, "カメラがトリガーの設定を受け付けません", e);
    if (stream_) {
      Drain();
      staleBefore_ = RealTimeNs();
      arv_camera_start_acquisition(camera_, e.Fresh());
      if (e && !failed) failed = Failure(kGenicamStreamFailed, "取り込みを再開できません", e);
      acquiring_ = !e;
    }
    // Only a camera known to run free has its idle stream stopped.
    freeRun_ = !failed && kind == TriggerKind::kOff;
    return failed;
  }

  LinkError SoftwareTrigger() override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (Gone()) return LostError();
    ErrorSlot e;
    arv_camera_software_trigger(camera_, e.Fresh());
    if (e) return Failure(kGenicamFeatureFailed, "ソフトウェアトリガーを送れません", e);
    return {};
  }

  void Drain() override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    GiveBack();
    DropReady();
    if (!stream_) return;
    while (ArvBuffer* b = arv_stream_try_pop_buffer(stream_)) arv_stream_push_buffer(stream_, b);
  }

  void KeepNewest() override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    GiveBack();
    if (!stream_) return;
    while (ArvBuffer* b = arv_stream_try_pop_buffer(stream_)) {
      const bool whole = arv_buffer_get_status(b) == ARV_BUFFER_STATUS_SUCCESS &&
                         static_cast<std::int64_t>(arv_buffer_get_system_timestamp(b)) >= staleBefore_;
      if (!whole) {
        arv_stream_push_buffer(stream_, b);
        continue;
      }
      if (ready_) arv_stream_push_buffer(stream_, ready_);
      ready_ = b;
    }
  }

  WaitResult Wait(std::int64_t timeoutUs, Frame* frame, std::string* why) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    GiveBack();
    if (Lost()) return WaitResult::kLost;
    if (!stream_) {
      if (why) *why = "画像ストリームがありません";
      return WaitResult::kTimeout;
    }
    if (!acquiring_) {
      ErrorSlot e;
      arv_camera_start_acquisition(camera_, e.Fresh());
      if (e) {
        if (Lost()) return WaitResult::kLost;
        if (why) *why = std::string("取り込みを再開できません: ") + e.message();
        return WaitResult::kTimeout;
      }
      acquiring_ = true;
    }
    // In slices, so a loss the monitor finds ends the wait at once.
    const std::int64_t start = NowNs();
    waitingSince_ = start;
    const std::int64_t end = start + std::max<std::int64_t>(timeoutUs, 0) * 1000;
    // The newest frame KeepNewest kept, or the next one the stream brings.
    ArvBuffer* b = std::exchange(ready_, nullptr);
    while (b == nullptr) {
      const std::int64_t leftUs = (end - NowNs()) / 1000;
      b = arv_stream_timeout_pop_buffer(
          stream_, static_cast<guint64>(std::clamp<std::int64_t>(leftUs, 0, kWaitSliceUs)));
      // A frame begun before the trigger setting changed is not one of this
      // setting's.
      if (b && static_cast<std::int64_t>(arv_buffer_get_system_timestamp(b)) < staleBefore_) {
        arv_stream_push_buffer(stream_, b);
        b = nullptr;
        if (leftUs > 0) continue;
      }
      if (b || Lost() || leftUs <= static_cast<std::int64_t>(kWaitSliceUs)) break;
    }
    waitingSince_ = 0;
    lastUse_ = NowNs();
    if (!b) return Lost() ? WaitResult::kLost : WaitResult::kTimeout;
    lastSign_ = NowNs();
    const ArvBufferStatus status = arv_buffer_get_status(b);
    if (status != ARV_BUFFER_STATUS_SUCCESS ||
        arv_buffer_get_payload_type(b) != ARV_BUFFER_PAYLOAD_TYPE_IMAGE) {
      if (why) {
        *why = status != ARV_BUFFER_STATUS_SUCCESS
                   ? "フレームは" + StatusWords(status)
                   : "画像ではないデータ (種類 " +
                         std::to_string(static_cast<int>(arv_buffer_get_payload_type(b))) + ") が届きました";
      }
      arv_stream_push_buffer(stream_, b);
      return WaitResult::kIncomplete;
    }
    held_ = b;
    size_t size = 0;
    frame->data = static_cast<const std::uint8_t*>(arv_buffer_get_image_data(b, &size));
    frame->size = size;
    frame->width = arv_buffer_get_image_width(b);
    frame->height = arv_buffer_get_image_height(b);
    frame->x = arv_buffer_get_image_x(b);
    frame->y = arv_buffer_get_image_y(b);
    frame->id = arv_buffer_get_frame_id(b);
    frame->pixelFormat = arv_buffer_get_image_pixel_format(b);
    return WaitResult::kFrame;
  }

  void GiveBack() override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (held_ && stream_) arv_stream_push_buffer(stream_, held_);
    held_ = nullptr;
  }

  bool SetStreamTap(const StreamTap& tap) override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    tap_ = tap;
    tapped_ = static_cast<bool>(tap_);
    if (hook_) {
      const std::lock_guard<std::mutex> lock(hook_->mutex);
      hook_->tap = tap_;
    }
    if (tapped_ && stream_ && !acquiring_ && !Lost()) {
      ErrorSlot e;
      arv_camera_start_acquisition(camera_, e.Fresh());
      if (!e) acquiring_ = true;
    }
    return true;
  }

  FeatureLink* Features() override {
    const std::lock_guard<std::recursive_mutex> call(callMutex_);
    if (!features_) features_ = MakeArvFeatures(camera_, &callMutex_, [this] { return Gone(); });
    return features_.get();
  }

 private:
  using SteadyClock = std::chrono::steady_clock;
  // The clock of the stream's frame time stamps (the system's real time).
  static std::int64_t RealTimeNs() { return g_get_real_time() * 1000; }
  static std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
        .count();
  }

  // A GigE Vision camera that sends nothing while a grab waits is asked, on
  // a thread of its own and a socket of its own, whether it is still there:
  // the stack's own heartbeat takes about six seconds to notice, and its
  // register accesses then wait seconds each. No answer marks it lost, and
  // the waiting grab ends at once.
  void StartMonitor() {
    lastSign_ = NowNs();
    lastUse_ = NowNs();
    if (device_ && ARV_IS_GV_DEVICE(device_)) {
      GSocketAddress* address = arv_gv_device_get_device_address(ARV_GV_DEVICE(device_));
      GInetAddress* inet = address && G_IS_INET_SOCKET_ADDRESS(address)
                               ? g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address))
                               : nullptr;
      if (inet && g_inet_address_get_family(inet) == G_SOCKET_FAMILY_IPV4) {
        const guint8* b = g_inet_address_to_bytes(inet);
        ip_ = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
        port_ = static_cast<std::uint16_t>(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address)));
        GuardGvDevice(device_, lost_, ip_, port_);
      }
    }
    monitor_ = std::thread([this] { Monitor(); });
  }

  void StopMonitor() {
    if (!monitor_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(monitorMutex_);
      stopMonitor_ = true;
    }
    monitorWake_.notify_all();
    monitor_.join();
  }

  void Monitor() {
    std::unique_lock<std::mutex> lock(monitorMutex_);
    while (!stopMonitor_) {
      monitorWake_.wait_for(lock, kMonitorPeriod);
      if (stopMonitor_ || Lost()) return;
      StopWhenIdle();
      const std::int64_t since = waitingSince_.load();
      if (since == 0 || ip_ == 0) continue;
      const std::int64_t now = NowNs();
      if (now - std::max(since, lastSign_.load()) < kQuietBeforeAsking.count()) continue;
      lock.unlock();
      const bool answered = ReadCameraRegister(ip_, port_, kControlPrivilegeRegister, kProbeTimeoutMs,
                                               kProbeTries, &stopMonitor_)
                                .has_value();
      lock.lock();
      if (stopMonitor_) return;
      if (!answered) {
        lost_->store(true);
        return;
      }
      lastSign_ = NowNs();
    }
  }

  // Before a call that writes or reads features: a GigE Vision camera that
  // gave no sign for a while is asked first, so that a camera gone away
  // fails the call in well under a second instead of after the stack's
  // register time-outs (seconds each).
  bool Gone() {
    if (Lost()) return true;
    if (ip_ == 0 || NowNs() - lastSign_.load() < kSignStaysFresh.count()) return false;
    if (!ReadCameraRegister(ip_, port_, kControlPrivilegeRegister, kProbeTimeoutMs, kProbeTries)) {
      lost_->store(true);
      return true;
    }
    lastSign_ = NowNs();
    return false;
  }

  static constexpr std::chrono::nanoseconds kSignStaysFresh = std::chrono::milliseconds(250);
  static constexpr auto kMonitorPeriod = std::chrono::milliseconds(100);
  static constexpr std::chrono::nanoseconds kQuietBeforeAsking = std::chrono::milliseconds(300);
  static constexpr int kProbeTimeoutMs = 200;
  static constexpr int kProbeTries = 3;
  // A grab waits for its frame in slices this long, to end soon after a loss.
  static constexpr guint64 kWaitSliceUs = 100000;

  bool HasFeature(const char* name) { return arv_camera_is_feature_available(camera_, name, nullptr); }

  void DropReady() {
    if (ready_ && stream_) arv_stream_push_buffer(stream_, ready_);
    ready_ = nullptr;
  }

  // What the stream's thread calls for every buffer it completes: made with
  // the stream and freed only after the stream (and its thread) is gone.
  struct TapHook {
    std::mutex mutex;
    StreamTap tap;
    ArvStream* stream = nullptr;
  };

  static void OnStreamEvent(void* data, ArvStreamCallbackType type, ArvBuffer* buffer) {
    if (type == ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE && buffer)
      TapBuffer(*static_cast<TapHook*>(data), buffer);
  }

  static void TapBuffer(TapHook& hook, ArvBuffer* b) {
    const std::lock_guard<std::mutex> lock(hook.mutex);
    if (!hook.tap || !hook.stream) return;
    StreamFrame seen;
    seen.id = arv_buffer_get_frame_id(b);
    const guint64 stamp = arv_buffer_get_timestamp(b);
    seen.cameraTimeNs = stamp == 0 ? -1 : static_cast<std::int64_t>(stamp);
    seen.hostTimeNs = static_cast<std::int64_t>(arv_buffer_get_system_timestamp(b));
    if (seen.hostTimeNs == 0) seen.hostTimeNs = RealTimeNs();
    Frame frame;
    if (arv_buffer_get_status(b) == ARV_BUFFER_STATUS_SUCCESS &&
        arv_buffer_get_payload_type(b) == ARV_BUFFER_PAYLOAD_TYPE_IMAGE) {
      size_t size = 0;
      frame.data = static_cast<const std::uint8_t*>(arv_buffer_get_image_data(b, &size));
      frame.size = size;
      frame.width = arv_buffer_get_image_width(b);
      frame.height = arv_buffer_get_image_height(b);
      frame.x = arv_buffer_get_image_x(b);
      frame.y = arv_buffer_get_image_y(b);
      frame.id = seen.id;
      frame.pixelFormat = arv_buffer_get_image_pixel_format(b);
      seen.frame = &frame;
    }
    hook.tap(seen);
    // Older frames nobody took go back to the stream: the newest one stays
    // for a grab, and the camera never waits for a buffer.
    gint input = 0, output = 0;
    arv_stream_get_n_buffers(hook.stream, &input, &output);
    for (; output > 1; --output) {
      ArvBuffer* old = arv_stream_try_pop_buffer(hook.stream);
      if (!old) break;
      arv_stream_push_buffer(hook.stream, old);
    }
  }

  void StopStream() {
    GiveBack();
    DropReady();
    if (!stream_) return;
    arv_camera_stop_acquisition(camera_, nullptr);
    g_object_unref(stream_);  // stops its thread and frees its buffers
    stream_ = nullptr;
    delete hook_;
    hook_ = nullptr;
  }

  LinkError StartStream() {
    const bool gv = arv_camera_is_gv_device(camera_);
    if (!gv || streamedBefore_) return OpenStream(gv);
    streamedBefore_ = true;
    // The first stream of a network camera finds the transport that carries
    // its frames at the least cost. A size the file gives is the camera's
    // from now on; else the largest packets the path carries are found once
    // by Aravis where the camera fires test packets: fewer packets, less
    // receiving work per frame.
    guint given = arv_camera_gv_get_packet_size(camera_, nullptr);
    if (options_.packetSize > 0) {
      if (LinkError error = SetPacketSize(options_.packetSize); error.code != 0) return error;
      given = static_cast<guint>(options_.packetSize);
    }
    arv_camera_gv_set_packet_size_adjustment(camera_, options_.packetSize > 0
                                                          ? ARV_GV_PACKET_SIZE_ADJUSTMENT_NEVER
                                                          : ARV_GV_PACKET_SIZE_ADJUSTMENT_ONCE);
    // A camera without test packets is given the largest size its range and
    // the route's MTU allow; the kernel's packet socket receives at a
    // fraction of the sockets' cost where it receives at all. Each choice is
    // tried in turn, cheapest first, and kept when a whole frame comes
    // through it; the last one is the camera's own size on sockets.
    const guint larger =
        options_.packetSize > 0 || HasFeature("GevSCPSFireTestPacket") ? 0 : LargestPacketSize(given);
    struct Choice {
      guint packetSize;
      bool packetSocket;
    };
    std::vector<Choice> choices;
    for (const guint size : {larger, given}) {
      if (size == 0) continue;
      if (options_.packetSocket != 0) choices.push_back({size, true});
      if (options_.packetSocket <= 0) choices.push_back({size, false});
    }
    const guint64 trial = TrialUs();
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (choices[i].packetSize != arv_camera_gv_get_packet_size(camera_, nullptr)) {
        ErrorSlot e;
        arv_camera_gv_set_packet_size(camera_, static_cast<gint>(choices[i].packetSize), e.Fresh());
        if (e) continue;  // the camera keeps its size: the next choice with it
      }
      packetSocketOff_ = !choices[i].packetSocket;
      LinkError error = OpenStream(true);
      if (error.code != 0 || i + 1 == choices.size() || WholeFrameWithin(trial)) return error;
      StopStream();
    }
    return OpenStream(true);  // no choice could be set
  }

  LinkError OpenStream(bool gv) {
    ErrorSlot e;
    if (gv) {
      arv_camera_gv_set_stream_options(camera_, packetSocketOff_ ? ARV_GV_STREAM_OPTION_PACKET_SOCKET_DISABLED
                                                                 : ARV_GV_STREAM_OPTION_NONE);
    }
    auto hook = std::make_unique<TapHook>();
    hook->tap = tap_;
    stream_ = arv_camera_create_stream(camera_, &ArvCameraLink::OnStreamEvent, hook.get(), e.Fresh());
    if (!stream_) return Failure(kGenicamStreamFailed, "画像ストリームを作れません", e);
    {
      const std::lock_guard<std::mutex> lock(hook->mutex);
      hook->stream = stream_;
    }
    hook_ = hook.release();
    if (gv) {
      g_object_set(stream_, "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_AUTO, "packet-resend",
                   ARV_GV_STREAM_PACKET_RESEND_ALWAYS, nullptr);
    }
    const guint payload = arv_camera_get_payload(camera_, e.Fresh());
    if (e) return Failure(kGenicamStreamFailed, "画像の大きさを読めません", e);
    // The frames in memory of our own (see frame_block.h): the one copy of
    // each grab reads them cold.
    for (int i = 0; i < options_.bufferCount; ++i) {
      std::uint8_t* data = platform::AllocateFrameBlock(payload);
      if (!data) return LinkError{kGenicamStreamFailed, "画像用のメモリが足りません"};
      arv_stream_push_buffer(stream_, arv_buffer_new_full(payload, data, data, platform::FreeFrameBlock));
    }
    arv_camera_start_acquisition(camera_, e.Fresh());
    if (e) return Failure(kGenicamStreamFailed, "取り込みを開始できません", e);
    acquiring_ = true;
    lastUse_ = NowNs();
    return {};
  }

  // The camera's packet sizes: from min to max in steps of step.
  struct PacketSizes {
    gint64 min = 0, max = 0, step = 1;
  };
  PacketSizes PacketSizesOf(ErrorSlot& e) {
    PacketSizes sizes;
    arv_camera_get_integer_bounds(camera_, "GevSCPSPacketSize", &sizes.min, &sizes.max, e.Fresh());
    if (!e) {
      sizes.step =
          std::max<gint64>(1, arv_camera_get_integer_increment(camera_, "GevSCPSPacketSize", e.Fresh()));
    }
    return sizes;
  }

  LinkError SetPacketSize(std::int32_t size) {
    ErrorSlot e;
    const auto [min, max, step] = PacketSizesOf(e);
    if (e) return Failure(kGenicamFeatureFailed, "カメラのパケットサイズの範囲を読めません", e);
    if (size < min || size > max || (size - min) % step != 0) {
      return {kGenicamFeatureFailed, "PacketSize=" + std::to_string(size) + " をカメラが受け付けません（" +
                                         std::to_string(min) + " から " + std::to_string(max) + " バイト、" +
                                         std::to_string(step) + " バイト刻み）"};
    }
    arv_camera_gv_set_packet_size(camera_, size, e.Fresh());
    if (e) return Failure(kGenicamFeatureFailed, "カメラがパケットサイズを受け付けません", e);
    return {};
  }

  // The largest packet size above `given` that the camera's range and the
  // route to it allow, or 0 where there is none.
  guint LargestPacketSize(guint given) {
    if (ip_ == 0) return 0;
    const std::optional<int> mtu = PathMtu(ip_, port_);
    if (!mtu) return 0;
    ErrorSlot e;
    const auto [min, max, step] = PacketSizesOf(e);
    if (e) return 0;
    const gint64 limit = std::min<gint64>(max, *mtu);
    const gint64 size = limit - (limit - min) % step;
    return size > static_cast<gint64>(given) && size >= min ? static_cast<guint>(size) : 0;
  }

  // Opening runs in free run: a frame comes within a moment, or within a
  // couple of frame periods of a slow camera.
  guint64 TrialUs() {
    guint64 us = kTrialUs;
    if (HasFeature("AcquisitionFrameRate")) {
      ErrorSlot e;
      const double rate = arv_camera_get_frame_rate(camera_, e.Fresh());
      if (!e && rate > 0) us = std::max<guint64>(us, static_cast<guint64>(2.5e6 / rate));
    }
    return std::min<guint64>(us, kLongestTrialUs);
  }

  // Whether a whole frame came through the new stream within `us`; frames
  // that came damaged count for nothing. What came goes back to the stream.
  bool WholeFrameWithin(guint64 us) {
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(us);
    for (gint64 left = static_cast<gint64>(us); left > 0; left = end - g_get_monotonic_time()) {
      ArvBuffer* b = arv_stream_timeout_pop_buffer(stream_, static_cast<guint64>(left));
      if (!b) return false;
      const bool whole = arv_buffer_get_status(b) == ARV_BUFFER_STATUS_SUCCESS;
      arv_stream_push_buffer(stream_, b);
      if (whole) return true;
    }
    return false;
  }

  // Free run with no grab for a while stops the camera's stream (it costs
  // the receiving thread's time for every frame); the next grab starts it
  // again, and its frame comes within a frame period, as it would anyway.
  void StopWhenIdle() {
    if (!acquiring_ || !freeRun_ || waitingSince_.load() != 0 || tapped_.load()) return;
    if (NowNs() - lastUse_.load() < kIdleBeforeStopping.count()) return;
    std::unique_lock<std::recursive_mutex> call(callMutex_, std::try_to_lock);
    if (!call.owns_lock() || !acquiring_ || waitingSince_.load() != 0) return;
    arv_camera_stop_acquisition(camera_, nullptr);
    acquiring_ = false;
  }

  static constexpr guint64 kTrialUs = 2000000;
  static constexpr guint64 kLongestTrialUs = 5000000;
  static constexpr std::chrono::nanoseconds kIdleBeforeStopping = std::chrono::seconds(1);

  ArvCamera* camera_;
  ArvDevice* device_ = nullptr;
  gulong handler_ = 0;
  LinkOptions options_;
  LostFlag lost_;
  ArvStream* stream_ = nullptr;
  ArvBuffer* held_ = nullptr;
  ArvBuffer* ready_ = nullptr;  // the newest frame KeepNewest kept for the next Wait
  bool hasOffsets_ = true;

  std::uint32_t ip_ = 0;
  std::uint16_t port_ = 0;
  bool streamedBefore_ = false;
  bool packetSocketOff_ = false;  // the transport found at the first stream
  // Calls of the program and the monitor's stopping of an idle stream take
  // turns on the camera.
  std::recursive_mutex callMutex_;
  std::unique_ptr<FeatureLink> features_;
  std::atomic<bool> acquiring_{false};
  std::atomic<bool> freeRun_{true};
  std::atomic<std::int64_t> lastUse_{0};
  std::int64_t staleBefore_ = 0;  // RealTimeNs() when the trigger setting last changed
  std::thread monitor_;
  std::mutex monitorMutex_;
  std::condition_variable monitorWake_;
  std::atomic<bool> stopMonitor_{false};
  std::atomic<std::int64_t> waitingSince_{0};  // NowNs() when a grab began to wait; 0: none waits
  std::atomic<std::int64_t> lastSign_{0};      // NowNs() of the last frame or answer
  // The tap runs on the stream's thread, and never takes callMutex_: a grab
  // waits for frames holding it.
  StreamTap tap_;            // for every stream from now on
  TapHook* hook_ = nullptr;  // the current stream's
  std::atomic<bool> tapped_{false};
};

std::string Text(const char* s) { return s ? s : ""; }

// Set by ShowFakeCameras: the in-process fake cameras are found by every search.
bool fakeCamerasShown = false;

// The camera of this name, or with an empty name the only one found.
ArvCamera* OpenCamera(const std::string& name, std::string* opened, LinkError* error) {
  *opened = name;
  if (name.empty()) {
    const std::vector<FoundCamera> found = FindCameras(false);
    if (found.size() != 1) {
      std::string text;
      if (found.empty()) {
        text = "カメラが見つかりません。電源とケーブルを確かめてください。";
      } else {
        text = "カメラが " + std::to_string(found.size()) + " 台見つかりました（";
        for (std::size_t i = 0; i < found.size(); ++i) {
          text += (i ? "、" : "") + found[i].openName;
          if (found[i].openName != found[i].id) text += " " + found[i].id;
        }
        text += "）。[GenICam] の Camera= にどれかを書いてください。";
      }
      *error = {kGenicamNotFound, text};
      return nullptr;
    }
    *opened = found.front().openName;
  }
  // Aravis's in-process fake is seen only by a file that names it: its
  // interface is switched on for this opening alone, so that an empty name
  // never finds it and a real camera is never one of two because of it.
  const bool fake = opened->starts_with("Fake_") && !fakeCamerasShown;
  if (fake) arv_enable_interface("Fake");
  struct FakeOff {
    bool on;
    ~FakeOff() {
      if (on) arv_disable_interface("Fake");
    }
  } fakeOff{fake};
  // A camera named by its address is asked first whether another program
  // controls it: Aravis would take seconds to find out.
  if (const std::optional<std::uint32_t> ip = ParseIpv4(*opened); ip && !FreeOfControllers(*ip)) {
    *error = InUseError();
    return nullptr;
  }
  InstallGvAccessGuard();
  ErrorSlot e;
  ArvCamera* camera = arv_camera_new(opened->c_str(), e.Fresh());
  if (!camera) *error = Failure(kGenicamNotFound, "カメラ \"" + *opened + "\" を開けません", e);
  return camera;
}

}  // namespace

std::vector<FoundCamera> FindCameras(bool describe) {
  arv_update_device_list();
  std::vector<FoundCamera> found;
  const unsigned n = arv_get_n_devices();
  for (unsigned i = 0; i < n; ++i) {
    FoundCamera c;
    c.id = Text(arv_get_device_id(i));
    c.vendor = Text(arv_get_device_vendor(i));
    c.model = Text(arv_get_device_model(i));
    c.serial = Text(arv_get_device_serial_nbr(i));
    c.address = Text(arv_get_device_address(i));
    c.protocol = Text(arv_get_device_protocol(i));
    // By id, a GigE Vision camera may be reached through another interface
    // than the one it answered on.
    c.openName = c.protocol == "GigEVision" && !c.address.empty() ? c.address : c.id;
    if (describe) {
      LinkError e;
      if (!DescribeCamera(c.openName, &c, &e)) c.whyNot = e.text;
    }
    found.push_back(std::move(c));
  }
  return found;
}

bool DescribeCamera(const std::string& name, FoundCamera* c, LinkError* error, bool withFeatures) {
  *error = {};
  std::string opened;
  ArvCamera* camera = OpenCamera(name, &opened, error);
  if (!camera) return false;
  if (c->openName.empty()) c->openName = opened;
  ErrorSlot e;
  const auto fill = [&](std::string* field, const char* value) {
    if (field->empty()) *field = Text(value);
  };
  fill(&c->vendor, arv_camera_get_vendor_name(camera, e.Fresh()));
  fill(&c->model, arv_camera_get_model_name(camera, e.Fresh()));
  fill(&c->serial, arv_camera_get_device_serial_number(camera, e.Fresh()));
  fill(&c->id, arv_camera_get_device_id(camera, e.Fresh()));
  guint n = 0;
  const char** sources = arv_camera_dup_available_trigger_sources(camera, &n, e.Fresh());
  for (guint i = 0; sources && i < n; ++i) {
    if (sources[i]) c->triggerSources.emplace_back(sources[i]);
  }
  g_free(sources);
  // Asked through a link that was never prepared, so nothing is changed.
  ArvCameraLink link(camera, LinkOptions{opened});
  if ((*error = link.GetGeometry(&c->geometry)) ||
      (*error = link.GetPixelFormats(&c->formats, &c->currentFormat))) {
    return false;
  }
  if (withFeatures && (*error = link.Features()->List(&c->features))) return false;
  c->described = true;
  return true;
}

void ShowFakeCameras(bool on) {
  fakeCamerasShown = on;
  if (on) {
    arv_enable_interface("Fake");
  } else {
    arv_disable_interface("Fake");
  }
}

std::unique_ptr<CameraLink> ConnectCamera(const LinkOptions& options, LinkError* error) {
  // A camera this program let go a moment ago may still tell itself
  // controlled while it takes in the release: that is no other program, so
  // it is asked again for a while before it is called in use.
  const auto patience = SinceOwnRelease(options.camera) < kOwnReleaseSettle
                            ? std::chrono::steady_clock::now() + kOwnReleaseSettle
                            : std::chrono::steady_clock::time_point{};
  for (;;) {
    *error = {};
    LinkOptions used = options;
    ArvCamera* camera = OpenCamera(options.camera, &used.camera, error);
    // Aravis opens a GigE Vision camera that another program controls, and
    // every write then waits for its time-outs: refuse it at once.
    if (camera && arv_camera_is_gv_device(camera) &&
        !arv_gv_device_is_controller(ARV_GV_DEVICE(arv_camera_get_device(camera)))) {
      // Letting go waits for the control channel's time-out too.
      std::thread([camera] { g_object_unref(camera); }).detach();
      camera = nullptr;
      *error = InUseError();
    }
    if (!camera && error->code == kGenicamInUse && std::chrono::steady_clock::now() < patience) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    if (!camera) return nullptr;
    auto link = std::make_unique<ArvCameraLink>(camera, used);
    if (LinkError failed = link->Prepare()) {
      *error = std::move(failed);
      return nullptr;
    }
    return link;
  }
}

bool GenicamAvailable() { return true; }

}  // namespace genicam
