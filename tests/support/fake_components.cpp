/*
 * Stands in for the camera, image buffers, image file, stopwatch, geometry objects and image view,
 * so that application code can run without hardware and a test can see what it asked for.
 * Constructing a FakeWorld registers factories with the platform, and components created
 * afterwards come from that world. Most calls pass through FakeObject::Call, which writes a text
 * entry to the shared log, then consults a failure plan; the fake changes its own state after
 * success alone. Tests therefore preset plans and values first, run the code, then compare log
 * entries and fields. Creation order matters for buffers, which get their names from it.
 */
#include "support/fake_components.h"

#include <QWidget>
#include <algorithm>
#include <charconv>

#include "components/class_ids.h"

namespace testsupport {
namespace {

// Cuts at the first parenthesis, so "SetWoiMode(1,0)" gives "SetWoiMode" whatever the arguments
// contain. The result points into the entry and is valid only as long as that text is.
std::string_view OperationOf(std::string_view entry) {
  const std::size_t paren = entry.find('(');
  return paren == std::string_view::npos ? entry : entry.substr(0, paren);
}

// Joins with commas and no spaces: {"1", "0"} becomes "1,0". Tests compare whole entries, so a
// change here alters the text they have to expect.
std::string Args(std::initializer_list<std::string> parts) {
  std::string text;
  bool first = true;
  for (const std::string& part : parts) {
    // A flag and not a test for empty text, so that an empty first argument still gets its comma:
    // {"", "a"} becomes ",a".
    if (!first) text += ',';
    text += part;
    first = false;
  }
  return text;
}

// The parentheses are written even without arguments, so an entry reads "Open()" and not "Open".
std::string Op(std::string_view op, std::string args = {}) {
  std::string text(op);
  text += '(';
  text += args;
  text += ')';
  return text;
}

std::string Int(std::int64_t v) { return std::to_string(v); }

// Reads the four edges of a rectangle the way a component would.
platform::Status ReadRect(components::IRectObj* rect, std::array<double, 4>& edges) {
  if (!rect) return platform::E_POINTER;
  // Each further read depends on the one before, so the first failure is what the caller gets. The
  // edges may then be partly filled and must not be used.
  platform::Status s = rect->raw_GetXs(&edges[0]);
  if (platform::Succeeded(s)) s = rect->raw_GetYs(&edges[1]);
  if (platform::Succeeded(s)) s = rect->raw_GetXe(&edges[2]);
  if (platform::Succeeded(s)) s = rect->raw_GetYe(&edges[3]);
  return s;
}

// Writes in the order left, top, right, bottom and stops at the first failure. Edges already
// written stay written.
platform::Status WriteRect(components::IRectObj* rect, const std::array<double, 4>& edges) {
  if (!rect) return platform::E_POINTER;
  platform::Status s = rect->raw_PutXs(edges[0]);
  if (platform::Succeeded(s)) s = rect->raw_PutYs(edges[1]);
  if (platform::Succeeded(s)) s = rect->raw_PutXe(edges[2]);
  if (platform::Succeeded(s)) s = rect->raw_PutYe(edges[3]);
  return s;
}

// On failure x may already be set while y is not, so callers check the status before using either.
platform::Status ReadPoint(components::IPointObj* point, double& x, double& y) {
  if (!point) return platform::E_POINTER;
  platform::Status s = point->raw_GetX(&x);
  if (platform::Succeeded(s)) s = point->raw_GetY(&y);
  return s;
}

std::string RectOf(const std::array<double, 4>& e) { return CallLog::RectText(e[0], e[1], e[2], e[3]); }

std::string PointText(double x, double y) { return "{" + CallLog::Num(x) + "," + CallLog::Num(y) + "}"; }

// There are sixteen windows, 0 to 15. The check has to come before the cast to an unsigned index,
// where -1 would turn into a huge number.
bool ValidWindow(std::int32_t window) { return window >= 0 && window < 16; }

}  // namespace

// ---- CallLog ----

void CallLog::Add(std::string_view component, std::string entry) {
  // Stored before the hook runs, so a hook that reads the log finds the new entry there. Calls
  // made through FakeObject::Call log before they change state, so the hook sees the fake as it
  // was before the call.
  entries_.push_back({std::string(component), std::move(entry)});
  if (onEntry) onEntry(entries_.back().component, entries_.back().text);
}

// Returns copies of the texts without component names; later calls do not alter a list already
// taken.
std::vector<std::string> CallLog::Entries() const {
  std::vector<std::string> all;
  all.reserve(entries_.size());
  for (const Entry& e : entries_) all.push_back(e.text);
  return all;
}

std::vector<std::string> CallLog::Of(std::string_view component) const {
  std::vector<std::string> found;
  for (const Entry& e : entries_) {
    if (e.component == component) found.push_back(e.text);
  }
  return found;
}

// Walks the log and not the list of names, so entries of several components stay in the order in
// which they happened.
std::vector<std::string> CallLog::Of(std::initializer_list<std::string_view> components) const {
  std::vector<std::string> found;
  for (const Entry& e : entries_) {
    for (std::string_view c : components) {
      if (e.component == c) {
        found.push_back(e.text);
        // A component named twice in the list must not make its entry appear twice.
        break;
      }
    }
  }
  return found;
}

// Matches the operation name alone, across components and whatever the arguments: asking for
// "Create" finds both "Create(file)" and "Create(device)".
std::vector<std::string> CallLog::Only(std::initializer_list<std::string_view> ops) const {
  std::vector<std::string> found;
  for (const Entry& e : entries_) {
    const std::string_view op = OperationOf(e.text);
    if (std::find(ops.begin(), ops.end(), op) != ops.end()) found.push_back(e.text);
  }
  return found;
}

// The mark is a position in the log, namely the number of entries at an earlier moment. A mark at
// or past the end gives an empty list.
std::vector<std::string> CallLog::Since(std::size_t mark) const {
  std::vector<std::string> found;
  for (std::size_t i = mark; i < entries_.size(); ++i) found.push_back(entries_[i].text);
  return found;
}

// Compares the complete entry with its arguments, so "Open()" is counted but "Open" matches
// nothing.
int CallLog::Count(std::string_view entry) const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.text == entry; }));
}

