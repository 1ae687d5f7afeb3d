#include "msgcore/edit/TextDiff.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace msg {
namespace {

using Index = std::ptrdiff_t;

// A stretch still to be matched: a[xoff, xlim) against b[yoff, ylim). `anchor` is
// false inside a stretch left nearly whole by the anchors of an earlier one: looking
// for anchors again costs a sort and would only find as few.
struct Stretch {
  Index xoff, xlim, yoff, ylim;
  bool anchor = true;
};

// Points that cut a stretch into a[xoff, x) against b[yoff, y), then a[x, x2) against
// b[y, y2), then the rest; the middle piece is empty when the two points are one.
// `exact` when a longest common subsequence of the stretch passes through them.
struct Cut {
  Index x, y, x2, y2;
  bool exact;
};

class Matcher {
 public:
  Matcher(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Index steps)
      : a_(a),
        b_(b),
        steps_(steps),
        offset_(static_cast<Index>(b.size()) + 1),
        forward_(a.size() + b.size() + 3),
        backward_(a.size() + b.size() + 3),
        kept_(a.size(), -1) {}

  // For every element of a, the index of the element of b it is kept as, or -1.
  std::vector<Index> Run() {
    // A stack of stretches rather than recursion: anchors can cut a stretch into many.
    std::vector<Stretch> todo{{0, static_cast<Index>(a_.size()), 0, static_cast<Index>(b_.size())}};
    while (!todo.empty()) {
      Stretch s = todo.back();
      todo.pop_back();
      while (s.xoff < s.xlim && s.yoff < s.ylim && At(a_, s.xoff) == At(b_, s.yoff)) {
        Keep(s.xoff++, s.yoff++);
      }
      while (s.xoff < s.xlim && s.yoff < s.ylim && At(a_, s.xlim - 1) == At(b_, s.ylim - 1)) {
        Keep(--s.xlim, --s.ylim);
      }
      if (s.xoff == s.xlim || s.yoff == s.ylim) continue;
      const Cut cut = MiddleSnake(s);
      if (!cut.exact && s.anchor && SplitAtAnchors(s, todo)) continue;
      // Every piece must be smaller than the stretch, or the work would not end.
      const bool inside = s.xoff <= cut.x && cut.x <= cut.x2 && cut.x2 <= s.xlim &&
                          s.yoff <= cut.y && cut.y <= cut.y2 && cut.y2 <= s.ylim &&
                          cut.x + cut.y < s.xlim + s.ylim && cut.x2 + cut.y2 > s.xoff + s.yoff &&
                          (cut.x + cut.y > s.xoff + s.yoff || cut.x2 + cut.y2 < s.xlim + s.ylim);
      if (!inside) continue;  // the stretch counts as replaced whole
      // The pieces of an exact cut need fewer edits, those of a given-up search not;
      // anchors are looked for once along such a chain of cuts, or its sorts would
      // pile up.
      const bool anchor = s.anchor && cut.exact;
      todo.push_back({s.xoff, cut.x, s.yoff, cut.y, anchor});
      todo.push_back({cut.x, cut.x2, cut.y, cut.y2, anchor});
      todo.push_back({cut.x2, s.xlim, cut.y2, s.ylim, anchor});
    }
    return std::move(kept_);
  }

 private:
  static uint32_t At(const std::vector<uint32_t>& v, Index i) { return v[static_cast<size_t>(i)]; }
  void Keep(Index x, Index y) { kept_[static_cast<size_t>(x)] = y; }
  // The furthest x reached on diagonal k = x - y, from the start and from the end.
  Index& F(Index k) { return forward_[static_cast<size_t>(k + offset_)]; }
  Index& B(Index k) { return backward_[static_cast<size_t>(k + offset_)]; }

