#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ini_edit.h"
#include "capture/record_dlg.h"
#include "capture/woi_rows.h"
#include "components/camera_features.h"
#include "components/frame_recorder.h"
#include "components/image_buffer.h"
#include "components/image_file.h"
#include "components/image_view.h"
#include "components/video_device.h"
#include "components/view_info.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/routing.h"
#include "resources/control_ids.h"

// The capture dialog: the program's main window (template 102).
class CCaptureDlg : public platform::Dialog,
                    public resources::CaptureDialogIds,
                    private components::FeatureKeeper {
 public:
  explicit CCaptureDlg(platform::Dialog* parent = nullptr);
  ~CCaptureDlg() override;

  static constexpr std::uintptr_t kFreeRunTimer = 1;
  // Polls a running recording's writer for its counts and its end.
  static constexpr std::uintptr_t kRecordTimer = 2;
  static constexpr unsigned kRecordPollMs = 200;
  static constexpr unsigned kFreeRunPeriodMs = 50;
  static constexpr int kWoiWindowCount = components::kWoiWindowCount;
  // The largest settings file a camera reads (1 MiB).
  static constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;

  // Members in their order of declaration.
  platform::ListView m_woiList;
  platform::Trackbar m_exposureSlider;
  int m_nTriggerMode = 0;
  int m_nExposureMs = 5;
  int m_nWoiMode = 0;
  int m_bWoiEdit = 0;
  int m_bAScope = 0;
  platform::IconHandle m_hIcon = nullptr;
  bool m_bOpened = false;
  int m_bFreeRun = 0;
  // The sixteen WOI rows (empty until the dialog is initialised), and the
  // three tables of their graphic ids, label ids and edited flags.
  woi::WoiRows m_woiRows;
  woi::WoiColumn<&woi::WoiRow::graphicId> m_graphicIds{m_woiRows};
  woi::WoiColumn<&woi::WoiRow::labelId> m_labelIds{m_woiRows};
  woi::WoiColumn<&woi::WoiRow::edited> m_edited{m_woiRows};
  platform::Ref<components::IImageView> m_view;
  platform::Ref<components::IImageFile> m_imageFile;
  platform::Ref<components::IImageBuffer> m_bufNormal;
  platform::Ref<components::IImageBuffer> m_bufChunk;
  platform::Ref<components::IVideoDevice> m_device;
  platform::Ref<components::IStopWatch> m_stopWatch;
  // The settings file the camera was opened with, and its bytes as they were
  // just before the opening (nothing when no camera is open).
  std::string m_strVideoFile;
  std::optional<std::string> m_videoFileBytes;
  bool m_bWoiUsable = false;
  // The camera's features window (feature_keep.cpp), made when first asked for.
  platform::Ref<components::IFeatureWindow> m_featureWindow;
  // Recording (recording.cpp): the session while a recording runs or its
  // writer finishes, released at its end.
  RecordChoice m_recordChoice;
  std::string m_cameraRateText;  // as last put on the information line
  std::unique_ptr<RecordingSession> m_recording;
  bool m_bRecording = false;      // frames are being recorded
  bool m_bRecordFreeRun = false;  // the recording started free run
  // The view's information line and histogram, for a view that has them;
  // empty otherwise. Released before m_view.
  platform::Ref<components::IViewInfo> m_viewInfo;
  // The check items of the system menu for the two, remembered between runs.
  int m_bInfoLine = 0;
  int m_bHistogram = 0;

  // Operations.
  void SetBusy(bool on);
  void OpenVideoDevice();
  // The steps of an opening: the device with the chosen file and its first
  // image (false after the failure's message), the trigger list, the
  // exposure, the WOI controls (giving the buffer to show).
  bool OpenWithFile(const std::string& path);
  void FillTriggerList();
  // Without an opened camera there is nothing to capture, set, switch or
  // edit: the capture buttons, the trigger list, the exposure slider, the WOI
  // mode buttons, the edit button and the list are disabled, as at start-up;
  // the next opening enables them again.
  void DisableCameraControls();
  // The camera in normal trigger mode, as the list shows after an opening; a
  // refusal is reported.
  void PutNormalTrigger();
  void ShowDeviceExposure();
  components::IImageBuffer* SetUpWoiAfterOpening(bool woi, bool chunkChosen);
  // The buffer of the current WOI mode as last exchanged; the normal one while
  // the windows are being edited, when the camera reads out the whole sensor.
  components::IImageBuffer* ModeBuffer() const;
  // Shows a buffer in the view. The WOI rectangles and labels are hidden while
  // the stacked CHUNK image is shown, since they mark places of the sensor.
  void ShowBuffer(components::IImageBuffer* buffer);
  // WOI windows: the list rows and view graphics, alignment, editing, modes.
  bool LoadWoiList();
  // Removes the rows, rectangles and labels of an earlier load.
  void ClearWoiList();
  // Whether the camera has at least one WOI window switched on.
  bool AnyWoiWindowEnabled();
  // The window whose rectangle has this graphic id; 16 when none has.
  int FindWoiNumber(std::int32_t graphicId) const;
  // Snaps an edited rectangle to the camera's WOI grid, in place.
  void AlignWoiRect(const platform::Ref<components::IRectObj>& rect);
  // Snaps a rectangle at the end of a drag: a moved one keeps its aligned
  // size, a resized one is aligned edge by edge (AlignWoiRect).
  void SnapWoiRect(const platform::Ref<components::IRectObj>& rect, bool moved);
  void EnableCaptureControls(bool on);
  // Writes window n to the camera; a failure is reported here and not raised.
  void WriteWoiWindow(int n, const platform::Ref<components::IRectObj>& rect);
  // Switches the camera's read-out; CHUNK without an enabled window is refused
  // with a message and normal read-out is kept (the radio buttons follow).
  void ApplyWoiMode(int mode);
  void ApplyWoiEnable(int n, int on);
  // Writes the camera's sixteen windows into the opened settings file; a
  // refusal or failure is reported here.
  void WriteWoiToSettingsFile();
  // The values of `section` set in the opened settings file, nothing else
  // changed; empty when written, else why not.
  std::string WriteSettingsValues(const std::string& section,
                                  const std::vector<platform::ini::KeyValue>& values);
  // The features window: shown for a camera that has features; the menu
  // item follows whether the open camera has them; closed with the camera.
  void ShowFeatures();
  void UpdateFeaturesItem();
  void CloseFeatures();
  // The features window, where open, reads the camera again (the dialog
  // changed a feature it shows).
  void RefreshFeatures();
  std::string KeepFeatures(const std::vector<Value>& values) override;
  // Recording: the dialog, then the start (false after the refusal's
  // message); each free-run frame; the end of the taking of frames; the
  // writer's poll and the end of the recording with its message.
  void OnRecord();
  bool StartRecording(const RecordChoice& choice);
  void FinishRecording(std::string reason);
  void PollRecording();
  void EndRecording();
  void ShowRecordProgress();
  // The camera's own rate beside the shown one, while free run runs on a
  // camera that streams; off (empty) otherwise.
  void ShowCameraRate(bool freeRun);
  void EnableRecordItems();
  // The folder the save dialog opens for a program at `program` (a full
  // path): the program's own folder, or `userFolder` when the program is
  // installed (<prefix>/bin beside <prefix>/share/VideoZC9WOI), whose folder
  // belongs to the system.
  static std::string SaveStartFolder(const std::string& program, const std::string& userFolder);
  // The remembered window placement as the store keeps it ("left,top,width,height"),
  // and back; nothing for a text that is not one.
  static std::string FormatWindowPlacement(const platform::Rect& rect);
  static std::optional<platform::Rect> ParseWindowPlacement(std::string_view text);
  // Whether a window placed there lies wholly on one of the screens.
  static bool FitsOnScreen(const platform::Rect& window, const std::vector<platform::Rect>& screens);
  // The folder the save dialog opens: the remembered folder of the last save
  // while it exists, else `start` (SaveStartFolder).
  static std::string SaveFolder(const std::optional<std::string>& remembered, const std::string& start);
  // Where a minimised window draws its icon (client size, icon size).
  static void CenteredIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight, int& x,
                                   int& y);

  // Handlers, in the order of the routing table.
  void OnSystemMenuCommand(unsigned id, std::intptr_t parameter);
  void OnPaintWindow();
  platform::IconHandle OnDragIconQuery();
  void OnWoiEdit();
  void OnWoiModeNormal();
  void OnWoiModeChunk();
  void OnWoiListItemChanged(const platform::ListViewNotify* notification, std::intptr_t* result);
  void OnGrab();
  void OnFreerun();
  void OnTimerTick(std::uintptr_t id);
  void OnTriggerModeChanged();
  void OnSliderScroll(int code, int position, platform::WindowHandle control);
  void OnReselectVideoFile();
  void OnSaveImage();
  void OnAScope();
  void OnZoomOut();
  void OnZoomIn();
  void OnZoomActual();
  void OnZoomFit();
  void OnWindowDestroyed();
  void OnWindowResized(unsigned type, int cx, int cy);
  void OnGraphicChanging(std::int32_t layer, std::int32_t what, std::int32_t step, std::int32_t id,
                         std::int32_t drag);
  void OnZoomWheel(std::int32_t steps, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t);
  void OnGraphicChanged(std::int32_t layer, std::int32_t what, std::int32_t steps, std::int32_t id,
                        std::int32_t drag);

 protected:
  void ExchangeData(platform::DataExchange& dx) override;
  bool FilterMessage(const platform::Message& message) override;
  bool InitializeDialog() override;
  bool RouteMessage(const platform::Message& message, std::intptr_t& result) override;

 private:
  static const std::vector<platform::Route<CCaptureDlg>>& Routes();
  // The steps of InitializeDialog.
  void AppendMenuItems();
  // The remembered state: the check items at the start, the window's
  // placement once the dialog is to be shown, and back at its end.
  void ReadRememberedItems();
  void PlaceRememberedWindow();
  void RememberWindowPlacement();
  void ToggleViewItem(unsigned id);
  // The view's parts beyond the image, when it has them.
  void ShowViewItems();
  void TellViewFreeRun(bool on);
  void TellViewSettingsFile(const std::string& path);
  // One step of the zoom in (+1) or out (-1) as the buttons take it; `set`
  // puts the new zoom into the view.
  template <class SetZoom>
  void StepZoom(int direction, SetZoom set);
  void CreateComponents();
  void SetUpControls();
  // The window's smallest size shows every control but the view whole: the
  // view alone gives way.
  void KeepControlsReachable();
  void StopFreeRun();
  void ShowCaptureError(const char* format);
  // A single capture's failure: the device's code, no message at code 0.
  void ShowGrabError();
  // Grab into buffer, with the window kept alive while the camera waits
  // (platform::RunBusy).
  void GrabInto(components::IImageBuffer* buffer, bool newest = false);
  // A message box titled "エラー" with the warning icon, owned by this dialog;
  // a reason, when there is one, is its second line.
  void ShowErrorBox(std::string_view text, std::string_view reason = {});
  // The same, with the device's reason of its latest failure as a second line.
  void ShowDeviceError(std::string_view text);
  // A component's words for its latest failure (GetErrorText); empty when it
  // cannot say, an empty reference included. The number alone tells the user
  // little.
  template <class Component>
  static std::string ReasonOf(const platform::Ref<Component>& component) {
    try {
      return component->GetErrorText();
    } catch (const platform::ComponentError&) {
      return {};
    }
  }
  // Puts the camera's window n back into the view, its label and its row.
  void ShowCameraWoiWindow(int n, const platform::Ref<components::IRectObj>& rect);
  // The radio buttons and m_nWoiMode on a mode.
  void PutWoiModeButtons(int mode);
  // Label and list row n from the rectangle's edges.
  void ShowWoiWindow(int n, const platform::Ref<components::IRectObj>& rect,
                     const platform::Ref<components::IPointObj>& point);
  // Rows inserted while the list is loaded report their new check boxes;
  // those notifications are not the user's and are let pass (see woi_list.cpp).
  bool m_bLoadingWoi = false;
  // The read-out the camera was last switched to (a successful opening
  // leaves it normal).
  int m_nCameraWoiMode = 0;
  // The trigger mode of each entry of the trigger list (a camera may lack
  // the software trigger), and the mode the camera was last set to.
  std::vector<int> m_triggerModes;
  int m_nCameraTriggerMode = 0;
  // Set while the leaving steps of edit mode have not run since its entering
  // steps: the camera reads out normally then.
  bool m_bEditing = false;
  // Whether the WOI layer of the view is shown.
  bool m_bWoiShown = true;
  // Set once a refused exposure has been reported, until the drag ends.
  bool m_bExposureRefused = false;
  // Set once the dialog is to be shown: from then on its placement is kept at the end.
  bool m_bPlacementKept = false;
};