// Without a precision, to_chars gives the shortest text that reads back as the same number,
// independent of the locale: 95.0 becomes "95" and 0.5 stays "0.5". No terminator is written,
// hence the string is built from a range.
std::string CallLog::Num(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc()) return "?";
  return std::string(text, end);
}

// The common form for rectangles in entries: 32, 20, 127, 79 becomes "{32,20,127,79}". It is a
// member of the log so that tests can build their expectations with the same code.
std::string CallLog::RectText(double xs, double ys, double xe, double ye) {
  return "{" + Num(xs) + "," + Num(ys) + "," + Num(xe) + "," + Num(ye) + "}";
}

// ---- FailurePlan ----

void FailurePlan::FailOnce(std::string op, platform::Status status, std::int32_t errorCode) {
  // Queued per operation: planning two failures for "Grab" makes the next two grabs fail, in the
  // order planned.
  planned_[std::move(op)].once.push_back({status, errorCode});
}

void FailurePlan::FailAlways(std::string op, platform::Status status, std::int32_t errorCode) {
  // Replaces an earlier permanent failure of the same operation. It takes effect once the queued
  // one-time failures are used up.
  planned_[std::move(op)].always = Outcome{status, errorCode};
}

// Asking has an effect, since a one-time outcome is consumed. With one queued failure and a
// permanent one, the first call gets the queued outcome and later calls the permanent one; with
// the queued one alone, the second call succeeds.
std::optional<FailurePlan::Outcome> FailurePlan::Take(std::string_view op) {
  auto it = planned_.find(op);
  if (it == planned_.end()) return std::nullopt;
  Planned& planned = it->second;
  if (!planned.once.empty()) {
    Outcome outcome = planned.once.front();
    planned.once.pop_front();
    return outcome;
  }
  return planned.always;
}

// ---- FakeObject ----

std::uint32_t FakeObject::CountDown() {
  // Tested before the decrement because the count is unsigned and would wrap around. The entry is
  // written even for fakes whose ordinary calls are not logged.
  if (count_ == 0) {
    // One release too many: a fault of the code under test, which the log shows.
    world_.log.Add(name_, Op("ReleaseUnderflow"));
    return 0;
  }
  if (--count_ == 0) {
    // Reaching zero marks the object and does not delete it. The world owns the fakes, so a test
    // can still read their fields after the application has let go.
    released_ = true;
    if (Logs()) world_.log.Add(name_, Op("Release", name_));
  }
  return count_;
}

// The common path of component calls. The entry is written first, so a call that is made to fail
// still shows in the log. The operation name is the key into the plan, and a planned error code is
// handed to OnFailure before the status is returned. Callers change their state after success
// only.
platform::Status FakeObject::Call(std::string_view op, std::string entry) {
  if (Logs()) world_.log.Add(name_, std::move(entry));
  if (auto outcome = Plan().Take(op)) {
    OnFailure(outcome->errorCode);
    return outcome->status;
  }
  return platform::S_OK;
}

std::optional<platform::Status> FakeObject::QueryFailure() {
  // A planned failure of the query step is taken by component name, and a one-time failure is used
  // up by asking.
  return world_.TakeCreationFailure(name_, CreationStep::Query);
}

template <class... Ifaces>
platform::Status FakeComponent<Ifaces...>::Run() {
  // The attempt is logged before the planned failure is looked up, so a failed start is visible
  // too.
  if (Logs()) world_.log.Add(name_, Op("Run", name_));
  if (auto failure = world_.TakeCreationFailure(name_, CreationStep::Run)) return *failure;
  return platform::S_OK;
}

// Run is defined in this source file, so other files can link to it only for the interface lists
// instantiated here. A fake with a new list needs its own line.
template class FakeComponent<components::IVideoDevice>;
template class FakeComponent<components::IImageBuffer>;
template class FakeComponent<components::IImageFile>;
template class FakeComponent<components::IStopWatch>;
template class FakeComponent<components::IRectObj>;
template class FakeComponent<components::IPointObj>;
template class FakeComponent<components::IImageView, platform::IEventSource>;

// ---- FakeVideoDevice ----

FakeVideoDevice::FakeVideoDevice(FakeWorld& world, std::string name) : FakeComponent(world, std::move(name)) {
  // A window that was not set by the application reads back as the default rectangle.
  windows.fill(defaultWindow);
}

// The path is remembered after success only, so a planned failure leaves the previous file in
// place while the log shows the attempt.
platform::Status FakeVideoDevice::raw_SetVideoFile(const platform::CountedString& path) {
  const std::string text = path.ToText();
  const platform::Status s = Call("SetVideoFile", Op("SetVideoFile", text));
  if (platform::Succeeded(s)) videoFile = text;
  return s;
}

