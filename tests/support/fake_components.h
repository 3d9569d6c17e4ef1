#pragma once

// Recording fakes of the imaging components, for the dialog tests.
//
// Every fake writes its calls into one shared CallLog, as "Operation(arguments)"
// with the arguments separated by commas and no blanks:
//   "Grab(normal)"  "SetupBuffer(chunk)"  "SetExposureTime(37000)"  "SetZoom(1.5)"
//   "Close()"  "SetWoiWindow(3,{32,10,95,11},17)"  "AddTextGraphic(1,{36,12},3)"
// Buffers are named after the dialog member they become: the first buffer created
// is "normal", the second "chunk" (any later one "buffer3" and so on); a null
// buffer is "null". Rectangles are "{Xs,Ys,Xe,Ye}", points "{X,Y}", doubles in
// their shortest exact form. GetErrorCode names its component:
// "GetErrorCode(device)", "GetErrorCode(file)"; likewise "GetErrorText(device)".
//
// Creation writes "Create(name)" and "Run(name)"; a fake whose count of
// references falls to 0 writes "Release(name)". Names: "file", "normal",
// "chunk", "device", "stopwatch", "view" (and "rect", "point" for the per-use
// values, which log only when FakeWorld::logGeometry is set).
//
// The fakes live as long as the FakeWorld that made them, whatever their count,
// so a test can look at a fake after the dialog has released it.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/component.h"
#include "base/creation.h"
#include "components/geometry.h"
#include "components/image_buffer.h"
#include "components/image_file.h"
#include "components/image_view.h"
#include "components/video_device.h"
#include "platform/event_source.h"
#include "platform/hosted_control.h"

namespace testsupport {

// The call log shared by all fakes of a world.
class CallLog {
 public:
  void Add(std::string_view component, std::string entry);
  // Called as each entry is added, before the call it records returns: a test
  // looks at the dialog at the moment of a call.
  std::function<void(std::string_view component, std::string_view entry)> onEntry;
  void Clear() { entries_.clear(); }

  // Every entry, in order.
  std::vector<std::string> Entries() const;
  // The entries of one component ("device", "normal", "view", ...), in order.
  std::vector<std::string> Of(std::string_view component) const;
  // The entries of any of these components, in order.
  std::vector<std::string> Of(std::initializer_list<std::string_view> components) const;
  // The entries whose operation name (the text before "(") is one of ops.
  std::vector<std::string> Only(std::initializer_list<std::string_view> ops) const;
  // A position in the log, and the entries written after it.
  std::size_t Mark() const { return entries_.size(); }
  std::vector<std::string> Since(std::size_t mark) const;

  int Count(std::string_view entry) const;
  bool Contains(std::string_view entry) const { return Count(entry) > 0; }
  bool empty() const { return entries_.empty(); }

  // Formatting used by the fakes (and by tests that build expected entries).
  static std::string Num(double value);
  static std::string RectText(double xs, double ys, double xe, double ye);

 private:
  struct Entry {
    std::string component;
    std::string text;
  };
  std::vector<Entry> entries_;
};

// Planned failures of a fake's operations, by operation name ("Grab", "Open").
class FailurePlan {
 public:
  // The next call of op fails with status; a component with GetErrorCode then
  // reports errorCode.
  void FailOnce(std::string op, platform::Status status = platform::E_FAIL, std::int32_t errorCode = 0);
  // Every call of op fails, until ClearAll.
  void FailAlways(std::string op, platform::Status status = platform::E_FAIL, std::int32_t errorCode = 0);
  void ClearAll() { planned_.clear(); }

  struct Outcome {
    platform::Status status = platform::S_OK;
    std::int32_t errorCode = 0;
  };
  // Consumes the plan of one call of op.
  std::optional<Outcome> Take(std::string_view op);

