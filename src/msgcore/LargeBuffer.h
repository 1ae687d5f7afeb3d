#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace msg {

// Gives `buffer` room for `size` bytes, asking the system to back the room with huge
// pages where it can: on a machine where each page fault costs microseconds, a
// megabytes-large buffer otherwise spends more time faulting its pages in than being
// filled. Only the capacity changes; the bytes are untouched.
void ReserveLarge(std::vector<uint8_t>& buffer, size_t size);

// For a program about to work on one large file: the allocator takes memory from one
// heap, laid out ahead in large steps and backed by huge pages where the system
// allows, and keeps what is freed for reuse instead of returning it. Call once, first
// thing in main; allocations already made stay where they are.
void PreferHugePages();

}  // namespace msg
