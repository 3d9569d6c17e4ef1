#pragma once

namespace bench {

// Heap allocations (malloc, calloc, realloc, the aligned ones, and so every
// operator new and av_malloc) the
// whole process made since it started, on any thread.
long long Allocations();

}  // namespace bench
