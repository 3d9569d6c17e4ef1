#pragma once

namespace imaging {

// Registers the image view as the hosted control kind of the capture dialog's
// control 1000 (components::kImageViewControlKind).
void RegisterImageViewControl();

}  // namespace imaging
