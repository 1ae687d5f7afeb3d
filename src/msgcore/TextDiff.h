#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace msg {

// For every element of `a`, the index in `b` of the element it is kept as, or -1 when
// it was removed: a longest common subsequence, found with Myers' O((N+M)D) method
// after the common prefix and suffix are taken off. Every unchanged run is found, not
// only the ends. When more than `maxEdits` insertions and deletions separate what is
// left in the middle, that middle counts as replaced whole, which bounds the time.
std::vector<std::ptrdiff_t> MatchUnchanged(const std::vector<uint32_t>& a,
                                           const std::vector<uint32_t>& b, size_t maxEdits = 2048);

}  // namespace msg
