#pragma once

namespace bench {

// Heap allocations (malloc, calloc, realloc, and so every operator new) the
// whole process made since it started, on any thread.
long long Allocations();

}  // namespace bench
