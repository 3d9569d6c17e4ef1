// Counts the process's heap allocations: the benchmark program's own malloc,
// calloc, realloc, the aligned ones and free stand in for the C library's
// (the shared libraries' calls come here too) and pass each call on to it.
// Large blocks are kept in a table of their own while they live.
#include "alloc_count.h"

#include <malloc.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);                           // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size);        // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* p, std::size_t size);                 // NOLINT(bugprone-reserved-identifier)
void* __libc_memalign(std::size_t alignment, std::size_t size);  // NOLINT(bugprone-reserved-identifier)
void __libc_free(void* p);                                       // NOLINT(bugprone-reserved-identifier)
}

namespace {

std::atomic<long long> g_allocations{0};

// The large blocks alive, under a spin lock (a mutex may not be safe inside
// malloc); blocks beyond the table's room are not followed.
struct Block {
  void* p = nullptr;
  std::size_t bytes = 0;
};
constexpr std::size_t kSlots = 512;
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
std::array<Block, kSlots> g_blocks;
std::array<Block, kSlots> g_peakBlocks;
long long g_live = 0, g_peak = 0;

class Locked {
 public:
  Locked() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { g_lock.clear(std::memory_order_release); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// A block counts as the bytes asked for: an aligned block's usable size also
// takes in the slack that lines it up, which is never touched.
void Track(void* p, std::size_t bytes) {
  if (!p || bytes < bench::kLargeBlock) return;
  const Locked lock;
  for (Block& b : g_blocks) {
    if (b.p) continue;
    b = {p, bytes};
    g_live += static_cast<long long>(bytes);
    if (g_live > g_peak) {
      g_peak = g_live;
      g_peakBlocks = g_blocks;
    }
    return;
  }
}

void Untrack(void* p) {
  if (!p || malloc_usable_size(p) < bench::kLargeBlock) return;
  const Locked lock;
  for (Block& b : g_blocks) {
    if (b.p != p) continue;
    g_live -= static_cast<long long>(b.bytes);
    b = {};
    return;
  }
}

void* Counted(void* p, std::size_t bytes) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  Track(p, bytes);
  return p;
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) noexcept { return Counted(__libc_malloc(size), size); }
void* calloc(std::size_t count, std::size_t size) noexcept {
  void* p = __libc_calloc(count, size);
  return Counted(p, p ? count * size : 0);
}
void* realloc(void* p, std::size_t size) noexcept {
  Untrack(p);
  return Counted(__libc_realloc(p, size), size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  return Counted(__libc_memalign(alignment, size), size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return Counted(__libc_memalign(alignment, size), size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = Counted(__libc_memalign(alignment, size), size);
  if (!p && size != 0) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) noexcept {
  Untrack(p);
  __libc_free(p);
}
}

long long bench::Allocations() { return g_allocations.load(std::memory_order_relaxed); }

long long bench::LargeLiveBytes() {
  const Locked lock;
  return g_live;
}

long long bench::LargePeakBytes() {
  const Locked lock;
  return g_peak;
}

std::vector<std::size_t> bench::LargeBlocksAtPeak() {
  std::array<Block, kSlots> blocks;
  {
    const Locked lock;
    blocks = g_peakBlocks;
  }
  std::vector<std::size_t> sizes;  // allocated outside the lock
  for (const Block& b : blocks)
    if (b.p) sizes.push_back(b.bytes);
  return sizes;
}

void bench::ResetLargePeak() {
  const Locked lock;
  g_peak = g_live;
  g_peakBlocks = g_blocks;
}