platform::Status FakeVideoDevice::raw_Open() {
  const platform::Status s = Call("Open", Op("Open"));
  if (platform::Succeeded(s)) open = true;
  return s;
}

// A close that fails leaves the device open, as a test of the error path can verify.
platform::Status FakeVideoDevice::raw_Close() {
  const platform::Status s = Call("Close", Op("Close"));
  if (platform::Succeeded(s)) open = false;
  return s;
}

platform::Status FakeVideoDevice::raw_GetErrorCode(std::int32_t* code) {
  return Answer("GetErrorCode", "device", code, errorCode);
}

platform::Status FakeVideoDevice::raw_GetErrorText(platform::CountedString* text) {
  return Answer("GetErrorText", "device", text, platform::CountedString::FromText(errorText));
}

platform::Status FakeVideoDevice::raw_GetTriggerSourceCount(std::int32_t* count) {
  // A null result pointer is refused before Call, so it leaves no log entry and uses up no planned
  // failure. The other getters that check their pointer first behave the same way.
  if (!count) return platform::E_POINTER;
  const platform::Status s = Call("GetTriggerSourceCount", Op("GetTriggerSourceCount"));
  if (platform::Succeeded(s)) *count = triggerSourceCount;
  return s;
}

// A null buffer is logged as "Grab(null)" before it is refused, and a planned failure takes
// precedence over that refusal. Success writes no pixels: it counts the grab and raises the
// buffer's sequence number, which is how a new picture is noticed.
platform::Status FakeVideoDevice::raw_Grab(components::IImageBuffer* buffer) {
  const platform::Status s = Call("Grab", Op("Grab", world_.BufferName(buffer)));
  if (platform::Failed(s)) return s;
  if (!buffer) return platform::E_POINTER;
  ++grabs;
  buffer->raw_MarkChanged();
  return s;
}

platform::Status FakeVideoDevice::raw_SetExposureTime(std::int32_t microseconds) {
  const platform::Status s = Call("SetExposureTime", Op("SetExposureTime", Int(microseconds)));
  if (platform::Succeeded(s)) exposureUs = microseconds;
  return s;
}

platform::Status FakeVideoDevice::raw_GetExposureTime(std::int32_t* microseconds) {
  if (!microseconds) return platform::E_POINTER;
  const platform::Status s = Call("GetExposureTime", Op("GetExposureTime"));
  if (platform::Succeeded(s)) *microseconds = exposureUs;
  return s;
}

platform::Status FakeVideoDevice::raw_SetupBuffer(components::IImageBuffer* buffer) {
  const platform::Status s = Call("SetupBuffer", Op("SetupBuffer", world_.BufferName(buffer)));
  if (platform::Failed(s)) return s;
  if (!buffer) return platform::E_POINTER;
  // The mode chosen by the last successful SetWoiMode decides the size: 0 gives the normal size,
  // any other value the chunk size. The mode must therefore be set before the buffer is set up.
  // The buffer's own failure, if planned, is passed on.
  if (woiMode == 0) return buffer->raw_SetFormat(normalWidth, normalHeight);
  return buffer->raw_SetFormat(chunkWidth, chunkHeight);
}

platform::Status FakeVideoDevice::raw_SetTriggerMode(std::int32_t mode) {
  const platform::Status s = Call("SetTriggerMode", Op("SetTriggerMode", Int(mode)));
  if (platform::Succeeded(s)) triggerMode = mode;
  return s;
}

platform::Status FakeVideoDevice::raw_SetWoiMode(std::int32_t mode, std::int32_t reserved) {
  const platform::Status s = Call("SetWoiMode", Op("SetWoiMode", Args({Int(mode), Int(reserved)})));
  if (platform::Succeeded(s)) woiMode = mode;
  return s;
}

// The rectangle is read first because its text belongs in the entry, but a failed read is reported
// later. For window 3 with a null rectangle and flags 0 the log shows "SetWoiWindow(3,null,0)",
// then a planned failure is returned if there is one, otherwise E_POINTER. The window number is
// checked last, and nothing is stored unless all of that passed.
platform::Status FakeVideoDevice::raw_SetWoiWindow(std::int32_t window, components::IRectObj* rect,
                                                   std::int32_t flags) {
  std::array<double, 4> edges{};
  const platform::Status read = ReadRect(rect, edges);
  const std::string rectText = platform::Succeeded(read) ? RectOf(edges) : "null";
  const platform::Status s =
      Call("SetWoiWindow", Op("SetWoiWindow", Args({Int(window), rectText, Int(flags)})));
  if (platform::Failed(s)) return s;
  if (platform::Failed(read)) return read;
  if (!ValidWindow(window)) return platform::E_INVALIDARG;
  windows[static_cast<std::size_t>(window)] = edges;
  return s;
}

platform::Status FakeVideoDevice::raw_GetWoiWindow(std::int32_t window, components::IRectObj* rect) {
  const platform::Status s = Call("GetWoiWindow", Op("GetWoiWindow", Int(window)));
  if (platform::Failed(s)) return s;
  if (!ValidWindow(window)) return platform::E_INVALIDARG;
  // A null rectangle is refused here, after the call has been logged.
  return WriteRect(rect, windows[static_cast<std::size_t>(window)]);
}

