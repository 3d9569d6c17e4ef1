// Zoom steps, 1:1, fit, AScope, and the view following the window's size.
#include <algorithm>

#include "capture/capture_dlg.h"
#include "platform/messages.h"

namespace {

constexpr double kZoomStep = 0.5;
constexpr double kZoomOutLimit = 0.5;  // "－" stays enabled only above this
constexpr double kZoomInLimit = 10.0;  // "＋" stays enabled up to and including this
constexpr int kViewMargin = 20;        // to the client area's right and bottom edges

}  // namespace

template <class SetZoom>
void CCaptureDlg::StepZoom(int direction, SetZoom set) {
  double zoom = m_view->GetZoom();
  if (direction < 0) {
    // Below one step (a fitted zoom can be) there is nothing left to take away:
    // a zoom of 0 or less means nothing to the view.
    if (zoom - kZoomStep > 0.0) {
      set(zoom - kZoomStep);
      zoom = m_view->GetZoom();  // the view may have limited it
    }
    EnableControl(kIdc_ZoomOut, zoom > kZoomOutLimit);
    EnableControl(kIdc_ZoomIn, true);
  } else {
    set(zoom + kZoomStep);
    zoom = m_view->GetZoom();
    EnableControl(kIdc_ZoomIn, !(zoom > kZoomInLimit));
    EnableControl(kIdc_ZoomOut, true);
  }
}

void CCaptureDlg::OnZoomOut() {
  StepZoom(-1, [this](double zoom) { m_view->SetZoom(zoom); });
}

void CCaptureDlg::OnZoomIn() {
  StepZoom(+1, [this](double zoom) { m_view->SetZoom(zoom); });
}

void CCaptureDlg::OnZoomWheel(std::int32_t steps, std::int32_t x, std::int32_t y, std::int32_t,
                              std::int32_t) {
  // The wheel goes as far as the buttons: not past one that is disabled.
  const int direction = steps > 0 ? +1 : -1;
  if (!m_viewInfo || !IsControlEnabled(direction > 0 ? kIdc_ZoomIn : kIdc_ZoomOut)) return;
  StepZoom(direction, [this, x, y](double zoom) { m_viewInfo->ZoomAt(zoom, x, y); });
}

void CCaptureDlg::OnZoomActual() {
  m_view->SetZoom(1.0);
  EnableControl(kIdc_ZoomIn, true);
  EnableControl(kIdc_ZoomOut, true);
}

void CCaptureDlg::OnZoomFit() {
  // Always the normal buffer: its size is the full image, also while the view
  // shows the chunk image.
  const platform::Rect view = GetControlRect(kIdc_View);
  const std::int32_t width = m_bufNormal->GetWidth();
  const std::int32_t height = m_bufNormal->GetHeight();
  // No image format yet (no camera opened), or a view shrunk to nothing: no
  // zoom fits, so the zoom stays as it is.
  if (width <= 0 || height <= 0 || view.Width() <= 0 || view.Height() <= 0) return;
  const double rx = static_cast<double>(view.Width()) / width;
  const double ry = static_cast<double>(view.Height()) / height;
  m_view->SetZoom(rx < ry ? rx : ry);
  EnableControl(kIdc_ZoomIn, true);
  EnableControl(kIdc_ZoomOut, true);
}

void CCaptureDlg::OnAScope() {
  if (!ReadControls()) return;
  m_view->SetAScope(m_bAScope ? 1 : 0);
}

void CCaptureDlg::KeepControlsReachable() { KeepControlsInView(kIdc_View); }

void CCaptureDlg::OnWindowResized(unsigned type, int cx, int cy) {
  Default();
  if (type == platform::kSizeMinimized || IsMinimized()) return;
  // Size messages arrive while the window is being made, before the view is taken.
  if (!m_view) return;
  const platform::Rect view = GetControlRect(kIdc_View);
  // A window made smaller than the view's corner plus the margin leaves the
  // view empty, never of negative size.
  const int width = std::max(0, cx - view.left - kViewMargin);
  const int height = std::max(0, cy - view.top - kViewMargin);
  MoveControl(kIdc_View, platform::Rect{view.left, view.top, view.left + width, view.top + height}, true);
}
