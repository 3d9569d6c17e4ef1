#pragma once

// The tags that tell a reader how deep the samples of a 16-bit grey image
// really are (a 12-bit camera's 0 .. 4095): PNG's sBIT chunk and TIFF's
// MaxSampleValue. The samples stay as they are; a viewer that knows the tag
// can scale them for the screen, and any reader can see what they span.

#include <cstdint>
#include <vector>

namespace imaging {

// Adds an sBIT chunk of `bits` (1 .. 16) after the IHDR chunk of a greyscale
// PNG file. False, and the bytes unchanged, when they are not such a file.
bool AddPngSignificantBits(std::vector<std::uint8_t>& png, int bits);

// Gives the first image of a TIFF file the tag MaxSampleValue (281) of
// `maxValue`, replacing one it has: its directory is written again at the
// file's end with the tag among the others, and the header points to it.
// False, and the bytes unchanged, when they are not a TIFF file this can read.
bool AddTiffMaxSampleValue(std::vector<std::uint8_t>& tiff, std::uint16_t maxValue);

}  // namespace imaging