platform::Status FakeVideoDevice::raw_EnableWoiWindow(std::int32_t window, std::int32_t on,
                                                      std::int32_t flags) {
  const platform::Status s =
      Call("EnableWoiWindow", Op("EnableWoiWindow", Args({Int(window), Int(on), Int(flags)})));
  if (platform::Failed(s)) return s;
  if (!ValidWindow(window)) return platform::E_INVALIDARG;
  // Kept as passed and not reduced to 0 or 1, so -1 reads back as -1.
  windowEnables[static_cast<std::size_t>(window)] = static_cast<std::int16_t>(on);
  return s;
}

platform::Status FakeVideoDevice::raw_GetWoiWindowEnable(std::int32_t window, std::int16_t* on) {
  if (!on) return platform::E_POINTER;
  const platform::Status s = Call("GetWoiWindowEnable", Op("GetWoiWindowEnable", Int(window)));
  if (platform::Failed(s)) return s;
  if (!ValidWindow(window)) return platform::E_INVALIDARG;
  *on = windowEnables[static_cast<std::size_t>(window)];
  return s;
}

// ---- FakeImageBuffer ----
// GetWidth and GetHeight are the application's calls and are logged; the
// component-side operations are not, so that the log shows the dialog's work.

platform::Status FakeImageBuffer::raw_GetWidth(std::int32_t* w) {
  if (!w) return platform::E_POINTER;
  const platform::Status s = Call("GetWidth", Op("GetWidth"));
  if (platform::Succeeded(s)) *w = width;
  return s;
}

platform::Status FakeImageBuffer::raw_GetHeight(std::int32_t* h) {
  if (!h) return platform::E_POINTER;
  const platform::Status s = Call("GetHeight", Op("GetHeight"));
  if (platform::Succeeded(s)) *h = height;
  return s;
}

platform::Status FakeImageBuffer::raw_SetFormat(std::int32_t w, std::int32_t h) {
  // The short form means 8-bit grey and shares the failure plan and checks of the full one.
  return raw_SetFormatOf(w, h, components::PixelType::kGray8, 8);
}

platform::Status FakeImageBuffer::raw_SetFormatOf(std::int32_t w, std::int32_t h, components::PixelType t,
                                                  std::int32_t b) {
  // Planned under "SetFormat" for both forms. The plan is asked directly and not through Call, so
  // there is no log entry, and the error code of the outcome is not used.
  if (auto outcome = Plan().Take("SetFormat")) return outcome->status;
  // Checked before any field changes, so a refused format leaves the buffer as it was. Zero is
  // allowed and gives an empty image.
  if (w < 0 || h < 0 || !components::ValidPixelFormat(t, b)) return platform::E_INVALIDARG;
  width = w;
  height = h;
  type = t;
  bits = b;
  // The factors are widened before they are multiplied, so a large image cannot overflow 32 bits.
  // The old contents are lost, which is why the sequence number goes up as well.
  pixels_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                     static_cast<std::size_t>(components::BytesPerPixel(t)),
                 0);
  ++sequence_;
  return platform::S_OK;
}

platform::Status FakeImageBuffer::raw_GetPixels(components::PixelSpan* pixels) {
  if (!pixels) return platform::E_POINTER;
  if (auto outcome = Plan().Take("GetPixels")) return outcome->status;
  // A test may set the size or the type by hand: the pixels follow.
  const std::int32_t stride = std::max(width, 0) * components::BytesPerPixel(type);
  // Negative sizes count as zero, so they cannot turn into a huge unsigned length.
  const std::size_t needed = static_cast<std::size_t>(stride) * static_cast<std::size_t>(std::max(height, 0));
  // Reallocated only when the byte count differs, so pixels written through one span are still
  // there at the next call. A span handed out earlier is invalid after a reallocation.
  if (pixels_.size() != needed) pixels_.assign(needed, 0);
  // An empty image gives a null pointer, so callers must look at it before they read.
  pixels->data = needed ? pixels_.data() : nullptr;
  pixels->width = width;
  pixels->height = height;
  pixels->stride = stride;
  pixels->type = type;
  pixels->bits = bits;
  return platform::S_OK;
}

// The number grows with each accepted format and each MarkChanged. Comparing it with a remembered
// value tells whether the image changed, without comparing pixels.
platform::Status FakeImageBuffer::raw_GetSequence(std::uint64_t* sequence) {
  if (!sequence) return platform::E_POINTER;
  *sequence = sequence_;
  return platform::S_OK;
}

platform::Status FakeImageBuffer::raw_MarkChanged() {
  ++sequence_;
  return platform::S_OK;
}

platform::Status FakeImageBuffer::raw_HoldsImage(std::int32_t* holds) {
  if (!holds) return platform::E_POINTER;
  *holds = holdsImage ? 1 : 0;
  return platform::S_OK;
}

// ---- FakeImageFile ----

platform::Status FakeImageFile::raw_SetFileName(const platform::CountedString& path) {
  const std::string text = path.ToText();
  const platform::Status s = Call("SetFileName", Op("SetFileName", text));
  if (platform::Succeeded(s)) fileName = text;
  return s;
}

// Nothing is written to disk. A success adds a line such as "/data/a.bmp <- normal" to the saved
// list, combining the last accepted file name with the buffer's name; SetFileName must therefore
// come first.
platform::Status FakeImageFile::raw_Save(components::IImageBuffer* buffer) {
  const std::string name = world_.BufferName(buffer);
  const platform::Status s = Call("Save", Op("Save", name));
  if (platform::Failed(s)) return s;
  if (!buffer) return platform::E_POINTER;
  saved.push_back(fileName + " <- " + name);
  return s;
}