 private:
  struct Planned {
    std::deque<Outcome> once;
    std::optional<Outcome> always;
  };
  std::map<std::string, Planned, std::less<>> planned_;
};

// The steps of a component's creation that a test can make fail.
enum class CreationStep { Create, Run, Query };

class FakeWorld;

// Counting and identity shared by the fakes. The object is not deleted when
// its count reaches 0; the world owns it.
class FakeObject {
 public:
  FakeObject(FakeWorld& world, std::string name) : world_(world), name_(std::move(name)) {}
  virtual ~FakeObject() = default;
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;

  const std::string& Name() const { return name_; }
  std::uint32_t RefCount() const { return count_; }
  bool Released() const { return released_; }
  // Fails operations on request.
  FailurePlan failures;

 protected:
  std::uint32_t CountUp() { return ++count_; }
  std::uint32_t CountDown();
  // Logs entry; returns the status the call ends with (a planned failure or S_OK).
  platform::Status Call(std::string_view op, std::string entry);
  // A query logged as "op(whose)" that answers `value` through `out` unless
  // the plan fails it.
  template <class T, class V>
  platform::Status Answer(std::string_view op, std::string_view whose, T* out, const V& value) {
    if (!out) return platform::E_POINTER;
    const platform::Status s = Call(op, std::string(op) + "(" + std::string(whose) + ")");
    if (platform::Succeeded(s)) *out = value;
    return s;
  }
  // The query step of creation: fails with the planned status for the fake's own interface.
  std::optional<platform::Status> QueryFailure();
  virtual void OnFailure(std::int32_t /*errorCode*/) {}
  // The plan the calls consult, and whether they are logged (value objects
  // share the world's plan and log only on request).
  virtual FailurePlan& Plan() { return failures; }
  virtual bool Logs() const { return true; }

  FakeWorld& world_;
  std::string name_;

 private:
  std::uint32_t count_ = 0;
  bool released_ = false;
};

// IComponent and IRunnable for a fake answering interfaces Ifaces.
template <class... Ifaces>
class FakeComponent : public FakeObject, public platform::IRunnable, public Ifaces... {
 public:
  using FakeObject::FakeObject;

  platform::Status QueryInterface(platform::InterfaceId iid, void** out) override {
    if (!out) return platform::E_POINTER;
    *out = nullptr;
    if (iid == platform::IComponent::kIid || iid == platform::IRunnable::kIid) {
      *out = static_cast<platform::IRunnable*>(this);
    } else if (((iid == Ifaces::kIid) || ...)) {
      // A planned query failure concerns the component's own interface (the
      // first), not the plumbing ones such as the view's event source.
      if (iid == OwnInterface::kIid) {
        if (auto failure = QueryFailure()) return *failure;
      }
      (void)((iid == Ifaces::kIid ? (*out = static_cast<Ifaces*>(this), true) : false) || ...);
    }
    if (!*out) return platform::E_NOINTERFACE;
    AddRef();
    return platform::S_OK;
  }
  std::uint32_t AddRef() override { return CountUp(); }
  std::uint32_t Release() override { return CountDown(); }
  platform::Status Run() override;

 private:
  template <class F, class...>
  struct FirstOf {
    using type = F;
  };
  using OwnInterface = typename FirstOf<Ifaces...>::type;
};

class FakeImageBuffer;

class FakeVideoDevice final : public FakeComponent<components::IVideoDevice> {
 public:
  FakeVideoDevice(FakeWorld& world, std::string name);

  // Settable results.
  std::int32_t triggerSourceCount = 1;
  std::int32_t exposureUs = 5000;  // GetExposureTime; SetExposureTime stores here
  std::int32_t errorCode = 0;      // GetErrorCode; a planned failure sets it
  std::string errorText;           // GetErrorText
  std::array<double, 4> defaultWindow{0, 0, 63, 1};
  std::array<std::array<double, 4>, 16> windows{};  // {Xs, Ys, Xe, Ye}; SetWoiWindow stores
  std::array<std::int16_t, 16> windowEnables{};     // GetWoiWindowEnable; EnableWoiWindow stores
  // The size SetupBuffer gives a buffer, in normal mode and in WOI CHUNK mode.
  std::int32_t normalWidth = 640, normalHeight = 480;
  std::int32_t chunkWidth = 640, chunkHeight = 32;

