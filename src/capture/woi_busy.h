#pragma once

#include "capture/capture_dlg.h"

namespace woi {

// "カメラ通信中" for the length of one operation on the camera's WOI windows,
// cleared also when a camera call raises, so the text never claims a
// conversation that has ended.
class BusyScope {
 public:
  explicit BusyScope(CCaptureDlg& dlg) : dlg_(dlg) { dlg_.SetBusy(true); }
  ~BusyScope() { dlg_.SetBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  CCaptureDlg& dlg_;
};

}  // namespace woi
