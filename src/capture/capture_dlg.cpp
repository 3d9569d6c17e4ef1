// The capture dialog's frame: members, data exchange, initialisation, the
// keyboard filter, the window messages it handles itself and its routing table.
#include "capture/capture_dlg.h"

#include <algorithm>
#include <string>

#include "base/creation.h"
#include "base/status.h"
#include "capture/about_dlg.h"
#include "capture/terms_dlg.h"
#include "components/class_ids.h"
#include "platform/data_exchange.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/templates.h"
#include "resources/resource_ids.h"

CCaptureDlg::CCaptureDlg(platform::Dialog* parent) : platform::Dialog(kTemplateId, parent) {
  m_hIcon = platform::LoadIconResource(resources::kIdApplicationIcon);
}

// The members go in the reverse order of their declaration: the components
// from m_stopWatch back to m_view (the reverse of their creation), then the
// WOI tables, then the control wrappers.
CCaptureDlg::~CCaptureDlg() = default;

void CCaptureDlg::ExchangeData(platform::DataExchange& dx) {
  platform::Dialog::ExchangeData(dx);
  dx.Control(kIdc_WoiList, m_woiList);
  dx.Control(kIdc_ExposureSlider, m_exposureSlider);
  dx.ComboIndex(kIdc_TriggerMode, m_nTriggerMode);
  dx.Int(kIdc_Exposure, m_nExposureMs);
  dx.Range(m_nExposureMs, 1, 250);
  dx.Radio(kIdc_WoiNormal, m_nWoiMode);
  dx.Check(kIdc_WoiEdit, m_bWoiEdit);
  dx.Check(kIdc_AScope, m_bAScope);
}

bool CCaptureDlg::FilterMessage(const platform::Message& message) {
  // Enter and Escape go to the focused control as plain keys: they neither
  // press a button nor end the dialog, which only its close command ends.
  if (message.msg == platform::Msg::kKeyDown &&
      (message.wParam == platform::kKeyReturn || message.wParam == platform::kKeyEscape)) {
    return false;
  }
  return PreTranslateMessage(message);
}

bool CCaptureDlg::InitializeDialog() {
  platform::Dialog::InitializeDialog();
  ReadRememberedItems();
  AppendMenuItems();
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);

  {
    CTermsDlg terms;
    if (terms.RunModal() != platform::kIdOk) {
      // Not agreed (or the terms could not be shown): nothing is created or opened.
      EndDialog(platform::kIdCancel);
      return true;
    }
  }

  platform::InitializeComponentSystem();
  CreateComponents();
  m_bOpened = false;
  SetUpControls();
  KeepControlsReachable();
  PlaceRememberedWindow();

  // An error raised from here on ends the initialisation like any handler's:
  // the platform shows it and the dialog comes up as far as it got.
  m_view->SetDisplayOption(components::kDisplayOptionSampling, components::kSamplingNearest);
  ShowViewItems();
  OpenVideoDevice();
  return true;
}

void CCaptureDlg::AppendMenuItems() {
  if (platform::SystemMenu* menu = GetSystemMenu()) {
    // The dialog's own commands and the view's two check items, before the version item.
    menu->AppendSeparator();
    menu->AppendItem(kIdmWriteWoi, "WOIウィンドウを設定ファイルに書き込む(&W)");
    menu->AppendItem(kIdmRecord, "録画(&V)...");
    menu->AppendItem(kIdmRecordStop, "録画を停止(&T)");
    menu->EnableItem(kIdmRecordStop, false);
    menu->AppendItem(kIdmFeatures, "カメラの機能...");
    menu->EnableItem(kIdmFeatures, false);
    menu->AppendCheckItem(kIdmInfoLine, "情報行を表示(&I)", m_bInfoLine != 0);
    menu->AppendCheckItem(kIdmHistogram, "ヒストグラムを表示(&H)", m_bHistogram != 0);
    const std::string about = platform::LoadString(resources::kIdsAboutBox);
    if (!about.empty()) {
      menu->AppendSeparator();
      menu->AppendItem(kIdmAbout, about);
    }
  }
}

