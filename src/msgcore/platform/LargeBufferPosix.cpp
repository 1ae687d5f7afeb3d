#include "msgcore/platform/LargeBuffer.h"

#include <sys/mman.h>

namespace msg {
namespace {

constexpr uintptr_t kHugePage = kHugePageSize;
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;  // Linux's value; older C libraries do not name it
#endif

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

}  // namespace msg
