// The camera's own features as the GenicamDevice offers them: the file's
// [GenICamFeatures] at opening, and the tree for the features window.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/ini_text.h"
#include "genicam/feature_link.h"
#include "genicam/genicam_device.h"
#include "genicam/genicam_errors.h"

namespace genicam {

using platform::E_FAIL;
using platform::S_OK;
using platform::Status;

bool DialogOwnsFeature(std::string_view name) {
  static constexpr std::array<std::string_view, 15> kOwned = {
      "ExposureTime",     "ExposureTimeAbs", "ExposureAuto",    "TriggerMode",
      "TriggerSource",    "TriggerSelector", "TriggerSoftware", "Width",
      "Height",           "OffsetX",         "OffsetY",         "PixelFormat",
      "AcquisitionStart", "AcquisitionStop", "AcquisitionMode",
  };
  return std::any_of(kOwned.begin(), kOwned.end(),
                     [&](std::string_view owned) { return platform::ini::EqualsNoCase(owned, name); });
}

namespace {

// The dialog's own features are read-only in the window, whatever the camera says.
void MarkDialogOwned(std::vector<components::CameraFeature>* features) {
  for (components::CameraFeature& f : *features) {
    if (f.kind == components::FeatureKind::kCategory || !DialogOwnsFeature(f.name)) continue;
    f.dialogOwned = true;
    f.writable = false;
    f.streamable = false;
  }
}

}  // namespace

Status GenicamDevice::ApplyFeatures(CameraLink& link, const std::vector<FeatureSetting>& features) {
  if (features.empty()) return S_OK;
  FeatureLink* access = link.Features();
  for (const FeatureSetting& f : features) {
    const std::string where = "[" + std::string(kFeaturesSection) + "] " + std::to_string(f.line) + " 行目 " +
                              f.name + "=" + f.value + ": ";
    if (!access) return Fail(E_FAIL, kGenicamFeatureLine, where + "このカメラの機能は読み書きできません");
    if (DialogOwnsFeature(f.name)) {
      return Fail(E_FAIL, kGenicamFeatureLine,
                  where + "ダイアログか [GenICam] のキーが設定する機能なので、ここには書けません");
    }
    if (LinkError e = access->Set(f.name, f.value)) {
      if (e.code == kGenicamCameraLost) return Fail(e);
      return Fail(E_FAIL, kGenicamFeatureLine, where + e.text);
    }
  }
  return S_OK;
}

Status GenicamDevice::raw_GetFeatures(std::vector<components::CameraFeature>* features) {
  if (Status s = NeedResult(features); s != S_OK) return s;
  features->clear();
  if (Status s = NeedOpen(); s != S_OK) return s;
  FeatureLink* access = link_->Features();
  if (!access) return Fail(E_FAIL, kGenicamFeatureFailed, "このカメラの機能は読み書きできません");
  if (LinkError e = access->List(features)) return Fail(e);
  MarkDialogOwned(features);
  return S_OK;
}

Status GenicamDevice::raw_GetFeaturesAfterChange(const std::string& name,
                                                 std::vector<components::CameraFeature>* features,
                                                 bool* whole) {
  if (Status s = NeedResult(features); s != S_OK) return s;
  if (Status s = NeedResult(whole); s != S_OK) return s;
  features->clear();
  *whole = true;
  if (Status s = NeedOpen(); s != S_OK) return s;
  FeatureLink* access = link_->Features();
  if (!access) return Fail(E_FAIL, kGenicamFeatureFailed, "このカメラの機能は読み書きできません");
  if (LinkError e = access->ListAfterChange(name, features, whole)) return Fail(e);
  MarkDialogOwned(features);
  return S_OK;
}

Status GenicamDevice::raw_SetFeature(const std::string& name, const std::string& value, std::string* why) {
  auto refuse = [&](Status status) {
    if (why) *why = GetErrorText();
    return status;
  };
  if (Status s = NeedOpen(); s != S_OK) return refuse(s);
  FeatureLink* access = link_->Features();
  if (!access) return refuse(Fail(E_FAIL, kGenicamFeatureFailed, "このカメラの機能は読み書きできません"));
  if (DialogOwnsFeature(name)) {
    return refuse(Fail(E_FAIL, kGenicamFeatureFailed,
                       name + ": ダイアログが設定する機能です。ダイアログで変えてください"));
  }
  // A change that cannot touch the read-out is written alone: the checks
  // below read the sensor's size, steps and the region from the camera.
  if (!access->MayAlter(name, {"SensorWidth", "SensorHeight", "Width", "Height", "OffsetX", "OffsetY"})) {
    if (LinkError e = access->Set(name, value)) return refuse(Fail(e));
    return S_OK;
  }
  components::CameraFeature before;
  if (LinkError e = access->Get(name, &before)) return refuse(Fail(e));
  // What the sensor reads out now: binning, decimation and the like change it.
  struct Extent {
    Geometry g;
    components::CameraFeature width, height;
  };
  auto extentOf = [&](Extent* x) -> LinkError {
    if (LinkError e = link_->GetGeometry(&x->g)) return e;
    access->Get("Width", &x->width);  // a camera without them has a fixed frame
    access->Get("Height", &x->height);
    return {};
  };
  Extent was, now;
  if (LinkError e = extentOf(&was)) return refuse(Fail(e));
  if (LinkError e = access->Set(name, value)) return refuse(Fail(e));
  if (LinkError e = extentOf(&now)) return refuse(Fail(e));
  const Geometry& g = now.g;
  const bool changed = g.sensorWidth != was.g.sensorWidth || g.sensorHeight != was.g.sensorHeight ||
                       g.widthStep != was.g.widthStep || g.heightStep != was.g.heightStep ||
                       g.xStep != was.g.xStep || g.yStep != was.g.yStep || now.width.max != was.width.max ||
                       now.height.max != was.height.max || now.width.value != was.width.value ||
                       now.height.value != was.height.value;
  if (!changed) return S_OK;
  // The frame the dialog shows must stay readable; else the old value goes back.
  const Region wanted = readout_;
  // So must the WOI windows on the camera's new grid.
  bool windowsFit = true;
  for (const imaging::WoiWindow& w : windows_) {
    windowsFit = windowsFit && (!woiUsable_ || CheckWindow(w, GridOf(g), frameWidth_, frameHeight_) ==
                                                   imaging::WindowFault::kNone);
  }
  const bool fits =
      windowsFit && wanted.x + wanted.width <= g.sensorWidth && wanted.y + wanted.height <= g.sensorHeight &&
      (!now.width.hasRange || wanted.width <= now.width.max) &&
      (!now.height.hasRange || wanted.height <= now.height.max) &&
      wanted.width % std::max(1, g.widthStep) == 0 && wanted.height % std::max(1, g.heightStep) == 0 &&
      wanted.x % std::max(1, g.xStep) == 0 && wanted.y % std::max(1, g.yStep) == 0;
  if (!fits) {
    if (before.readable && !before.value.empty()) access->Set(name, before.value);
    link_->SetRegion(wanted);
    return refuse(
        Fail(E_FAIL, kGenicamFeatureFailed,
             name + "=" + value + ": この値では今の画像 " + std::to_string(wanted.width) + " x " +
                 std::to_string(wanted.height) + (windowsFit ? "" : " の WOI ウィンドウ") +
                 " を読み出せません。ビデオ設定ファイルの [GenICamFeatures] に書いて開き直してください"));
  }
  // The same frame with the new read-out: the stream is stopped and started
  // again with the region set anew (new buffers).
  if (LinkError e = link_->SetRegion(wanted)) return refuse(Fail(e));
  grid_ = GridOf(g);
  if (why) *why = "センサーの読み出しが変わったので、取り込みを止めて再開しました。";
  return S_OK;
}

}  // namespace genicam