platform::Status FakeImageFile::raw_GetErrorCode(std::int32_t* code) {
  return Answer("GetErrorCode", "file", code, errorCode);
}

platform::Status FakeImageFile::raw_GetErrorText(platform::CountedString* text) {
  return Answer("GetErrorText", "file", text, platform::CountedString::FromText(errorText));
}

// ---- FakeStopWatch ----

platform::Status FakeStopWatch::raw_Start() { return Call("Start", Op("Start")); }

// Answers with the value the test has set and not with real time, so results that depend on it are
// repeatable.
platform::Status FakeStopWatch::raw_GetElapsed(double* milliseconds) {
  if (!milliseconds) return platform::E_POINTER;
  const platform::Status s = Call("GetElapsed", Op("GetElapsed"));
  if (platform::Succeeded(s)) *milliseconds = elapsedMs;
  return s;
}

// ---- FakeRectObj, FakePointObj ----

FailurePlan& FakeRectObj::Plan() { return world_.rectFailures; }
// With geometry logging off, calls on rectangles still run and can still fail, but leave no
// entries.
bool FakeRectObj::Logs() const { return world_.logGeometry; }

// The operation name serves both as the log text and as the key for planned failures, so the two
// cannot drift apart.
platform::Status FakeRectObj::Get(std::string_view op, int i, double* v) {
  if (!v) return platform::E_POINTER;
  const platform::Status s = Call(op, Op(op));
  if (platform::Succeeded(s)) *v = edges[static_cast<std::size_t>(i)];
  return s;
}

platform::Status FakeRectObj::Put(std::string_view op, int i, double v) {
  const platform::Status s = Call(op, Op(op, CallLog::Num(v)));
  if (platform::Succeeded(s)) edges[static_cast<std::size_t>(i)] = v;
  return s;
}

// The points share one plan in the world. The application creates them as it needs them, so a test
// has no particular point to address: a planned one-time "GetX" failure hits whichever point is
// read next.
FailurePlan& FakePointObj::Plan() { return world_.pointFailures; }
bool FakePointObj::Logs() const { return world_.logGeometry; }

platform::Status FakePointObj::raw_GetX(double* v) {
  if (!v) return platform::E_POINTER;
  const platform::Status s = Call("GetX", Op("GetX"));
  if (platform::Succeeded(s)) *v = x;
  return s;
}

platform::Status FakePointObj::raw_GetY(double* v) {
  if (!v) return platform::E_POINTER;
  const platform::Status s = Call("GetY", Op("GetY"));
  if (platform::Succeeded(s)) *v = y;
  return s;
}

platform::Status FakePointObj::raw_PutX(double v) {
  const platform::Status s = Call("PutX", Op("PutX", CallLog::Num(v)));
  if (platform::Succeeded(s)) x = v;
  return s;
}

platform::Status FakePointObj::raw_PutY(double v) {
  const platform::Status s = Call("PutY", Op("PutY", CallLog::Num(v)));
  if (platform::Succeeded(s)) y = v;
  return s;
}

// ---- FakeImageView ----

FakeImageView::FakeImageView(FakeWorld& world, std::string name) : FakeComponent(world, std::move(name)) {}

void FakeImageView::RaiseEvent(std::int32_t eventId, std::int32_t graphicId) {
  // The graphic's id travels as the fourth of five arguments, the others being zero: graphic 12
  // gives {0,0,0,12,0}.
  const std::int32_t args[5] = {0, 0, 0, graphicId, 0};
  // The explicit span selects the other overload, which does the delivery.
  RaiseEvent(eventId, std::span<const std::int32_t>(args));
}

void FakeImageView::RaiseEvent(std::int32_t eventId, std::span<const std::int32_t> args) {
  // A handler may advise or unadvise while it runs.
  const std::vector<platform::IEventSink*> sinks = sinks_;
  // Runs over the copy, so a sink added by a handler first hears the next event. One that is
  // removed meanwhile still gets this event and has to stay alive until the loop ends.
  for (platform::IEventSink* sink : sinks) sink->OnControlEvent(eventId, args);
}

void FakeImageView::MoveGraphic(std::int32_t id, double xs, double ys, double xe, double ye) {
  // Changes the rectangle without a log entry and without an event; a test that wants the
  // application to notice raises the event itself. An id not yet present gets a new entry.
  graphics[id].rect = {xs, ys, xe, ye};
}

platform::Status FakeImageView::raw_ShowImage(components::IImageBuffer* buffer) {
  const std::string name = world_.BufferName(buffer);
  const platform::Status s = Call("ShowImage", Op("ShowImage", name));
  if (platform::Failed(s)) return s;
  if (!buffer) return platform::E_POINTER;
  // Just the buffer's name is kept, so a test can check which buffer was shown last and how often,
  // but not what it contained.
  shown = name;
  ++shows;
  return s;
}

platform::Status FakeImageView::raw_GetZoom(double* z) {
  if (!z) return platform::E_POINTER;
  const platform::Status s = Call("GetZoom", Op("GetZoom"));
  if (platform::Succeeded(s)) *z = zoom;
  return s;
}

