#pragma once

#include <cstddef>
#include <vector>

namespace bench {

// Heap allocations (malloc, calloc, realloc, the aligned ones, and so every
// operator new and av_malloc) the
// whole process made since it started, on any thread.
long long Allocations();

// Heap blocks of at least this size are followed one by one: whole images
// and frames, not the small change of the rest of the program.
inline constexpr std::size_t kLargeBlock = 256 * 1024;

// The bytes of the large blocks in use now, and the most there were at once
// since ResetLargePeak (with their sizes at that moment).
long long LargeLiveBytes();
long long LargePeakBytes();
std::vector<std::size_t> LargeBlocksAtPeak();
void ResetLargePeak();

}  // namespace bench
