#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace msg {

// How many edit steps Myers' search takes from each end of a stretch before it stops
// looking for the best match there: stretches up to twice this many insertions and
// deletions are matched exactly.
inline constexpr size_t kExactDiffSteps = 512;

// For every element of `a`, the index in `b` of the element it is kept as, or -1 when
// it was removed. The kept elements are a common subsequence of both texts, found in
// space linear in their lengths by Myers' middle-snake search: a longest one, as long
// as no stretch needs more than 2 × `exactSteps` insertions and deletions. Elements
// that occur on one side only are set aside first, so a text replaced around the
// characters it keeps costs no search. A stretch beyond the bound is split at the
// elements that occur exactly once on each side, in the order both sides agree on;
// without such an anchor, at the points the searches from either end got furthest to.
// Every piece is then searched on its own, and the time stays about (N + M) ×
// `exactSteps` at worst.
std::vector<std::ptrdiff_t> MatchUnchanged(const std::vector<uint32_t>& a,
                                           const std::vector<uint32_t>& b,
                                           size_t exactSteps = kExactDiffSteps);

}  // namespace msg
