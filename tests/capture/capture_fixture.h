#pragma once

// Shared by the capture dialog's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "capture/capture_dlg.h"
#include "capture/terms_dlg.h"
#include "capture/video_file_dlg.h"
#include "driver/dialog_driver.h"
#include "platform/messages.h"
#include "support/fake_components.h"
#include "support/harness.h"
#include "support/scripted_ui.h"
#include "support/temp_folder.h"

namespace captest {

// A folder of its own for a test's files, removed afterwards.
class TempDir : public support::TempFolder {
 public:
  TempDir() : TempFolder("capture") {}
};

// The capture dialog through the program's start-up on the recording fakes
// (the harness): the terms are agreed, each settings-file dialog takes the
// next queued answer, and a test's body runs while the capture dialog is up.
class CaptureTest : public ::testing::Test {
 protected:
  // The next settings-file dialog: `path` typed and OK (an empty path too).
  void Choose(std::string path) { h.AnswerVideoFile(std::move(path)); }
  // The next settings-file dialog is closed with its close box.
  void CloseFileDialog() { h.AnswerVideoFile(std::nullopt); }
  // A settings file for the fake device, with the given WoiUsable line (or none).
  std::string SettingsFile(const std::string& woiLine = "WoiUsable=FALSE") {
    return files.Write("camera" + std::to_string(fileCount_++) + ".ini",
                       "[CameraInfo]\nName=ZC9\n" + woiLine + "\n");
  }

  // Starts the program; body runs while the capture dialog is up, then the
  // dialog is closed.
  void Run(const std::function<void()>& body) {
    h.AgreeToTerms();
    h.Start([&](CCaptureDlg& d, platform::DialogDriver& user) {
      dlg_ = &d;
      driver_ = &user;
      if (body) body();
      dlg_ = nullptr;
      driver_ = nullptr;
    });
    ASSERT_TRUE(h.BodyRan()) << "the capture dialog never came up";
  }

  // Run on a settings file with `woiLine`; body runs once the camera has
  // opened, with the call log cleared.
  void RunWhenOpened(const std::string& woiLine, const std::function<void()>& body) {
    Choose(SettingsFile(woiLine));
    Run([&] {
      ASSERT_TRUE(dlg().m_bOpened);
      world.log.Clear();
      body();
    });
  }

  CCaptureDlg& dlg() const { return *dlg_; }
  platform::DialogDriver& driver() const { return *driver_; }

  // The device's operations so far (its creation and release left out).
  std::vector<std::string> DeviceCalls() const {
    std::vector<std::string> calls;
    for (const std::string& e : world.log.Of("device")) {
      if (e.rfind("Create(", 0) == 0 || e.rfind("Run(", 0) == 0 || e.rfind("Release(", 0) == 0) continue;
      calls.push_back(e);
    }
    return calls;
  }

  // The device's operations by name, with what waited for the user or for
  // time between them as the scripted ui logs it ("RunModal(137)",
  // "Sleep(350)", "MessageBox(first line of its text)"); the terms dialog and
  // the capture dialog's own run left out. Needs ui.LogTo(&world.log) before Run.
  std::vector<std::string> DeviceCallsAndWaits() const {
    std::vector<std::string> calls;
    for (const std::string& e : world.log.Of({"device", "ui"})) {
      if (e.rfind("Create(", 0) == 0 || e.rfind("Run(", 0) == 0 || e.rfind("Release(", 0) == 0) continue;
      if (e == "RunModal(" + std::to_string(CTermsDlg::kTemplateId) + ")") continue;
      if (e == "RunModal(" + std::to_string(CCaptureDlg::kTemplateId) + ")") continue;
      if (e == "BeginBusy()" || e == "EndBusy()") continue;  // BusyWaits() shows them
      const bool waited = e.rfind("RunModal(", 0) == 0 || e.rfind("Sleep(", 0) == 0 ||
                          e.rfind("MessageBox(", 0) == 0 || e.rfind("OpenFileName(", 0) == 0 ||
                          e.rfind("SaveFileName(", 0) == 0;
      if (e.rfind("MessageBox(", 0) == 0 && e.find('\n') != std::string::npos) {
        calls.push_back(e.substr(0, e.find('\n')) + ")");
        continue;
      }
      calls.push_back(waited ? e : e.substr(0, e.find('(')));
    }
    return calls;
  }

  bool Enabled(int id) const { return dlg().IsControlEnabled(id); }
  std::string Text(int id) const { return GetControlText(dlg(), id); }
  std::vector<std::string> TriggerEntries() const {
    std::vector<std::string> items;
    for (int i = 0; i < ComboGetCount(dlg(), CCaptureDlg::kIdc_TriggerMode); ++i) {
      items.push_back(ComboGetItemText(dlg(), CCaptureDlg::kIdc_TriggerMode, i));
    }
    return items;
  }

  testsupport::Harness h;
  testsupport::FakeWorld& world = h.world;
  testsupport::ScriptedUi& ui = h.ui;
  TempDir files;

 private:
  CCaptureDlg* dlg_ = nullptr;
  platform::DialogDriver* driver_ = nullptr;
  int fileCount_ = 0;
};

// Operation names of log entries ("Grab(normal)" gives "Grab").
inline std::vector<std::string> Names(const std::vector<std::string>& entries) {
  std::vector<std::string> names;
  for (const std::string& e : entries) names.push_back(e.substr(0, e.find('(')));
  return names;
}

inline const char* const kErrorTitle = "エラー";
inline const char* const kRangeMessage = "1 から 250 までの整数を入力してください。";

}  // namespace captest