  // Myers' search from both ends of a stretch whose first and last elements differ,
  // one edit step at a time, until the two paths meet on a diagonal: the meeting point
  // cuts the stretch into halves of about half the edits each. After `steps_` steps
  // the search gives up and returns the point that one of the paths got furthest to.
  Cut MiddleSnake(const Stretch& s) {
    const Index dmin = s.xoff - s.ylim, dmax = s.xlim - s.yoff;
    const Index fmid = s.xoff - s.yoff, bmid = s.xlim - s.ylim;
    const bool odd = ((fmid - bmid) & 1) != 0;
    constexpr Index kUnreached = std::numeric_limits<Index>::max();
    Index fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    F(fmid) = s.xoff;
    B(bmid) = s.xlim;
    for (Index step = 1;; ++step) {
      // Forward: the diagonals reachable in `step` edits; the two just outside them
      // are marked unreached.
      if (fmin > dmin) {
        F(--fmin - 1) = -1;
      } else {
        ++fmin;
      }
      if (fmax < dmax) {
        F(++fmax + 1) = -1;
      } else {
        --fmax;
      }
      for (Index d = fmax; d >= fmin; d -= 2) {
        const Index lo = F(d - 1), hi = F(d + 1);
        Index x = lo < hi ? hi : lo + 1;
        Index y = x - d;
        while (x < s.xlim && y < s.ylim && At(a_, x) == At(b_, y)) {
          ++x;
          ++y;
        }
        F(d) = x;
        if (odd && bmin <= d && d <= bmax && B(d) <= x) return {x, y, x, y, true};
      }
      // Backward, the same from the end.
      if (bmin > dmin) {
        B(--bmin - 1) = kUnreached;
      } else {
        ++bmin;
      }
      if (bmax < dmax) {
        B(++bmax + 1) = kUnreached;
      } else {
        --bmax;
      }
      for (Index d = bmax; d >= bmin; d -= 2) {
        const Index lo = B(d - 1), hi = B(d + 1);
        Index x = lo < hi ? lo : hi - 1;
        Index y = x - d;
        while (x > s.xoff && y > s.yoff && At(a_, x - 1) == At(b_, y - 1)) {
          --x;
          --y;
        }
        B(d) = x;
        if (!odd && fmin <= d && d <= fmax && x <= F(d)) return {x, y, x, y, true};
      }
      if (step >= steps_) return FurthestPoint(s, fmin, fmax, bmin, bmax);
    }
  }

  // The points the two paths got furthest to, each the one that leaves the least of
  // the stretch behind it; when they cross, the better of the two alone.
  Cut FurthestPoint(const Stretch& s, Index fmin, Index fmax, Index bmin, Index bmax) {
    Index fBest = -1, fx = s.xoff;
    for (Index d = fmax; d >= fmin; d -= 2) {
      Index x = std::min(F(d), s.xlim);
      Index y = x - d;
      if (y > s.ylim) {
        x = s.ylim + d;
        y = s.ylim;
      }
      if (x + y > fBest) {
        fBest = x + y;
        fx = x;
      }
    }
    Index bBest = std::numeric_limits<Index>::max(), bx = s.xlim;
    for (Index d = bmax; d >= bmin; d -= 2) {
      Index x = std::max(B(d), s.xoff);
      Index y = x - d;
      if (y < s.yoff) {
        x = s.yoff + d;
        y = s.yoff;
      }
      if (x + y < bBest) {
        bBest = x + y;
        bx = x;
      }
    }
    const Index fy = fBest - fx, by = bBest - bx;
    if (fx <= bx && fy <= by) return {fx, fy, bx, by, false};
    if ((s.xlim + s.ylim) - bBest < fBest - (s.xoff + s.yoff)) return {fx, fy, fx, fy, false};
    return {bx, by, bx, by, false};
  }

