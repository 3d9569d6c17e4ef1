#pragma once

#include <string>
#include <vector>

#include "capture/recording_session.h"
#include "platform/dialog.h"
#include "platform/routing.h"
#include "resources/control_ids.h"

// Dialog 140: the recording's choice.
class CRecordDlg : public platform::Dialog, public resources::RecordDialogIds {
 public:
  explicit CRecordDlg(platform::Dialog* parent = nullptr);

  static constexpr int kMaxFrames = 999999;
  static constexpr int kMaxSeconds = 24 * 60 * 60;
  static constexpr int kMaxEvery = 1000;
  // The formats in the list's order (components::RecordFormat's values).
  static constexpr const char* kFormats[] = {"BMP", "PNG", "TIFF"};

  RecordChoice m_choice;
  std::string m_source;  // which frames the recording takes, in the user's words

  void OnBrowse();

 protected:
  void ExchangeData(platform::DataExchange& dx) override;
  bool InitializeDialog() override;
  bool RouteMessage(const platform::Message& message, std::intptr_t& result) override;

 private:
  static const std::vector<platform::Route<CRecordDlg>>& Routes();
};
