#pragma once

namespace imaging {

// Registers the imaging components (camera, buffers, file, stopwatch, geometry
// values) for creation and the image view as a hosted control kind.
void RegisterImagingComponents();

}  // namespace imaging
