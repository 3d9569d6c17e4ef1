#pragma once

#include <string>

#include "base/counted_string.h"
#include "base/status.h"

namespace imaging {

// A component's GetErrorText: the text of its latest error as a counted
// string; bytes that are not UTF-8 (a settings file in another code page, a
// value cut short) become '?' rather than failing.
platform::Status GiveErrorText(const std::string& error, platform::CountedString* text);

}  // namespace imaging
