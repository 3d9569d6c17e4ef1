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

// kBest is AVX2 where the processor has it, else the scalar loop; the others
// are there to compare the two.
enum class RowPath { kBest, kScalar, kAvx2 };

// Whether this build and this processor can run `path`.
bool RowPathAvailable(RowPath path);

// Whether the AVX2 code is to run for `path`: it was asked for, or is the
// best, and the processor has it.
bool UseAvx2(RowPath path);

}  // namespace imaging
