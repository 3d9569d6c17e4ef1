#pragma once

#include "resources/resource_ids.h"

// The ids of the controls in the program's dialog templates. The templates
// (dialog_templates.cpp) are built from these names, each dialog class takes
// them in by deriving from its dialog's struct (as a Qt form class takes in
// its generated Ui class), and the tests name controls the same way.
// OK and Cancel (1 and 2) are the platform's kIdOk and kIdCancel.
namespace resources {

// Dialog 100: the version information.
struct AboutDialogIds {
  static constexpr int kTemplateId = kIdAboutDialog;
};

// Dialog 136: the terms of use.
struct TermsDialogIds {
  static constexpr int kTemplateId = kIdTermsDialog;
  enum : int {
    kIdc_Terms = 1020,  // the read-only terms text
  };
};

// Dialog 137: the choice of the video settings file.
struct VideoFileDialogIds {
  static constexpr int kTemplateId = kIdVideoFileDialog;
  enum : int {
    kIdc_Path = 1022,
    kIdc_Browse = 1023,
  };
};

// Dialog 140: recording a sequence of frames.
struct RecordDialogIds {
  static constexpr int kTemplateId = kIdRecordDialog;
  enum : int {
    kIdc_Folder = 1101,
    kIdc_FolderBrowse = 1102,
    kIdc_BaseName = 1103,
    kIdc_Format = 1104,
    kIdc_ByCount = 1105,  // first of the two radio buttons: by count or by time
    kIdc_Count = 1106,
    kIdc_ByTime = 1107,
    kIdc_Seconds = 1108,
    kIdc_Every = 1109,
    kIdc_Source = 1110,  // which frames are recorded: the camera's stream or the free run's
  };
};

// Dialog 102: the capture dialog.
struct CaptureDialogIds {
  static constexpr int kTemplateId = kIdCaptureDialog;
  enum : int {
    kIdc_View = 1000,  // the hosted image view
    kIdc_Freerun = 1001,
    kIdc_Grab = 1002,
    kIdc_SaveImage = 1003,
    kIdc_WoiNormal = 1004,
    kIdc_ExposureSlider = 1005,
    kIdc_WoiChunk = 1006,
    kIdc_ZoomOut = 1007,
    kIdc_ZoomIn = 1008,
    kIdc_ZoomActual = 1009,
    kIdc_ZoomFit = 1010,
    kIdc_AScope = 1011,
    kIdc_TriggerMode = 1013,
    kIdc_TriggerLabel = 1017,
    kIdc_MsLabel = 1019,
    kIdc_Reselect = 1030,
    kIdc_Time = 1032,
    kIdc_Exposure = 1036,
    kIdc_WoiList = 1060,
    kIdc_WoiEdit = 1061,
    kIdc_Busy = 1062,
  };
  // The version item that the dialog appends to its system menu, and the
  // check items beside it (system command ids go in steps of 16).
  static constexpr unsigned kIdmAbout = 16;
  static constexpr unsigned kIdmInfoLine = 32;   // the view's information line
  static constexpr unsigned kIdmHistogram = 48;  // the view's histogram
  // Context-menu items: the WOI windows written into the settings file.
  static constexpr unsigned kIdmWriteWoi = 0x100;
  // Recording: the recording dialog, and the end of a running recording.
  static constexpr unsigned kIdmRecord = 0x110;
  static constexpr unsigned kIdmRecordStop = 0x120;
  // The camera's own features window.
  static constexpr unsigned kIdmFeatures = 0x130;
};

}  // namespace resources
