// The diff behind Save on texts of the longest kind (65,535 characters on each side),
// from the cheap cases to the ones that take the search furthest: texts that share
// their characters but hardly any order, where no character occurs once and every
// stretch runs into the bound on exact search.
//
// Last run (release build, CPU time on the shared 2-core machine, load about 9): one
// character kept amid a rewrite 4 ms; ten 100-character edits 46 ms; the worst cases,
// two unrelated texts, 157 to 188 ms (3,000 characters 159 ms; 2 letters 188 ms; 4
// letters 181 ms; 26 letters 157 ms); halves swapped 52 ms.
#include <benchmark/benchmark.h>

#include <random>

#include "msgcore/edit/TextDiff.h"

namespace {

using Seq = std::vector<uint32_t>;
constexpr size_t kLength = 65535;

Seq Random(uint32_t seed, uint32_t alphabet, size_t length = kLength) {
  std::mt19937 rng(seed);
  Seq s(length);
  for (auto& c : s) c = 0x4E00 + static_cast<uint32_t>(rng() % alphabet);
  return s;
}

void Run(benchmark::State& state, const Seq& a, const Seq& b) {
  size_t kept = 0;
  for (auto _ : state) {
    const std::vector<std::ptrdiff_t> match = msg::MatchUnchanged(a, b);
    kept = static_cast<size_t>(
        std::count_if(match.begin(), match.end(), [](auto m) { return m >= 0; }));
    benchmark::DoNotOptimize(match.data());
  }
  state.counters["kept"] = static_cast<double>(kept);
}

// One character in the middle; everything around it typed anew, in other letters.
void BM_DiffRewrittenAroundOne(benchmark::State& state) {
  Seq a(kLength, 'A'), b(kLength, 'C');
  std::fill(a.begin() + kLength / 2, a.end(), 'B');
  std::fill(b.begin() + kLength / 2, b.end(), 'D');
  a[kLength / 2] = b[kLength / 2] = 0x53D1;
  Run(state, a, b);
}
BENCHMARK(BM_DiffRewrittenAroundOne)->Unit(benchmark::kMillisecond);

// Ten edits of 100 characters spread over the text.
void BM_DiffTenEdits(benchmark::State& state) {
  const Seq a = Random(1, 3000);
  Seq b = a;
  const Seq typed = Random(2, 3000, 100);
  for (size_t e = 0; e < 10; ++e) {
    std::copy(typed.begin(), typed.end(), b.begin() + static_cast<std::ptrdiff_t>(e * 6000 + 300));
  }
  Run(state, a, b);
}
BENCHMARK(BM_DiffTenEdits)->Unit(benchmark::kMillisecond);

// Two unrelated texts over a few thousand characters: many occur once on each side.
void BM_DiffUnrelatedTexts(benchmark::State& state) {
  Run(state, Random(3, 3000), Random(4, 3000));
}
BENCHMARK(BM_DiffUnrelatedTexts)->Unit(benchmark::kMillisecond);

// Two unrelated texts over `range(0)` characters: none occurs once, nothing anchors.
void BM_DiffUnrelatedFewLetters(benchmark::State& state) {
  const auto letters = static_cast<uint32_t>(state.range(0));
  Run(state, Random(5, letters), Random(6, letters));
}
BENCHMARK(BM_DiffUnrelatedFewLetters)->Arg(2)->Arg(4)->Arg(26)->Unit(benchmark::kMillisecond);

// The two halves swapped: one long run survives, the other must be given up.
void BM_DiffHalvesSwapped(benchmark::State& state) {
  Seq a(kLength, 'A'), b(kLength, 'B');
  std::fill(a.begin() + kLength / 2, a.end(), 'B');
  std::fill(b.begin() + kLength / 2 + 1, b.end(), 'A');
  Run(state, a, b);
}
BENCHMARK(BM_DiffHalvesSwapped)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