  // Keeps the elements that occur exactly once in each side of the stretch, as many of
  // them as stand in the same order on both sides, and queues the stretches between
  // them. False when there is none.
  bool SplitAtAnchors(const Stretch& s, std::vector<Stretch>& todo) {
    std::vector<std::pair<uint32_t, Index>> xs, ys;
    xs.reserve(static_cast<size_t>(s.xlim - s.xoff));
    ys.reserve(static_cast<size_t>(s.ylim - s.yoff));
    for (Index x = s.xoff; x < s.xlim; ++x) xs.emplace_back(At(a_, x), x);
    for (Index y = s.yoff; y < s.ylim; ++y) ys.emplace_back(At(b_, y), y);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    std::vector<std::pair<Index, Index>> pairs;  // (x, y), by x
    for (size_t i = 0, j = 0; i < xs.size() && j < ys.size();) {
      const uint32_t value = std::min(xs[i].first, ys[j].first);
      size_t iEnd = i, jEnd = j;
      while (iEnd < xs.size() && xs[iEnd].first == value) ++iEnd;
      while (jEnd < ys.size() && ys[jEnd].first == value) ++jEnd;
      if (iEnd - i == 1 && jEnd - j == 1) pairs.emplace_back(xs[i].second, ys[j].second);
      i = iEnd;
      j = jEnd;
    }
    if (pairs.empty()) return false;
    std::sort(pairs.begin(), pairs.end());

    // The longest run of pairs rising in y too (patience sorting): tails[n] is the pair
    // that ends the best run of n + 1 found so far with the smallest y.
    std::vector<size_t> tails;
    std::vector<size_t> before(pairs.size(), pairs.size());
    for (size_t p = 0; p < pairs.size(); ++p) {
      const auto at = std::lower_bound(tails.begin(), tails.end(), pairs[p].second,
                                       [&](size_t t, Index y) { return pairs[t].second < y; });
      if (at != tails.begin()) before[p] = *(at - 1);
      if (at == tails.end()) {
        tails.push_back(p);
      } else {
        *at = p;
      }
    }
    // Each piece left is searched again; one that is most of the stretch is not
    // anchored again, so that the sorts cannot pile up.
    const Index size = (s.xlim - s.xoff) + (s.ylim - s.yoff);
    auto queue = [&](Index xoff, Index xlim, Index yoff, Index ylim) {
      todo.push_back({xoff, xlim, yoff, ylim, 4 * ((xlim - xoff) + (ylim - yoff)) <= 3 * size});
    };
    Index xlim = s.xlim, ylim = s.ylim;
    for (size_t p = tails.back(); p != pairs.size(); p = before[p]) {
      const auto [x, y] = pairs[p];
      Keep(x, y);
      queue(x + 1, xlim, y + 1, ylim);
      xlim = x;
      ylim = y;
    }
    queue(s.xoff, xlim, s.yoff, ylim);
    return true;
  }

  const std::vector<uint32_t>& a_;
  const std::vector<uint32_t>& b_;
  const Index steps_;
  const Index offset_;
  std::vector<Index> forward_;
  std::vector<Index> backward_;
  std::vector<Index> kept_;
};

}  // namespace

std::vector<std::ptrdiff_t> MatchUnchanged(const std::vector<uint32_t>& a,
                                           const std::vector<uint32_t>& b, size_t exactSteps) {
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
  if (prefix + suffix == a.size() || prefix + suffix == b.size()) return match;

  // The middles without the elements that have no equal on the other side: they can
  // never be kept, and left in they would only lengthen the search.
  auto valuesOf = [](const std::vector<uint32_t>& v, size_t begin, size_t end) {
    std::vector<uint32_t> values(v.begin() + static_cast<Index>(begin),
                                 v.begin() + static_cast<Index>(end));
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
  };
  const std::vector<uint32_t> inA = valuesOf(a, prefix, a.size() - suffix);
  const std::vector<uint32_t> inB = valuesOf(b, prefix, b.size() - suffix);
  std::vector<uint32_t> restA, restB;
  std::vector<size_t> whereA, whereB;
  for (size_t i = prefix; i < a.size() - suffix; ++i) {
    if (!std::binary_search(inB.begin(), inB.end(), a[i])) continue;
    restA.push_back(a[i]);
    whereA.push_back(i);
  }
  for (size_t j = prefix; j < b.size() - suffix; ++j) {
    if (!std::binary_search(inA.begin(), inA.end(), b[j])) continue;
    restB.push_back(b[j]);
    whereB.push_back(j);
  }
  if (restA.empty()) return match;

  const auto steps =
      static_cast<Index>(std::clamp<size_t>(exactSteps, 1, restA.size() + restB.size()));
  const std::vector<Index> kept = Matcher(restA, restB, steps).Run();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] >= 0) {
      match[whereA[i]] = static_cast<std::ptrdiff_t>(whereB[static_cast<size_t>(kept[i])]);
    }
  }
  return match;
}

}  // namespace msg
