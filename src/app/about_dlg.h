/*
 * Ties a platform dialog to template 100 and overrides its data exchange step.
 */
#pragma once

#include "platform/dialog.h"

// Dialog 100: the version information.
class CAboutDlg : public platform::Dialog {
 public:
  static constexpr int kTemplateId = 100;
  CAboutDlg();
  ~CAboutDlg() override = default;

 protected:
  void ExchangeData(platform::DataExchange& dx) override;
};
