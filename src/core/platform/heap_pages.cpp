#include "core/platform/heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace voluminar {
namespace {

constexpr std::size_t kHeapStep = 64u << 20;
constexpr std::uintptr_t kHugePage = 2u << 20;
// Below the allocator's mmap threshold, so the blocks come from the heap itself.
constexpr std::size_t kProbeBlock = 96u << 10;
constexpr std::size_t kMaxProbes = 64;

}  // namespace

void PreferHugeHeapPages() {
  mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kHeapStep));

  // Take small blocks until the heap has grown once: with the pad set, that growth is a
  // whole step, which can then be advised. An allocator that does not use the heap (a
  // sanitizer's) never moves the break, and nothing is advised.
  char* const start = static_cast<char*>(sbrk(0));
  std::vector<void*> probes;
  probes.reserve(kMaxProbes);
  char* top = start;
  while (top == start && probes.size() < kMaxProbes) {
    void* block = std::malloc(kProbeBlock);
    if (!block) break;
    probes.push_back(block);
    top = static_cast<char*>(sbrk(0));
  }
  if (top > start) {
    const auto grownFrom = reinterpret_cast<std::uintptr_t>(start);
    char* const begin = reinterpret_cast<char*>((grownFrom + kHugePage - 1) & ~(kHugePage - 1));
    if (begin < top) madvise(begin, static_cast<std::size_t>(top - begin), MADV_HUGEPAGE);
  }
  for (void* block : probes) std::free(block);
}

}  // namespace voluminar
