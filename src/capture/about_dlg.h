/*
 * Declares a platform dialog that also inherits AboutDialogIds, so its members can use those names
 * unqualified.
 */
#pragma once

#include "platform/dialog.h"
#include "resources/control_ids.h"

// Dialog 100: the version information.
class CAboutDlg : public platform::Dialog, public resources::AboutDialogIds {
 public:
  CAboutDlg();
  ~CAboutDlg() override = default;

 protected:
  void ExchangeData(platform::DataExchange& dx) override;
};
