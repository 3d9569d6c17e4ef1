#include "imaging/error_text.h"

#include "platform/component.h"

namespace imaging {
namespace {

platform::CountedString ToCounted(const std::string& text) {
  try {
    return platform::CountedString::FromText(text);
  } catch (const platform::ComponentError&) {
    std::string ascii = text;
    for (char& c : ascii) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return platform::CountedString::FromText(ascii);
  }
}

}  // namespace

platform::Status GiveErrorText(const std::string& error, platform::CountedString* text) {
  if (!text) return platform::E_POINTER;
  try {
    *text = ToCounted(error);
  } catch (...) {
    return platform::E_OUTOFMEMORY;
  }
  return platform::S_OK;
}

}  // namespace imaging
