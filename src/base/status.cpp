#include "base/status.h"

#include <cstdio>

namespace platform {

std::string FormatStatus(Status s) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(s));
  return text;
}

ComponentError::ComponentError(Status status, std::string description)
    : std::runtime_error("component error " + FormatStatus(status)),
      status_(status),
      description_(std::move(description)) {}

}  // namespace platform
