#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "msgcore/platform/LargeBuffer.h"
#include "msgtool/HeapPolicy.h"

namespace msgtool {
namespace {

// The block PreferHugePages keeps before the heap's huge pages; held here, so that no
// compiler drops the allocation.
void* volatile keptBelowHugePages = nullptr;

}  // namespace

void PreferHugePages() {
  // Buffers of up to 32 MiB (the largest this allocator allows) come from the heap,
  // which grows 256 MiB at a time and never shrinks.
  constexpr int kHeapStep = 256 << 20;
  constexpr size_t kProbe = 256 << 10;  // more than a fresh heap holds: it grows by a step
  constexpr uintptr_t kHugePage = msg::kHugePageSize;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, kHeapStep);
  mallopt(M_TRIM_THRESHOLD, kHeapStep * 2);
  void* first = std::malloc(kProbe);
  const auto begin = reinterpret_cast<uintptr_t>(first);
  const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
  std::free(first);
  // Huge pages start at the first 2 MiB boundary past what the heap has touched (its
  // bookkeeping, just past `first`). The heap before the boundary is taken by one block
  // that is never freed nor touched, so that every buffer after it lies where huge
  // pages can back it.
  constexpr uintptr_t kGap = 4096;
  const uintptr_t from = (begin + kProbe + kGap + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = end & ~(kHugePage - 1);
  if (to <= from) return;
  keptBelowHugePages = std::malloc(from - begin - kGap);
  ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace msgtool