// The view from control 1000, then the camera-side components in the order
// in which they are declared (and so released in reverse).
void CCaptureDlg::CreateComponents() {
  if (platform::IComponent* object = HostedObject(kIdc_View)) {
    void* view = nullptr;
    if (platform::Succeeded(object->QueryInterface(components::IImageView::kIid, &view)) && view) {
      m_view = platform::Ref<components::IImageView>::Adopt(static_cast<components::IImageView*>(view));
    }
  }

  // A component that cannot be made stays empty; its first use raises E_POINTER.
  m_imageFile = platform::CreateComponent<components::IImageFile>(components::kClsidImageFile);
  m_bufNormal = platform::CreateComponent<components::IImageBuffer>(components::kClsidImageBuffer);
  m_bufChunk = platform::CreateComponent<components::IImageBuffer>(components::kClsidImageBuffer);
  m_device = platform::CreateComponent<components::IVideoDevice>(components::kClsidVideoDevice);
  m_stopWatch = platform::CreateComponent<components::IStopWatch>(components::kClsidStopWatch);
  // Optional: a view without the information line and histogram has no such items to show.
  m_view.QueryInto(m_viewInfo);
}

// The states before any opening, the WOI tables, the list's columns and the slider.
void CCaptureDlg::DisableCameraControls() {
  for (int id : {kIdc_Grab, kIdc_Freerun, kIdc_TriggerMode, kIdc_ExposureSlider, kIdc_WoiNormal,
                 kIdc_WoiChunk, kIdc_WoiEdit, kIdc_WoiList}) {
    EnableControl(id, false);
  }
}

void CCaptureDlg::SetUpControls() {
  DisableCameraControls();

  m_woiRows.resize(kWoiWindowCount);

  m_woiList.SetExtendedStyle(m_woiList.GetExtendedStyle() | platform::kLvsExCheckBoxes |
                             platform::kLvsExFullRowSelect);
  // Each column at least as wide as its widest text needs with the list's
  // font: window numbers to 15, edges of four digits, "Disable".
  const auto width = [this](int column, int least, const char* widest) {
    return std::max(least, m_woiList.GetTextColumnWidth(column, widest));
  };
  m_woiList.InsertColumn(0, "No", platform::kLvcfmtLeft, width(0, 40, "15"));
  m_woiList.InsertColumn(1, "xs", platform::kLvcfmtLeft, width(1, 35, "8888"));
  m_woiList.InsertColumn(2, "ys", platform::kLvcfmtLeft, width(2, 35, "8888"));
  m_woiList.InsertColumn(3, "xe", platform::kLvcfmtLeft, width(3, 35, "8888"));
  m_woiList.InsertColumn(4, "ye", platform::kLvcfmtLeft, width(4, 35, "8888"));
  m_woiList.InsertColumn(5, "Enable", platform::kLvcfmtLeft, width(5, 55, "Disable"));
  m_woiList.DeleteAllItems();

  m_exposureSlider.SetRange(1, 250, false);
  m_exposureSlider.SetTicFreq(10);
  m_exposureSlider.SetPos(m_nExposureMs);
}

void CCaptureDlg::SetBusy(bool on) { SetControlText(kIdc_Busy, on ? "カメラ通信中" : ""); }

void CCaptureDlg::CenteredIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight,
                                       int& x, int& y) {
  x = (clientWidth - iconWidth + 1) / 2;
  y = (clientHeight - iconHeight + 1) / 2;
}

