// The diff behind Save: what it keeps is a common subsequence of both texts, and as
// long as any (every unchanged run is found, not only the common ends).
#include "msgcore/edit/TextDiff.h"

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
  for (int round = 0; round < 360; ++round) {
    // Most rounds small; the last ones long, with edits enough to cut the search
    // several times over.
    const bool longRound = round >= 300;
    Seq a(rng() % (longRound ? 400 : 40));
    for (auto& x : a) x = rng() % 4;
    Seq b = a;
    for (int e = static_cast<int>(rng() % (longRound ? 200 : 8)); e > 0; --e) {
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

// Large edits: longer texts with many more edits than the exact search follows.
// Whatever the search gives up on, what it keeps is still a common subsequence, and
// a character that occurs once on each side amid unrelated text is kept.
TEST(TextDiff, BeyondTheExactBoundKeepsAnchorsAndStaysValid) {
  std::mt19937 rng(777);
  auto random = [&](size_t n, uint32_t letters) {
    Seq s(n);
    for (auto& x : s) x = static_cast<uint32_t>(rng() % letters);
    return s;
  };
  for (int round = 0; round < 40; ++round) {
    Seq a = random(300, 2), b = random(300, 2);
    a.push_back(7);
    b.push_back(7);
    const Seq tailA = random(300, 3), tailB = random(250, 3);
    a.insert(a.end(), tailA.begin(), tailA.end());
    b.insert(b.end(), tailB.begin(), tailB.end());
    for (size_t steps : {size_t{1}, size_t{4}, size_t{16}}) {
      auto match = MatchUnchanged(a, b, steps);
      CheckedKept(a, b, match);
      EXPECT_EQ(match[300], 300) << "round " << round << ", " << steps << " steps";
    }
  }
}

// Everything around one character replaced by letters the old text never had: 4,400
// edits, and the character is still found.
TEST(TextDiff, OneSidedElementsCostNoSearch) {
  Seq a(1100, 'A'), b(1100, 'C');
  a.push_back(0x53D1);
  b.push_back(0x53D1);
  a.insert(a.end(), 1100, 'B');
  b.insert(b.end(), 1100, 'D');
  auto match = MatchUnchanged(a, b);
  EXPECT_EQ(CheckedKept(a, b, match), 1u);
  EXPECT_EQ(match[1100], 1100);
}

}  // namespace
