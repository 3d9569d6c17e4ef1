#include "base/frame_block.h"

#include <stdlib.h>

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;
}  // namespace

std::uint8_t* AllocateFrameBlock(std::size_t bytes) noexcept {
  if (bytes < kHugePage) return static_cast<std::uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
  const std::size_t rounded = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
  if (rounded < bytes) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, rounded) != 0) return nullptr;
#if defined(__linux__)
  // Before the first touch, so the pages come in huge from the start. Only
  // a hint: refused, the block is plain memory.
  madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
  std::memset(block, 0, bytes);
  return static_cast<std::uint8_t*>(block);
}

void FreeFrameBlock(void* block) noexcept { std::free(block); }

}  // namespace platform