  // What the device was told.
  std::string videoFile;
  bool open = false;
  std::int32_t triggerMode = 0;
  std::int32_t woiMode = 0;
  int grabs = 0;

  platform::Status raw_SetVideoFile(const platform::CountedString& path) override;
  platform::Status raw_Open() override;
  platform::Status raw_Close() override;
  platform::Status raw_GetErrorCode(std::int32_t* code) override;
  platform::Status raw_GetErrorText(platform::CountedString* text) override;
  platform::Status raw_GetTriggerSourceCount(std::int32_t* count) override;
  platform::Status raw_Grab(components::IImageBuffer* buffer) override;
  platform::Status raw_SetExposureTime(std::int32_t microseconds) override;
  platform::Status raw_GetExposureTime(std::int32_t* microseconds) override;
  platform::Status raw_SetupBuffer(components::IImageBuffer* buffer) override;
  platform::Status raw_SetTriggerMode(std::int32_t mode) override;
  platform::Status raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) override;
  platform::Status raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect,
                                    std::int32_t flags) override;
  platform::Status raw_GetWoiWindow(std::int32_t window, components::IRectObj* rect) override;
  platform::Status raw_EnableWoiWindow(std::int32_t window, std::int32_t on, std::int32_t flags) override;
  platform::Status raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) override;

 protected:
  void OnFailure(std::int32_t code) override { errorCode = code; }
};

class FakeImageBuffer final : public FakeComponent<components::IImageBuffer> {
 public:
  using FakeComponent::FakeComponent;

  // GetWidth and GetHeight answer these; SetupBuffer and SetFormat set them
  // (SetFormatOf sets the type and bits too; SetFormat makes them 8-bit grey).
  std::int32_t width = 0;
  std::int32_t height = 0;
  components::PixelType type = components::PixelType::kGray8;
  std::int32_t bits = 8;

  platform::Status raw_GetWidth(std::int32_t* width) override;
  platform::Status raw_GetHeight(std::int32_t* height) override;
  platform::Status raw_SetFormat(std::int32_t width, std::int32_t height) override;
  // A planned "SetFormat" failure fails this as well.
  platform::Status raw_SetFormatOf(std::int32_t width, std::int32_t height, components::PixelType type,
                                   std::int32_t bits) override;
  platform::Status raw_GetPixels(components::PixelSpan* pixels) override;
  platform::Status raw_GetSequence(std::uint64_t* sequence) override;
  platform::Status raw_MarkChanged() override;
  platform::Status raw_HoldsImage(std::int32_t* holds) override;

  // HoldsImage answers this; a test sets it to see a buffer with no image.
  bool holdsImage = true;

 private:
  std::vector<std::uint8_t> pixels_;
  std::uint64_t sequence_ = 0;
};

class FakeImageFile final : public FakeComponent<components::IImageFile> {
 public:
  using FakeComponent::FakeComponent;

  std::int32_t errorCode = 0;
  std::string errorText;           // GetErrorText
  std::string fileName;            // the latest SetFileName
  std::vector<std::string> saved;  // "path <- buffer" of each successful Save

  platform::Status raw_SetFileName(const platform::CountedString& path) override;
  platform::Status raw_Save(components::IImageBuffer* buffer) override;
  platform::Status raw_GetErrorCode(std::int32_t* code) override;
  platform::Status raw_GetErrorText(platform::CountedString* text) override;

 protected:
  void OnFailure(std::int32_t code) override { errorCode = code; }
};

class FakeStopWatch final : public FakeComponent<components::IStopWatch> {
 public:
  using FakeComponent::FakeComponent;

  double elapsedMs = 0.0;  // GetElapsed answers this

  platform::Status raw_Start() override;
  platform::Status raw_GetElapsed(double* milliseconds) override;
};

