#pragma once

// The image types the program writes, as the save dialog and the recording
// dialog's folder choice both list them. The bitmap entry stays first: it is
// the type chosen when a dialog opens.
inline constexpr const char* kImageFileFilter =
    "bitmap file(*.bmp)|*.bmp|PNG file(*.png)|*.png|TIFF file(*.tif;*.tiff)|*.tif;*.tiff||";
