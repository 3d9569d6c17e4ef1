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

void CCaptureDlg::OnZoomOut() {
  double zoom = m_view->GetZoom();
  // Below one step (a fitted zoom can be) there is nothing left to take away:
  // a zoom of 0 or less means nothing to the view.
  if (zoom - kZoomStep > 0.0) {
    m_view->SetZoom(zoom - kZoomStep);
    zoom = m_view->GetZoom();  // the view may have limited it
  }
  EnableControl(kIdc_ZoomOut, zoom > kZoomOutLimit);
  EnableControl(kIdc_ZoomIn, true);
}

void CCaptureDlg::OnZoomIn() {
  m_view->SetZoom(m_view->GetZoom() + kZoomStep);
  const double zoom = m_view->GetZoom();
  EnableControl(kIdc_ZoomIn, !(zoom > kZoomInLimit));
  EnableControl(kIdc_ZoomOut, true);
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
