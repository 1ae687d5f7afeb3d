#include "msgcore/LargeBuffer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace msg {
namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Asks for huge pages over the whole huge pages inside an allocation; the advice is a
// hint, and a system that does not take it leaves the memory as it was.
void AdviseHugePages(const uint8_t* data, size_t capacity) {
  if (capacity < 2 * kHugePage) return;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + capacity) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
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
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, kHeapStep);
  mallopt(M_TRIM_THRESHOLD, kHeapStep * 2);
  void* first = std::malloc(kHugePage);  // more than the heap holds: it grows by a step
  const auto begin = reinterpret_cast<uintptr_t>(first);
  const auto end = reinterpret_cast<uintptr_t>(::sbrk(0));
  std::free(first);
  const uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = end & ~(kHugePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace msg
