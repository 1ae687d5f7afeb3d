#include "msgcore/TextDiff.h"

#include <algorithm>

namespace msg {

std::vector<std::ptrdiff_t> MatchUnchanged(const std::vector<uint32_t>& a,
                                           const std::vector<uint32_t>& b, size_t maxEdits) {
  std::vector<std::ptrdiff_t> match(a.size(), -1);
  size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
    match[prefix] = static_cast<std::ptrdiff_t>(prefix);
    ++prefix;
  }
  size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    match[a.size() - 1 - suffix] = static_cast<std::ptrdiff_t>(b.size() - 1 - suffix);
    ++suffix;
  }
  const auto n = static_cast<std::ptrdiff_t>(a.size() - prefix - suffix);
  const auto m = static_cast<std::ptrdiff_t>(b.size() - prefix - suffix);
  if (n == 0 || m == 0) return match;
  const uint32_t* A = a.data() + prefix;
  const uint32_t* B = b.data() + prefix;

  // v[k + offset] is the furthest x reached on diagonal k = x - y. The diagonals
  // -d..d of v are kept for every edit count d so that the path can be walked back:
  // about D^2 entries, which maxEdits bounds.
  const std::ptrdiff_t maxD =
      std::min<std::ptrdiff_t>(n + m, static_cast<std::ptrdiff_t>(maxEdits));
  const std::ptrdiff_t offset = maxD + 1;
  std::vector<std::ptrdiff_t> v(static_cast<size_t>(2 * maxD + 3), 0);
  std::vector<std::vector<int32_t>> trace;
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= maxD && found < 0; ++d) {
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x;
      if (k == -d || (k != d && v[static_cast<size_t>(k - 1 + offset)] <
                                    v[static_cast<size_t>(k + 1 + offset)])) {
        x = v[static_cast<size_t>(k + 1 + offset)];  // a step down: an insertion
      } else {
        x = v[static_cast<size_t>(k - 1 + offset)] + 1;  // a step right: a deletion
      }
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && A[x] == B[y]) {
        ++x;
        ++y;
      }
      v[static_cast<size_t>(k + offset)] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
    std::vector<int32_t>& slice = trace.emplace_back(static_cast<size_t>(2 * d + 1));
    for (std::ptrdiff_t k = -d; k <= d; ++k) {
      slice[static_cast<size_t>(k + d)] = static_cast<int32_t>(v[static_cast<size_t>(k + offset)]);
    }
  }
  if (found < 0) return match;  // too many edits: the middle is replaced whole

  std::ptrdiff_t x = n, y = m;
  for (std::ptrdiff_t d = found; d > 0; --d) {
    const std::vector<int32_t>& prevSlice = trace[static_cast<size_t>(d - 1)];
    auto prev = [&](std::ptrdiff_t k) { return prevSlice[static_cast<size_t>(k + d - 1)]; };
    const std::ptrdiff_t k = x - y;
    const bool down = k == -d || (k != d && prev(k - 1) < prev(k + 1));
    const std::ptrdiff_t prevK = down ? k + 1 : k - 1;
    const std::ptrdiff_t prevX = prev(prevK);
    const std::ptrdiff_t prevY = prevX - prevK;
    const std::ptrdiff_t startX = down ? prevX : prevX + 1;  // where the snake begins
    while (x > startX) {
      --x;
      --y;
      match[static_cast<size_t>(x) + prefix] = y + static_cast<std::ptrdiff_t>(prefix);
    }
    x = prevX;
    y = prevY;
  }
  while (x > 0 && y > 0) {  // the snake of d = 0
    --x;
    --y;
    match[static_cast<size_t>(x) + prefix] = y + static_cast<std::ptrdiff_t>(prefix);
  }
  return match;
}

}  // namespace msg
