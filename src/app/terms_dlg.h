#pragma once

#include <string>

#include "platform/dialog.h"

// Dialog 136: the terms of use, shown before anything else.
class CTermsDlg : public platform::Dialog {
 public:
  static constexpr int kTemplateId = 136;
  static constexpr int kIdc_Terms = 1020;
  // The terms text: two sections, CR LF line breaks.
  static const char* const kTermsText;

  explicit CTermsDlg(platform::Dialog* parent = nullptr);
  ~CTermsDlg() override = default;

  std::string m_strTerms;

 protected:
  void ExchangeData(platform::DataExchange& dx) override;
  bool InitializeDialog() override;
};
