#pragma once

#include <cstdint>
#include <vector>

#include "platform/templates.h"

namespace resources {

// The dialog templates the program carries.
platform::DialogTemplate AboutDialogTemplate();      // 100
platform::DialogTemplate CaptureDialogTemplate();    // 102
platform::DialogTemplate TermsDialogTemplate();      // 136
platform::DialogTemplate VideoFileDialogTemplate();  // 137
platform::DialogTemplate RecordDialogTemplate();     // 140

// The image view's initial property data (control 1000 of the capture dialog),
// in the view's own key=value text.
std::vector<std::uint8_t> ImageViewInitData();

}  // namespace resources