platform::Status FakeImageView::raw_SetZoom(double z) {
  const platform::Status s = Call("SetZoom", Op("SetZoom", CallLog::Num(z)));
  // The rule lets a test imitate a view that adjusts the request. With a rule that caps at 8,
  // SetZoom(10) is logged as "SetZoom(10)" while GetZoom then answers 8.
  if (platform::Succeeded(s)) zoom = zoomRule ? zoomRule(z) : z;
  return s;
}

platform::Status FakeImageView::raw_SetAScope(std::int32_t on) {
  const platform::Status s = Call("SetAScope", Op("SetAScope", Int(on)));
  if (platform::Succeeded(s)) aScope = on;
  return s;
}

// This setter and the style setters after it keep no state: the log entry is their whole effect,
// apart from planned failures.
platform::Status FakeImageView::raw_SetDisplayOption(std::int32_t option, std::int32_t value) {
  return Call("SetDisplayOption", Op("SetDisplayOption", Args({Int(option), Int(value)})));
}

platform::Status FakeImageView::raw_SetLabelFont(std::int32_t pixelHeight, std::int32_t minBoxWidth) {
  return Call("SetLabelFont", Op("SetLabelFont", Args({Int(pixelHeight), Int(minBoxWidth)})));
}

platform::Status FakeImageView::raw_SetHandleStyle(std::int32_t size, std::int32_t shape) {
  return Call("SetHandleStyle", Op("SetHandleStyle", Args({Int(size), Int(shape)})));
}

platform::Status FakeImageView::raw_SetLineStyle(std::int32_t style) {
  return Call("SetLineStyle", Op("SetLineStyle", Int(style)));
}

platform::Status FakeImageView::raw_SetLineWidth(std::int32_t width) {
  return Call("SetLineWidth", Op("SetLineWidth", Int(width)));
}

platform::Status FakeImageView::raw_SetOverlayOpacity(std::int32_t alpha) {
  return Call("SetOverlayOpacity", Op("SetOverlayOpacity", Int(alpha)));
}

platform::Status FakeImageView::raw_SetEditMode(std::int32_t on) {
  const platform::Status s = Call("SetEditMode", Op("SetEditMode", Int(on)));
  if (platform::Succeeded(s)) editMode = on;
  return s;
}

platform::Status FakeImageView::raw_SetLayerEditable(std::int32_t layer, std::int32_t on) {
  const platform::Status s = Call("SetLayerEditable", Op("SetLayerEditable", Args({Int(layer), Int(on)})));
  if (platform::Succeeded(s)) layerEditable[layer] = on;
  return s;
}

platform::Status FakeImageView::raw_SetLayerVisible(std::int32_t layer, std::int32_t on) {
  const platform::Status s = Call("SetLayerVisible", Op("SetLayerVisible", Args({Int(layer), Int(on)})));
  // Stored the other way round: switching visibility off records true. A layer that was not
  // touched has no entry.
  if (platform::Succeeded(s)) layerHidden[layer] = on == 0;
  return s;
}

// The rectangle is copied, so later changes to the caller's object do not move the graphic. As in
// SetWoiWindow, a rectangle that cannot be read is logged as "null" and reported after any planned
// failure.
platform::Status FakeImageView::raw_AddRectGraphic(components::IRectObj* rect, std::int32_t layer,
                                                   std::int32_t* id) {
  if (!id) return platform::E_POINTER;
  std::array<double, 4> edges{};
  const platform::Status read = ReadRect(rect, edges);
  const std::string rectText = platform::Succeeded(read) ? RectOf(edges) : "null";
  const platform::Status s = Call("AddRectGraphic", Op("AddRectGraphic", Args({rectText, Int(layer)})));
  if (platform::Failed(s)) return s;
  if (platform::Failed(read)) return read;
  Graphic g;
  g.layer = layer;
  g.rect = edges;
  *id = nextGraphicId++;
  graphics[*id] = g;
  return s;
}

// A label 0 at point 37, 25 on layer 1 is logged as "AddTextGraphic(1,{37,25},0)". With geometry
// logging on, the GetX and GetY entries of a fake point come before it, because the point is read
// first. Texts and rectangles draw ids from one counter, so an id names one graphic of either
// kind, and a failed add uses none up.
platform::Status FakeImageView::raw_AddTextGraphic(std::int32_t layer, components::IPointObj* point,
                                                   const platform::CountedString& text, std::int32_t* id) {
  if (!id) return platform::E_POINTER;
  double px = 0, py = 0;
  const platform::Status read = ReadPoint(point, px, py);
  const std::string label = text.ToText();
  const std::string pointText = platform::Succeeded(read) ? PointText(px, py) : "null";
  const platform::Status s =
      Call("AddTextGraphic", Op("AddTextGraphic", Args({Int(layer), pointText, label})));
  if (platform::Failed(s)) return s;
  if (platform::Failed(read)) return read;
  Graphic g;
  g.text = true;
  g.layer = layer;
  g.x = px;
  g.y = py;
  g.label = label;
  *id = nextGraphicId++;
  graphics[*id] = g;
  return s;
}

