// The WOI list and the numbered rectangles in the view: one row, one rectangle
// and one label per window, tied together by the window number.
#include <algorithm>

#include "base/counted_string.h"
#include "base/creation.h"
#include "base/status.h"
#include "capture/capture_dlg.h"
#include "capture/woi_format.h"
#include "components/class_ids.h"

namespace {

// Removes a graphic of an earlier load. One the view no longer knows is
// already what we want.
void RemoveOldGraphic(components::IImageView& view, std::int32_t& id) {
  if (id == 0) return;  // ids start at 1: nothing was added for this entry
  const platform::Status s = view.raw_RemoveGraphic(id);
  if (s != platform::E_INVALIDARG) platform::Check(s);
  id = 0;
}

struct LoadingScope {
  bool& flag;
  bool before;
  explicit LoadingScope(bool& f) : flag(f), before(f) { flag = true; }
  ~LoadingScope() { flag = before; }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;
};

}  // namespace

void CCaptureDlg::ClearWoiList() {
  LoadingScope loading(m_bLoadingWoi);
  for (int n = 0; n < kWoiWindowCount; ++n) {
    RemoveOldGraphic(*m_view, m_graphicIds[n]);
    RemoveOldGraphic(*m_view, m_labelIds[n]);
  }
  m_woiList.DeleteAllItems();
}

bool CCaptureDlg::LoadWoiList() {
  auto rect = platform::CreateValueObject<components::IRectObj>(components::kClsidRectObj);
  auto point = platform::CreateValueObject<components::IPointObj>(components::kClsidPointObj);

  // Inserting a row gives it a cleared check box, which the list reports like
  // a click. Those reports are not the user's: passing them on would read the
  // controls while the opening has not yet shown the device's exposure, and
  // put the old field text back into m_nExposureMs.
  LoadingScope loading(m_bLoadingWoi);

  // A second load (another settings file) replaces the first: one row and one
  // rectangle per window, so row index and FindWoiNumber stay within 0..15.
  ClearWoiList();

  m_view->SetLabelFont(16, 16);
  m_view->SetHandleStyle(16, 0);
  m_view->SetLineStyle(0);
  m_view->SetLineWidth(1);
  m_view->SetOverlayOpacity(255);
  m_view->SetLayerEditable(woi::kWoiLayer, 0);

  for (int n = 0; n < kWoiWindowCount; ++n) {
    m_device->GetWoiWindow(n, rect.get());
    const std::int16_t enabled = m_device->GetWoiWindowEnable(n);

    m_graphicIds[n] = m_view->AddRectGraphic(rect.get(), woi::kWoiLayer);
    point->PutX(rect->GetXs() + woi::kLabelOffset);
    point->PutY(rect->GetYs() + woi::kLabelOffset);
    m_labelIds[n] = m_view->AddTextGraphic(woi::kWoiLayer, point.get(),
                                           platform::CountedString::FromText(woi::WindowNumberText(n)));

    m_woiList.InsertItem(n, woi::WindowNumberText(n));
    m_woiList.SetItemText(n, woi::kColumnXs, woi::EdgeText(rect->GetXs()));
    m_woiList.SetItemText(n, woi::kColumnYs, woi::EdgeText(rect->GetYs()));
    m_woiList.SetItemText(n, woi::kColumnXe, woi::EdgeText(rect->GetXe()));
    m_woiList.SetItemText(n, woi::kColumnYe, woi::EdgeText(rect->GetYe()));
    m_woiList.SetItemText(n, woi::kColumnEnable, woi::EnableText(enabled == 1));
    // The box tells what the column tells, so that the first click switches
    // the window over; setting it here switches nothing on the camera.
    m_woiList.SetCheck(n, enabled == 1);
  }
  return true;
}

int CCaptureDlg::FindWoiNumber(std::int32_t graphicId) const {
  // The tables have their sixteen entries once the dialog is initialised.
  const int count = std::min<int>(kWoiWindowCount, static_cast<int>(m_graphicIds.size()));
  for (int n = 0; n < count; ++n) {
    if (m_graphicIds[n] == graphicId) return n;
  }
  return kWoiWindowCount;
}

void CCaptureDlg::ShowWoiWindow(int n, const platform::Ref<components::IRectObj>& rect,
                                const platform::Ref<components::IPointObj>& point) {
  const double xs = rect->GetXs();
  const double ys = rect->GetYs();
  point->PutX(xs + woi::kLabelOffset);
  point->PutY(ys + woi::kLabelOffset);
  m_view->SetTextGraphic(m_labelIds[n], point.get(),
                         platform::CountedString::FromText(woi::WindowNumberText(n)));
  m_woiList.SetItemText(n, woi::kColumnXs, woi::EdgeText(xs));
  m_woiList.SetItemText(n, woi::kColumnYs, woi::EdgeText(ys));
  m_woiList.SetItemText(n, woi::kColumnXe, woi::EdgeText(rect->GetXe()));
  m_woiList.SetItemText(n, woi::kColumnYe, woi::EdgeText(rect->GetYe()));
}
