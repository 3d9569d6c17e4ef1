/*
 * Runs the capture dialog for a test by queueing scripts in ui and then starting the application,
 * or the dialog alone, which plays them. Everything must be queued before the run, because the run
 * is synchronous and a dialog that finds no script is just closed. The body's script shares one
 * flag with BodyRan(), which tells a test whether the dialog ever opened.
 */
#include "support/harness.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "capture/terms_dlg.h"
#include "capture/video_file_dlg.h"
#include "platform/messages.h"

namespace testsupport {

std::string SampleFile(std::string_view name) {
  return (std::filesystem::path(ZC9_SAMPLES_DIR) / std::string(name)).string();
}

Harness::Harness() : app_(std::make_unique<CCaptureApp>()) {}

Harness::~Harness() = default;

void Harness::AgreeToTerms() {
  ui.OnModal(CTermsDlg::kTemplateId,
             [](platform::Dialog& terms) { platform::DialogDriver(terms).Click(platform::kIdOk); });
}

void Harness::AnswerVideoFile(std::optional<std::string> path) {
  ui.OnModal(CVideoFileDlg::kTemplateId, [path = std::move(path)](platform::Dialog& dialog) {
    platform::DialogDriver user(dialog);
    if (!path) {
      user.Close();
      return;
    }
    user.SetEditText(CVideoFileDlg::kIdc_Path, *path);
    user.Click(platform::kIdOk);
  });
}

std::string Harness::VideoFile(std::string_view content, std::string_view name) {
  // The folder is made on first use and kept, so a second file of the same name replaces the
  // first.
  if (!folder_) folder_ = std::make_unique<QTemporaryDir>();
  const std::filesystem::path path = std::filesystem::path(folder_->path().toStdString()) / std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return path.string();
}

void Harness::QueueBody(Body body) {
  // Cleared on queueing, so a start that never reaches the capture dialog doesn't report an
  // earlier run.
  bodyRan_ = false;
  ui.OnModal(CCaptureDlg::kTemplateId, [this, body = std::move(body)](platform::Dialog& dialog) {
    bodyRan_ = true;
    platform::DialogDriver user(dialog);
    if (body) body(static_cast<CCaptureDlg&>(dialog), user);
  });
}

bool Harness::Start(Body body) {
  QueueBody(std::move(body));
  return app_->StartApplication();
}

int Harness::RunDialog(Body body) {
  QueueBody(std::move(body));
  app_->EnableControlContainer();
  CCaptureDlg dialog;
  // The dialog lives in this stack frame, so the application's pointer to it is cleared before
  // returning.
  app_->SetMainDialog(&dialog);
  const int result = dialog.RunModal();
  app_->SetMainDialog(nullptr);
  return result;
}

bool Harness::OpenWith(std::string path, Body body) {
  AgreeToTerms();
  AnswerVideoFile(std::move(path));
  return Start(std::move(body));
}

bool Harness::OpenWithoutDevice(Body body) {
  AgreeToTerms();
  AnswerVideoFile(std::nullopt);
  return Start(std::move(body));
}

}  // namespace testsupport
