#pragma once

#include <string>

#include "platform/dialog.h"
#include "resources/control_ids.h"

// Dialog 136: the terms of use, shown before anything else.
class CTermsDlg : public platform::Dialog, public resources::TermsDialogIds {
 public:
  // The terms text: two sections, CR LF line breaks.
  static const char* const kTermsText;

  explicit CTermsDlg(platform::Dialog* parent = nullptr);
  ~CTermsDlg() override = default;

  std::string m_strTerms;

 protected:
  void ExchangeData(platform::DataExchange& dx) override;
  bool InitializeDialog() override;
};
