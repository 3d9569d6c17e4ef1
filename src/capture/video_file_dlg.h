#pragma once

#include <string>

#include "platform/dialog.h"
#include "platform/routing.h"

// Dialog 137: the choice of the video settings file.
class CVideoFileDlg : public platform::Dialog {
 public:
  static constexpr int kTemplateId = 137;
  enum : int { kIdc_Path = 1022, kIdc_Browse = 1023 };

  explicit CVideoFileDlg(platform::Dialog* parent = nullptr);

  std::string m_strVideoFile;

  void OnBrowse();

 protected:
  void ExchangeData(platform::DataExchange& dx) override;
  bool RouteMessage(const platform::Message& message, std::intptr_t& result) override;

 private:
  static const std::vector<platform::Route<CVideoFileDlg>>& Routes();
};