platform::Status FakeImageView::raw_SetTextGraphic(std::int32_t id, components::IPointObj* point,
                                                   const platform::CountedString& text) {
  double px = 0, py = 0;
  const platform::Status read = ReadPoint(point, px, py);
  const std::string label = text.ToText();
  const std::string pointText = platform::Succeeded(read) ? PointText(px, py) : "null";
  const platform::Status s = Call("SetTextGraphic", Op("SetTextGraphic", Args({Int(id), pointText, label})));
  if (platform::Failed(s)) return s;
  if (platform::Failed(read)) return read;
  auto it = graphics.find(id);
  // An id that belongs to a rectangle is refused like an unknown one. On success the position and
  // label change and the layer stays.
  if (it == graphics.end() || !it->second.text) return platform::E_INVALIDARG;
  it->second.x = px;
  it->second.y = py;
  it->second.label = label;
  return s;
}

platform::Status FakeImageView::raw_SelectGraphic(std::int32_t id, std::int32_t select) {
  const platform::Status s = Call("SelectGraphic", Op("SelectGraphic", Args({Int(id), Int(select)})));
  if (platform::Failed(s)) return s;
  auto it = graphics.find(id);
  // Checked before the loop below clears the marks, so an unknown id leaves the current selection
  // alone.
  if (it == graphics.end()) return platform::E_INVALIDARG;
  // One selected graphic at a time.
  for (auto& [gid, g] : graphics) g.selected = false;
  // Passing 0 leaves nothing selected, since the loop has already cleared the graphics.
  it->second.selected = select != 0;
  return s;
}

platform::Status FakeImageView::raw_GetGraphicRect(std::int32_t id, components::IRectObj* rect) {
  const platform::Status s = Call("GetGraphicRect", Op("GetGraphicRect", Int(id)));
  if (platform::Failed(s)) return s;
  auto it = graphics.find(id);
  // Text graphics have a point and no rectangle, so they are refused here and in SetGraphicRect.
  if (it == graphics.end() || it->second.text) return platform::E_INVALIDARG;
  return WriteRect(rect, it->second.rect);
}

platform::Status FakeImageView::raw_SetGraphicRect(std::int32_t id, components::IRectObj* rect) {
  std::array<double, 4> edges{};
  const platform::Status read = ReadRect(rect, edges);
  const std::string rectText = platform::Succeeded(read) ? RectOf(edges) : "null";
  const platform::Status s = Call("SetGraphicRect", Op("SetGraphicRect", Args({Int(id), rectText})));
  if (platform::Failed(s)) return s;
  if (platform::Failed(read)) return read;
  auto it = graphics.find(id);
  if (it == graphics.end() || it->second.text) return platform::E_INVALIDARG;
  it->second.rect = edges;
  return s;
}

platform::Status FakeImageView::raw_RemoveGraphic(std::int32_t id) {
  const platform::Status s = Call("RemoveGraphic", Op("RemoveGraphic", Int(id)));
  if (platform::Failed(s)) return s;
  // Removing the same id twice succeeds once and then gives E_INVALIDARG, which exposes double
  // removal in the application.
  if (graphics.erase(id) == 0) return platform::E_INVALIDARG;
  return s;
}

platform::Status FakeImageView::raw_RemoveLayerGraphics(std::int32_t layer) {
  const platform::Status s = Call("RemoveLayerGraphics", Op("RemoveLayerGraphics", Int(layer)));
  if (platform::Failed(s)) return s;
  // Takes rectangles and texts alike. An empty layer is no error, unlike an unknown id in
  // RemoveGraphic.
  std::erase_if(graphics, [&](const auto& entry) { return entry.second.layer == layer; });
  return s;
}

// Advising is the platform's plumbing, not a call of the dialog: not logged.
platform::Status FakeImageView::raw_Advise(platform::IEventSink* sink) {
  if (!sink) return platform::E_POINTER;
  // A sink advised twice is stored once, so it hears an event once and a single unadvise ends it.
  if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
  return platform::S_OK;
}

platform::Status FakeImageView::raw_Unadvise(platform::IEventSink* sink) {
  auto it = std::find(sinks_.begin(), sinks_.end(), sink);
  // Unadvising a sink that is not registered is an error, which makes unbalanced calls visible.
  if (it == sinks_.end()) return platform::E_INVALIDARG;
  sinks_.erase(it);
  return platform::S_OK;
}

// ---- FakeWorld ----

FakeWorld::FakeWorld()
    : file(*this, "file"),
      normal(*this, "normal"),
      chunk(*this, "chunk"),
      device(*this, "device"),
      stopWatch(*this, "stopwatch"),
      view(*this, "view") {
  // The factories capture this world, so it has to be alive whenever the platform creates one of
  // these components.
  platform::RegisterClass(components::kClsidImageFile, [this](platform::InterfaceId iid, void** out) {
    // The file is a single member: creating it again hands out the same object with the state it
    // already has. The device and the stopwatch work likewise.
    return HandOut(file, static_cast<platform::IRunnable*>(&file), iid, out);
  });
  platform::RegisterClass(components::kClsidImageBuffer,
                          [this](platform::InterfaceId iid, void** out) { return MakeBuffer(iid, out); });
  platform::RegisterClass(components::kClsidVideoDevice, [this](platform::InterfaceId iid, void** out) {
    return HandOut(device, static_cast<platform::IRunnable*>(&device), iid, out);
  });
  platform::RegisterClass(components::kClsidStopWatch, [this](platform::InterfaceId iid, void** out) {
    return HandOut(stopWatch, static_cast<platform::IRunnable*>(&stopWatch), iid, out);
  });
  // Rectangles and points are made anew for each request, because the application may hold several
  // at once.
  platform::RegisterClass(components::kClsidRectObj, [this](platform::InterfaceId iid, void** out) {
    return MakeValue(rects_, "rect", iid, out);
  });
  platform::RegisterClass(components::kClsidPointObj, [this](platform::InterfaceId iid, void** out) {
    return MakeValue(points_, "point", iid, out);
  });
  platform::RegisterControlKind(
      components::kImageViewControlKind,
      [this](QWidget* parent, std::span<const std::uint8_t>,
             platform::HostedControl* out) -> platform::Status {
        if (!out) return platform::E_POINTER;
        log.Add("view", Op("Create", "view"));
        // A planned failure is taken before the widget is made, so nothing is left behind in the
        // parent.
        if (auto failure = TakeCreationFailure("view", CreationStep::Create)) return *failure;
        created_.push_back("view");
        auto* widget = new QWidget(parent);
        widget->setObjectName("FakeImageView");
        // Counts widgets, because the view object behind them is one and the same; its graphics
        // and settings carry over when a second widget is created.
        ++viewWidgets_;
        out->widget = widget;
        out->object = platform::Ref<platform::IComponent>::Share(static_cast<platform::IRunnable*>(&view));
        return platform::S_OK;
      });
}

