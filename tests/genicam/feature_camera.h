#pragma once

// Aravis's in-process fake camera with features of every kind besides its
// own (cameras/extra_features.xml): an integer with a step and a unit, a
// float, a boolean, a string, a selector and the integer it selects (whose
// range follows it), a feature available only while another is on, a
// command and one for developers only; binning narrows its widest frame.

#include <string>

namespace genicamtest {

// While one lives, every Fake_N opened has that description; false (with
// *why) from Ready() when it cannot be had.
class ExtraFeaturesCamera {
 public:
  explicit ExtraFeaturesCamera(const std::string& folder);
  ~ExtraFeaturesCamera();
  ExtraFeaturesCamera(const ExtraFeaturesCamera&) = delete;
  ExtraFeaturesCamera& operator=(const ExtraFeaturesCamera&) = delete;
  bool Ready(std::string* why) const;

 private:
  std::string file_, why_;
};

}  // namespace genicamtest
