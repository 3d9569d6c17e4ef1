#pragma once

// Shared by the files that call Aravis (and so include nothing of Qt).

#include <arv.h>

#include "genicam/aravis/gv_access_guard.h"

namespace genicam {

// The place an Aravis call reports its failure in. Fresh() empties it before
// each call that may set it, so no call ever gets an error that is already
// set (or freed); the slot frees what is left when it goes.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() { g_clear_error(&error_); }

  GError** Fresh() {
    g_clear_error(&error_);
    return &error_;
  }
  explicit operator bool() const { return error_ != nullptr; }
  bool CameraLost() const { return IsCameraLostError(error_); }
  const char* message() const { return error_ && error_->message ? error_->message : "不明なエラー"; }

 private:
  GError* error_ = nullptr;
};

}  // namespace genicam