FakeWorld::~FakeWorld() = default;

// Failures are kept in the order planned. With always set the entry stays; otherwise it is used up
// by the first matching step.
void FakeWorld::FailCreation(std::string name, CreationStep step, platform::Status status, bool always) {
  creationFailures_.push_back({std::move(name), step, status, always});
}

std::optional<platform::Status> FakeWorld::TakeCreationFailure(std::string_view name, CreationStep step) {
  for (auto it = creationFailures_.begin(); it != creationFailures_.end(); ++it) {
    // Name and step must both match, so a failure planned for Run does not disturb Create of the
    // same component.
    if (it->name != name || it->step != step) continue;
    // Copied first, since erasing destroys the entry and invalidates the iterator; the function
    // returns straight afterwards.
    const platform::Status status = it->status;
    if (!it->always) creationFailures_.erase(it);
    return status;
  }
  return std::nullopt;
}

// True only after a creation that went all the way through. Rectangles and points are not
// recorded, so asking for them gives false.
bool FakeWorld::Created(std::string_view name) const {
  return std::find(created_.begin(), created_.end(), name) != created_.end();
}

// Identifies a buffer by address. The casts bring both sides to the same interface pointer, since
// a fake with several bases has a different address for each. A pointer that matches none of this
// world's buffers gives "?".
std::string FakeWorld::BufferName(components::IImageBuffer* buffer) const {
  if (buffer == nullptr) return "null";
  if (buffer == static_cast<const components::IImageBuffer*>(&normal)) return normal.Name();
  if (buffer == static_cast<const components::IImageBuffer*>(&chunk)) return chunk.Name();
  for (const auto& extra : extraBuffers_) {
    if (buffer == static_cast<const components::IImageBuffer*>(extra.get())) return extra->Name();
  }
  return "?";
}

// Logs the attempt, applies a planned failure, then asks for the interface. The component counts
// as created only if that query succeeds, so the log can show "Create(file)" while Created("file")
// is false.
platform::Status FakeWorld::HandOut(FakeObject& fake, platform::IComponent* basic, platform::InterfaceId iid,
                                    void** out) {
  if (!out) return platform::E_POINTER;
  *out = nullptr;
  log.Add(fake.Name(), Op("Create", fake.Name()));
  if (auto failure = TakeCreationFailure(fake.Name(), CreationStep::Create)) return *failure;
  const platform::Status s = basic->QueryInterface(iid, out);
  if (platform::Succeeded(s)) created_.push_back(fake.Name());
  return s;
}

platform::Status FakeWorld::MakeBuffer(platform::InterfaceId iid, void** out) {
  // Buffers take the name of the member they become, in creation order; a
  // failed creation still uses up its name.
  const int index = ++buffersMade_;
  // The first buffer requested becomes normal, the second chunk and a third is called "buffer3".
  // If the application changes the order in which it creates them, the names in the log swap too.
  if (index == 1) return HandOut(normal, static_cast<platform::IRunnable*>(&normal), iid, out);
  if (index == 2) return HandOut(chunk, static_cast<platform::IRunnable*>(&chunk), iid, out);
  extraBuffers_.push_back(std::make_unique<FakeImageBuffer>(*this, "buffer" + std::to_string(index)));
  // The reference points to the heap object, so it stays good however the container grows. The
  // world keeps the buffer even if the hand-out below fails.
  FakeImageBuffer& extra = *extraBuffers_.back();
  return HandOut(extra, static_cast<platform::IRunnable*>(&extra), iid, out);
}

template <class T>
platform::Status FakeWorld::MakeValue(std::deque<std::unique_ptr<T>>& store, const char* name,
                                      platform::InterfaceId iid, void** out) {
  if (!out) return platform::E_POINTER;
  *out = nullptr;
  // Unlike HandOut, the entry depends on geometry logging, as these small objects would otherwise
  // crowd the log.
  if (logGeometry) log.Add(name, Op("Create", name));
  if (auto failure = TakeCreationFailure(name, CreationStep::Create)) return *failure;
  // All objects of a kind carry the same name, so a planned creation failure applies to the next
  // one made. The store keeps them until the world ends, even after their last release.
  store.push_back(std::make_unique<T>(*this, name));
  T& value = *store.back();
  return value.QueryInterface(iid, out);
}

}  // namespace testsupport