void CCaptureDlg::OnSystemMenuCommand(unsigned id, std::intptr_t /*parameter*/) {
  if ((id & 0xFFF0u) == kIdmAbout) {
    CAboutDlg about;
    about.RunModal();
    return;
  }
  if ((id & 0xFFF0u) == kIdmWriteWoi) {
    WriteWoiToSettingsFile();
    return;
  }
  if ((id & 0xFFF0u) == kIdmRecord) {
    OnRecord();
    return;
  }
  if ((id & 0xFFF0u) == kIdmFeatures) {
    ShowFeatures();
    return;
  }
  if ((id & 0xFFF0u) == kIdmRecordStop) {
    FinishRecording("停止しました。");
    return;
  }
  if ((id & 0xFFF0u) == kIdmInfoLine || (id & 0xFFF0u) == kIdmHistogram) {
    ToggleViewItem(id & 0xFFF0u);
    return;
  }
  Default();
}

void CCaptureDlg::OnPaintWindow() {
  if (!IsMinimized()) {
    Default();
    return;
  }
  EraseIconBackground();
  int x = 0;
  int y = 0;
  CenteredIconPosition(ClientWidth(), ClientHeight(), platform::GetSystemMetric(platform::kSmCxIcon),
                       platform::GetSystemMetric(platform::kSmCyIcon), x, y);
  DrawIcon(x, y, m_hIcon);
}

platform::IconHandle CCaptureDlg::OnDragIconQuery() { return m_hIcon; }

void CCaptureDlg::OnWindowDestroyed() {
  RememberWindowPlacement();
  CloseFeatures();
  Default();
  if (m_bOpened) {
    // Cleared first: the device is closed once, even if closing fails.
    m_bOpened = false;
    m_device->Close();
  }
}

bool CCaptureDlg::RouteMessage(const platform::Message& message, std::intptr_t& result) {
  return platform::DispatchRoute(*this, Routes(), message, result);
}

const std::vector<platform::Route<CCaptureDlg>>& CCaptureDlg::Routes() {
  using D = CCaptureDlg;
  static const std::vector<platform::Route<D>> kRoutes = {
      platform::OnSysCommandMsg<&D::OnSystemMenuCommand>(),
      platform::OnPaintMsg<&D::OnPaintWindow>(),
      platform::OnQueryDragIconMsg<&D::OnDragIconQuery>(),
      platform::OnClicked<&D::OnWoiEdit>(kIdc_WoiEdit),
      platform::OnClicked<&D::OnWoiModeNormal>(kIdc_WoiNormal),
      platform::OnClicked<&D::OnWoiModeChunk>(kIdc_WoiChunk),
      platform::OnNotify<&D::OnWoiListItemChanged>(kIdc_WoiList, platform::kItemChanged),
      platform::OnClicked<&D::OnGrab>(kIdc_Grab),
      platform::OnClicked<&D::OnFreerun>(kIdc_Freerun),
      platform::OnTimerMsg<&D::OnTimerTick>(),
      platform::OnSelChange<&D::OnTriggerModeChanged>(kIdc_TriggerMode),
      platform::OnHScrollMsg<&D::OnSliderScroll>(),
      platform::OnClicked<&D::OnReselectVideoFile>(kIdc_Reselect),
      platform::OnClicked<&D::OnSaveImage>(kIdc_SaveImage),
      platform::OnClicked<&D::OnAScope>(kIdc_AScope),
      platform::OnClicked<&D::OnZoomOut>(kIdc_ZoomOut),
      platform::OnClicked<&D::OnZoomIn>(kIdc_ZoomIn),
      platform::OnClicked<&D::OnZoomActual>(kIdc_ZoomActual),
      platform::OnClicked<&D::OnZoomFit>(kIdc_ZoomFit),
      platform::OnDestroyMsg<&D::OnWindowDestroyed>(),
      platform::OnSizeMsg<&D::OnWindowResized>(),
      platform::OnControlEvent<&D::OnGraphicChanging>(kIdc_View, components::kEventGraphicChanging),
      platform::OnControlEvent<&D::OnGraphicChanged>(kIdc_View, components::kEventGraphicChanged),
      platform::OnControlEvent<&D::OnZoomWheel>(kIdc_View, components::kEventZoomWheel),
  };
  return kRoutes;
}
