#pragma once

// Which code converts pixels: the one place that asks the processor whether
// it has AVX2. The camera's frame conversions (pixel_formats), the view's
// rows (view_frame, screen_rows) and the view's histogram all choose through
// UseAvx2.

#if defined(__x86_64__) && defined(__GNUC__)
// The build has AVX2 code beside the common one.
#define ZC9_AVX2_CODE 1
#endif

namespace imaging {

// kBest is the widest code the processor runs: AVX2, and AVX-512 (F, BW, VBMI)
// in the loops that have it, else the scalar loop; the others are there to
// compare them (kAvx2: AVX2 alone).
enum class RowPath { kBest, kScalar, kAvx2, kAvx512 };

// Whether this build and this processor can run `path`.
bool RowPathAvailable(RowPath path);

// Whether the AVX2 code is to run for `path`: it was asked for, or is the
// best, and the processor has it (AVX-512 code runs beside AVX2's).
bool UseAvx2(RowPath path);

// Whether the loops that have AVX-512 code run it for `path`.
bool UseAvx512(RowPath path);

}  // namespace imaging
