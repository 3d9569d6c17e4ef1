// The view's information line and histogram (check items of the system menu)
// and what the dialog remembers between runs: those two, the window's
// placement and the folder of the last save (save_image.cpp).
#include <charconv>
#include <climits>
#include <string>

#include "base/counted_string.h"
#include "capture/capture_dlg.h"
#include "platform/settings_store.h"
#include "platform/system.h"

namespace {

constexpr const char* kKeyPlacement = "window/placement";
constexpr const char* kKeyInfoLine = "view/infoLine";
constexpr const char* kKeyHistogram = "view/histogram";

// "1" or "0" as the store keeps a check item; anything else is the default.
int ReadCheck(const char* key) {
  const std::optional<std::string> value = platform::CurrentSettings().Read(key);
  return value && *value == "1" ? 1 : 0;
}

}  // namespace

std::string CCaptureDlg::FormatWindowPlacement(const platform::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.Width()) + "," +
         std::to_string(r.Height());
}

std::optional<platform::Rect> CCaptureDlg::ParseWindowPlacement(std::string_view text) {
  int values[4] = {};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != ',') return std::nullopt;
      ++p;
    }
    const auto [next, error] = std::from_chars(p, end, values[i]);
    if (error != std::errc() || next == p) return std::nullopt;
    p = next;
  }
  // A window of no size, or one whose far edge overflows, is not one we kept.
  if (p != end || values[2] <= 0 || values[3] <= 0 || values[0] > INT_MAX - values[2] ||
      values[1] > INT_MAX - values[3])
    return std::nullopt;
  return platform::Rect{values[0], values[1], values[0] + values[2], values[1] + values[3]};
}

bool CCaptureDlg::FitsOnScreen(const platform::Rect& w, const std::vector<platform::Rect>& screens) {
  for (const platform::Rect& s : screens)
    if (w.left >= s.left && w.top >= s.top && w.right <= s.right && w.bottom <= s.bottom) return true;
  return false;
}

void CCaptureDlg::ReadRememberedItems() {
  m_bInfoLine = ReadCheck(kKeyInfoLine);
  m_bHistogram = ReadCheck(kKeyHistogram);
}

void CCaptureDlg::PlaceRememberedWindow() {
  m_bPlacementKept = true;
  const std::optional<std::string> text = platform::CurrentSettings().Read(kKeyPlacement);
  if (!text) return;
  // A screen that has gone (a laptop off its monitor) leaves the window where
  // the desktop puts it rather than out of reach.
  const std::optional<platform::Rect> placement = ParseWindowPlacement(*text);
  if (placement && FitsOnScreen(*placement, platform::ScreenAreas())) SetWindowPlacement(*placement);
}

void CCaptureDlg::RememberWindowPlacement() {
  if (!m_bPlacementKept || !HasWindow()) return;
  const platform::Rect placement = GetWindowPlacement();
  if (placement.Width() > 0 && placement.Height() > 0)
    platform::CurrentSettings().Write(kKeyPlacement, FormatWindowPlacement(placement));
}

void CCaptureDlg::ToggleViewItem(unsigned id) {
  int& on = id == kIdmInfoLine ? m_bInfoLine : m_bHistogram;
  on = on ? 0 : 1;
  if (platform::SystemMenu* menu = GetSystemMenu()) menu->CheckItem(id, on != 0);
  platform::CurrentSettings().Write(id == kIdmInfoLine ? kKeyInfoLine : kKeyHistogram, on ? "1" : "0");
  if (!m_viewInfo) return;
  if (id == kIdmInfoLine)
    m_viewInfo->SetInfoLine(on);
  else
    m_viewInfo->SetHistogram(on);
}

void CCaptureDlg::ShowViewItems() {
  if (!m_viewInfo) return;
  // Off is how the view starts.
  if (m_bInfoLine) m_viewInfo->SetInfoLine(1);
  if (m_bHistogram) m_viewInfo->SetHistogram(1);
}

void CCaptureDlg::TellViewFreeRun(bool on) {
  if (m_viewInfo) m_viewInfo->SetFreeRun(on ? static_cast<std::int32_t>(kFreeRunPeriodMs) : 0);
}

void CCaptureDlg::TellViewSettingsFile(const std::string& path) {
  if (m_viewInfo) m_viewInfo->SetSettingsFile(platform::CountedString::FromText(path));
}
