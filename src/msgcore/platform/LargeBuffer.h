#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace msg {

// An allocator whose containers leave new elements of a trivial type uninitialised
// (default-initialised) on resize: a buffer about to be filled by a read or a decoder
// is not zero-filled first, which would touch every page twice.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this), p,
                                                        std::forward<Args>(args)...);
  }
};

// Bytes that are written before they are read: a resize leaves the new bytes as they
// are, so whoever grows the buffer fills what it grew.
using ByteBuffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// The huge page that large buffers are laid out for (x86-64 Linux's 2 MiB).
inline constexpr size_t kHugePageSize = size_t{2} << 20;

// Gives `buffer` room for `size` bytes, asking the system to back the room with huge
// pages where it can: on a machine where each page fault costs microseconds, a
// megabytes-large buffer otherwise spends more time faulting its pages in than being
// filled. Only the capacity changes; the bytes are untouched.
void ReserveLarge(std::vector<uint8_t>& buffer, size_t size);
void ReserveLarge(ByteBuffer& buffer, size_t size);

}  // namespace msg
