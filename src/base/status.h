#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// A component operation's result: negative is failure.
using Status = std::int32_t;

inline constexpr Status S_OK = 0;
inline constexpr Status S_FALSE = 1;
inline constexpr Status E_NOTIMPL = static_cast<Status>(0x80004001u);
inline constexpr Status E_NOINTERFACE = static_cast<Status>(0x80004002u);
inline constexpr Status E_POINTER = static_cast<Status>(0x80004003u);
inline constexpr Status E_ABORT = static_cast<Status>(0x80004004u);
inline constexpr Status E_FAIL = static_cast<Status>(0x80004005u);
inline constexpr Status E_UNEXPECTED = static_cast<Status>(0x8000FFFFu);
inline constexpr Status E_OUTOFMEMORY = static_cast<Status>(0x8007000Eu);
inline constexpr Status E_INVALIDARG = static_cast<Status>(0x80070057u);
inline constexpr Status CLASS_E_CLASSNOTAVAILABLE = static_cast<Status>(0x80040111u);
inline constexpr Status REGDB_E_CLASSNOTREG = static_cast<Status>(0x80040154u);

inline constexpr bool Failed(Status s) { return s < 0; }
inline constexpr bool Succeeded(Status s) { return s >= 0; }

// "0x80004003": how a status is shown to the user.
std::string FormatStatus(Status s);

// Raised by the wrappers of component operations when the raw operation fails,
// and by an empty component reference.
class ComponentError : public std::runtime_error {
 public:
  explicit ComponentError(Status status, std::string description = {});
  Status status() const { return status_; }
  const std::string& description() const { return description_; }

 private:
  Status status_;
  std::string description_;
};

// Turns a failed status into a raised ComponentError.
inline void Check(Status s) {
  if (Failed(s)) throw ComponentError(s);
}

}  // namespace platform