class FakeRectObj final : public FakeComponent<components::IRectObj> {
 public:
  using FakeComponent::FakeComponent;
  std::array<double, 4> edges{};  // Xs, Ys, Xe, Ye

 protected:
  FailurePlan& Plan() override;
  bool Logs() const override;

 public:
  platform::Status raw_GetXs(double* v) override { return Get("GetXs", 0, v); }
  platform::Status raw_GetYs(double* v) override { return Get("GetYs", 1, v); }
  platform::Status raw_GetXe(double* v) override { return Get("GetXe", 2, v); }
  platform::Status raw_GetYe(double* v) override { return Get("GetYe", 3, v); }
  platform::Status raw_PutXs(double v) override { return Put("PutXs", 0, v); }
  platform::Status raw_PutYs(double v) override { return Put("PutYs", 1, v); }
  platform::Status raw_PutXe(double v) override { return Put("PutXe", 2, v); }
  platform::Status raw_PutYe(double v) override { return Put("PutYe", 3, v); }

 private:
  platform::Status Get(std::string_view op, int i, double* v);
  platform::Status Put(std::string_view op, int i, double v);
};

class FakePointObj final : public FakeComponent<components::IPointObj> {
 public:
  using FakeComponent::FakeComponent;
  double x = 0, y = 0;

 protected:
  FailurePlan& Plan() override;
  bool Logs() const override;

 public:
  platform::Status raw_GetX(double* v) override;
  platform::Status raw_GetY(double* v) override;
  platform::Status raw_PutX(double v) override;
  platform::Status raw_PutY(double v) override;
};

// The image view: a plain widget on the Qt side, this object on the component side.
class FakeImageView final : public FakeComponent<components::IImageView, platform::IEventSource> {
 public:
  FakeImageView(FakeWorld& world, std::string name);

  struct Graphic {
    bool text = false;
    std::int32_t layer = 0;
    std::array<double, 4> rect{};  // rectangles
    double x = 0, y = 0;           // labels
    std::string label;
    bool selected = false;
  };

  // The zoom the view keeps for a requested one (GetZoom answers it); by default the requested one.
  std::function<double(double requested)> zoomRule;
  double zoom = 1.0;
  std::int32_t aScope = 0;
  std::int32_t editMode = 0;
  std::map<std::int32_t, std::int32_t> layerEditable;
  std::map<std::int32_t, bool> layerHidden;
  std::map<std::int32_t, Graphic> graphics;  // by graphic id
  std::int32_t nextGraphicId = 1;
  std::string shown;  // name of the buffer last shown
  int shows = 0;

  // Raises an event the way the widget would while the user drags graphic id.
  void RaiseEvent(std::int32_t eventId, std::int32_t graphicId);
  void RaiseEvent(std::int32_t eventId, std::span<const std::int32_t> args);
  // Moves a rectangle graphic as a drag would, without raising events.
  void MoveGraphic(std::int32_t id, double xs, double ys, double xe, double ye);
  std::size_t SinkCount() const { return sinks_.size(); }

