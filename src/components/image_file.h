#pragma once

#include <cstdint>
#include <string>

#include "base/component.h"
#include "base/counted_string.h"
#include "components/image_buffer.h"

namespace components {

// Writes a buffer's image to a file.
class IImageFile : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IImageFile";
  virtual platform::Status raw_SetFileName(const platform::CountedString& path) = 0;
  // Takes no path, so the file name must have been set before.
  virtual platform::Status raw_Save(IImageBuffer* buffer) = 0;
  virtual platform::Status raw_GetErrorCode(std::int32_t* code) = 0;
  // The reason of the latest failure in words, as GetErrorCode's number is;
  // empty before any failure.
  virtual platform::Status raw_GetErrorText(platform::CountedString* text) = 0;

  void SetFileName(const platform::CountedString& path) { platform::Check(raw_SetFileName(path)); }
  // The status tells only that saving failed; the reason stays with this object, so keep it until
  // GetErrorCode and GetErrorText have been asked.
  void Save(IImageBuffer* buffer) { platform::Check(raw_Save(buffer)); }
  std::int32_t GetErrorCode() {
    std::int32_t v = 0;
    platform::Check(raw_GetErrorCode(&v));
    return v;
  }
  std::string GetErrorText() {
    platform::CountedString v;
    platform::Check(raw_GetErrorText(&v));
    return v.ToText();
  }

 protected:
  ~IImageFile() = default;
};

// Times one capture.
class IStopWatch : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "ZC9.IStopWatch";
  virtual platform::Status raw_Start() = 0;
  virtual platform::Status raw_GetElapsed(double* milliseconds) = 0;

  void Start() { platform::Check(raw_Start()); }
  // There is no stop operation: the moment of this call decides what is measured.
  double GetElapsed() {
    double v = 0;
    platform::Check(raw_GetElapsed(&v));
    return v;
  }

 protected:
  ~IStopWatch() = default;
};

}  // namespace components
