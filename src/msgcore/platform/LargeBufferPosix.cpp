#include "msgcore/platform/LargeBuffer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace msg {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;  // Linux's value; older C libraries do not name it
#endif

// The block PreferHugePages keeps before the heap's huge pages; held here, so that no
// compiler drops the allocation.
void* volatile keptBelowHugePages = nullptr;

// Asks for huge pages over the whole huge pages inside an allocation; the advice is a
// hint, and a system that does not take it leaves the memory as it was.
//
// The allocator writes its bookkeeping just past a block taken from the top of the
// heap, and small blocks may lie just before it. A write like that gives the huge page
// it falls in a table of ordinary pages before the buffer is filled, and every page of
// it then faults in alone: a few hundred faults for each large buffer. So the huge
// pages that the buffer starts and ends in are made whole now (MADV_COLLAPSE, Linux
// 6.1; where nothing was written there yet, or on older systems, the call fails and
// nothing changes).
void AdviseHugePages(const uint8_t* data, size_t capacity) {
  if (capacity < kHugePage) return;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + capacity) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  if (first > begin) ::madvise(reinterpret_cast<void*>(first - kHugePage), kHugePage, kCollapse);
  if (last >= first) ::madvise(reinterpret_cast<void*>(last), kHugePage, kCollapse);
}

}  // namespace

void ReserveLarge(std::vector<uint8_t>& buffer, size_t size) {
  buffer.reserve(size);
  AdviseHugePages(buffer.data(), buffer.capacity());
}

void ReserveLarge(ByteBuffer& buffer, size_t size) {
  buffer.reserve(size);
  AdviseHugePages(buffer.data(), buffer.capacity());
}

void PreferHugePages() {
  // Buffers of up to 32 MiB (the largest this allocator allows) come from the heap,
  // which grows 256 MiB at a time and never shrinks.
  constexpr int kHeapStep = 256 << 20;
  constexpr size_t kProbe = 256 << 10;  // more than a fresh heap holds: it grows by a step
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

}  // namespace msg
