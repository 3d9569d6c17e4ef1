#pragma once

// Texts shared by the WOI files: window numbers, edges and the list's columns.

#include <cstdio>
#include <string>

namespace woi {

enum : int { kColumnNo = 0, kColumnXs = 1, kColumnYs = 2, kColumnXe = 3, kColumnYe = 4, kColumnEnable = 5 };

// The graphics of the WOI windows live on this layer of the view.
inline constexpr int kWoiLayer = 1;
// The label sits this far right of and below its rectangle's top-left corner.
inline constexpr double kLabelOffset = 5.0;

inline std::string WindowNumberText(int n) { return std::to_string(n); }

// An edge as the list shows it: rounded to a whole number, no decimals.
inline std::string EdgeText(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.f", v);
  return text;
}

inline const char* EnableText(bool on) { return on ? "Enable" : "Disable"; }

}  // namespace woi
