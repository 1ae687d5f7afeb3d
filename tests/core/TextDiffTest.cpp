// The diff behind Save: what it keeps is a common subsequence of both texts, and as
// long as any (every unchanged run is found, not only the common ends).
#include "msgcore/TextDiff.h"

#include <gtest/gtest.h>

#include <random>

using msg::MatchUnchanged;

namespace {

using Seq = std::vector<uint32_t>;

size_t LcsLength(const Seq& a, const Seq& b) {
  std::vector<std::vector<size_t>> dp(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j)
      dp[i][j] = a[i - 1] == b[j - 1] ? dp[i - 1][j - 1] + 1 : std::max(dp[i - 1][j], dp[i][j - 1]);
  return dp[a.size()][b.size()];
}

// The match pairs equal elements, in order, each element of b at most once.
size_t CheckedKept(const Seq& a, const Seq& b, const std::vector<std::ptrdiff_t>& match) {
  EXPECT_EQ(match.size(), a.size());
  std::ptrdiff_t last = -1;
  size_t kept = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (match[i] < 0) continue;
    EXPECT_GT(match[i], last);
    EXPECT_LT(static_cast<size_t>(match[i]), b.size());
    EXPECT_EQ(a[i], b[static_cast<size_t>(match[i])]);
    last = match[i];
    ++kept;
  }
  return kept;
}

TEST(TextDiff, KeepsEveryUnchangedRun) {
  // "abcXdefYghi" -> "abcdeZfghi": the runs in the middle are found, not just the ends.
  Seq a = {'a', 'b', 'c', 'X', 'd', 'e', 'f', 'Y', 'g', 'h', 'i'};
  Seq b = {'a', 'b', 'c', 'd', 'e', 'Z', 'f', 'g', 'h', 'i'};
  auto match = MatchUnchanged(a, b);
  EXPECT_EQ(match, (std::vector<std::ptrdiff_t>{0, 1, 2, -1, 3, 4, 6, -1, 7, 8, 9}));
}

TEST(TextDiff, EmptySides) {
  EXPECT_EQ(MatchUnchanged({}, {1, 2}), (std::vector<std::ptrdiff_t>{}));
  EXPECT_EQ(MatchUnchanged({1, 2}, {}), (std::vector<std::ptrdiff_t>{-1, -1}));
}

TEST(TextDiff, RandomEditsKeepALongestCommonSubsequence) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    Seq a(rng() % 40);
    for (auto& x : a) x = rng() % 4;
    Seq b = a;
    for (int e = static_cast<int>(rng() % 8); e > 0; --e) {
      const size_t at = b.empty() ? 0 : rng() % (b.size() + 1);
      switch (rng() % 3) {
        case 0:
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), rng() % 4);
          break;
        case 1:
          if (at < b.size()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        default:
          if (at < b.size()) b[at] = rng() % 4;
          break;
      }
    }
    auto match = MatchUnchanged(a, b);
    EXPECT_EQ(CheckedKept(a, b, match), LcsLength(a, b)) << "round " << round;
  }
}

TEST(TextDiff, TooManyEditsReplaceTheMiddleWhole) {
  Seq a = {9, 1, 2, 3, 4, 5, 9};
  Seq b = {9, 5, 4, 3, 2, 1, 9};
  auto match = MatchUnchanged(a, b, 2);
  EXPECT_EQ(CheckedKept(a, b, match), 2u);  // only the common ends
  EXPECT_EQ(match.front(), 0);
  EXPECT_EQ(match.back(), 6);
}

}  // namespace
