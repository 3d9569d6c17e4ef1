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
      "ExposureTime",   "ExposureTimeAbs", "ExposureAuto",     "TriggerMode", "TriggerSource",
      "TriggerSelector", "TriggerSoftware", "Width",           "Height",      "OffsetX",
      "OffsetY",        "PixelFormat",     "AcquisitionStart", "AcquisitionStop", "AcquisitionMode",
  };
  return std::any_of(kOwned.begin(), kOwned.end(),
                     [&](std::string_view owned) { return platform::ini::EqualsNoCase(owned, name); });
}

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
  for (components::CameraFeature& f : *features) {
    if (f.kind == components::FeatureKind::kCategory || !DialogOwnsFeature(f.name)) continue;
    f.dialogOwned = true;
    f.writable = false;
    f.streamable = false;
  }
  return S_OK;
}

Status GenicamDevice::raw_SetFeature(const std::string& name, const std::string& value, std::string* why) {
  auto refuse = [&](Status status) {
    if (why) *why = LastErrorText();
    return status;
  };
  if (Status s = NeedOpen(); s != S_OK) return refuse(s);
  FeatureLink* access = link_->Features();
  if (!access) return refuse(Fail(E_FAIL, kGenicamFeatureFailed, "このカメラの機能は読み書きできません"));
  if (DialogOwnsFeature(name)) {
    return refuse(Fail(E_FAIL, kGenicamFeatureFailed,
                       name + ": ダイアログが設定する機能です。ダイアログで変えてください"));
  }
  components::CameraFeature before;
  if (LinkError e = access->Get(name, &before)) return refuse(Fail(e));
  Geometry was;
  if (LinkError e = link_->GetGeometry(&was)) return refuse(Fail(e));
  if (LinkError e = access->Set(name, value)) return refuse(Fail(e));
  // A change of the sensor's read-out (binning, decimation) must leave the
  // frame the dialog shows readable; else the old value goes back.
  Geometry now;
  if (LinkError e = link_->GetGeometry(&now)) return refuse(Fail(e));
  const bool changed = now.sensorWidth != was.sensorWidth || now.sensorHeight != was.sensorHeight ||
                       now.widthStep != was.widthStep || now.heightStep != was.heightStep ||
                       now.xStep != was.xStep || now.yStep != was.yStep;
  if (!changed) return S_OK;
  const Region wanted = readout_;
  const bool fits = wanted.x + wanted.width <= now.sensorWidth && wanted.y + wanted.height <= now.sensorHeight &&
                    wanted.width % std::max(1, now.widthStep) == 0 &&
                    wanted.height % std::max(1, now.heightStep) == 0 &&
                    wanted.x % std::max(1, now.xStep) == 0 && wanted.y % std::max(1, now.yStep) == 0;
  if (!fits) {
    if (before.readable && !before.value.empty()) access->Set(name, before.value);
    return refuse(Fail(E_FAIL, kGenicamFeatureFailed,
                       name + "=" + value + ": この値ではセンサーが今の画像 " + std::to_string(frameWidth_) +
                           " x " + std::to_string(frameHeight_) +
                           " を読み出せません。ビデオ設定ファイルの [GenICamFeatures] に書いて開き直してください"));
  }
  // The same frame on a new grid: the stream is stopped and started again
  // with the region set anew.
  if (LinkError e = link_->SetRegion(wanted)) return refuse(Fail(e));
  grid_ = GridOf(now);
  return S_OK;
}

}  // namespace genicam