  platform::Status raw_ShowImage(components::IImageBuffer* buffer) override;
  platform::Status raw_GetZoom(double* zoom) override;
  platform::Status raw_SetZoom(double zoom) override;
  platform::Status raw_SetAScope(std::int32_t on) override;
  platform::Status raw_SetDisplayOption(std::int32_t option, std::int32_t value) override;
  platform::Status raw_SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth) override;
  platform::Status raw_SetHandleStyle(std::int32_t size, std::int32_t shape) override;
  platform::Status raw_SetLineStyle(std::int32_t style) override;
  platform::Status raw_SetLineWidth(std::int32_t width) override;
  platform::Status raw_SetOverlayOpacity(std::int32_t alpha) override;
  platform::Status raw_SetEditMode(std::int32_t on) override;
  platform::Status raw_SetLayerEditable(std::int32_t layer, std::int32_t on) override;
  platform::Status raw_SetLayerVisible(std::int32_t layer, std::int32_t on) override;
  platform::Status raw_AddRectGraphic(components::IRectObj* rect, std::int32_t layer,
                                      std::int32_t* id) override;
  platform::Status raw_AddTextGraphic(std::int32_t layer, components::IPointObj* point,
                                      const platform::CountedString& text, std::int32_t* id) override;
  platform::Status raw_SetTextGraphic(std::int32_t id, components::IPointObj* point,
                                      const platform::CountedString& text) override;
  platform::Status raw_SelectGraphic(std::int32_t id, std::int32_t select) override;
  platform::Status raw_GetGraphicRect(std::int32_t id, components::IRectObj* rect) override;
  platform::Status raw_SetGraphicRect(std::int32_t id, components::IRectObj* rect) override;
  platform::Status raw_RemoveGraphic(std::int32_t id) override;
  platform::Status raw_RemoveLayerGraphics(std::int32_t layer) override;

  platform::Status raw_Advise(platform::IEventSink* sink) override;
  platform::Status raw_Unadvise(platform::IEventSink* sink) override;

 private:
  std::vector<platform::IEventSink*> sinks_;
};

// Installs the fakes for creation and the fake view as the hosted control kind
// of control 1000, and puts back what was registered before when it goes.
// Declare it before anything that holds component references (the Harness does).
class FakeWorld {
 public:
  FakeWorld();
  ~FakeWorld();
  FakeWorld(const FakeWorld&) = delete;
  FakeWorld& operator=(const FakeWorld&) = delete;

  CallLog log;
  // Whether RectObj and PointObj log their creation, gets, puts and release.
  bool logGeometry = false;

  // The fakes the capture dialog will get, settable before it makes them.
  FakeImageFile file;
  FakeImageBuffer normal;
  FakeImageBuffer chunk;
  FakeVideoDevice device;
  FakeStopWatch stopWatch;
  FakeImageView view;

  // Shared by every RectObj and PointObj made (they are made inside handlers).
  FailurePlan rectFailures;
  FailurePlan pointFailures;

  // Makes a creation step of the named fake fail ("file", "normal", "chunk",
  // "device", "stopwatch", "view", "rect", "point"). For the view, Create fails
  // the hosted control and Query fails the question for IImageView.
  void FailCreation(std::string name, CreationStep step, platform::Status status, bool always = true);
  std::optional<platform::Status> TakeCreationFailure(std::string_view name, CreationStep step);

  // Whether a fake has been handed out by creation.
  bool Created(std::string_view name) const;
  // The log name of a buffer ("normal", "chunk", "null", "?" for a foreign one).
  std::string BufferName(components::IImageBuffer* buffer) const;
  // Value objects made so far.
  const std::deque<std::unique_ptr<FakeRectObj>>& Rects() const { return rects_; }
  const std::deque<std::unique_ptr<FakePointObj>>& Points() const { return points_; }
  // The view widgets made for control 1000 (a plain QWidget each).
  int ViewWidgetsMade() const { return viewWidgets_; }

 private:
  platform::Status HandOut(FakeObject& fake, platform::IComponent* basic, platform::InterfaceId iid,
                           void** out);
  platform::Status MakeBuffer(platform::InterfaceId iid, void** out);
  template <class T>
  platform::Status MakeValue(std::deque<std::unique_ptr<T>>& store, const char* name,
                             platform::InterfaceId iid, void** out);
  friend class FakeObject;

  platform::ClassTableScope classScope_;
  platform::ControlKindScope controlScope_;
  struct CreationFailure {
    std::string name;
    CreationStep step;
    platform::Status status;
    bool always;
  };
  std::vector<CreationFailure> creationFailures_;
  std::vector<std::string> created_;
  int buffersMade_ = 0;
  std::deque<std::unique_ptr<FakeImageBuffer>> extraBuffers_;
  std::deque<std::unique_ptr<FakeRectObj>> rects_;
  std::deque<std::unique_ptr<FakePointObj>> points_;
  int viewWidgets_ = 0;
};

}  // namespace testsupport
