#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Memory for whole frames. A copy of a frame that has gone cold in the
// caches spends much of its time walking page tables: a 2048 x 1088 frame
// spans over five hundred small pages. A block of two megabytes or more
// starts on a huge-page boundary and asks the kernel to back its whole huge
// pages with huge pages (where the system allows it; otherwise it is plain
// memory). The tail past the last whole huge page stays in small pages, so
// a block takes no more memory than it asks for.
//
// Zeroed; null when there is no memory. Free with FreeFrameBlock.
std::uint8_t* AllocateFrameBlock(std::size_t bytes) noexcept;
void FreeFrameBlock(void* block) noexcept;

}  // namespace platform
