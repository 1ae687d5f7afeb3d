// The code table: loading it, and converting realistic Big5 message texts in place
// (GameToDisplay, DisplayToGame) beside glibc's iconv converting the same texts
// from BIG5 to GBK. Every conversion includes copying the text into the working
// buffer, as a conversion of a message does.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "msgcore/text/Jislib.h"
#include "support/CodeTableScan.h"
#include "support/SampleText.h"

namespace {

constexpr size_t kWorkingBuffer = 65536;

// Messages of every size up to 65,535 bytes; the same ones for every benchmark.
const std::vector<std::string>& GameCorpus() {
  static const std::vector<std::string> corpus = msgtest::SampleText(7).Messages(48, 65535);
  return corpus;
}

const std::vector<std::string>& DisplayCorpus() {
  static const std::vector<std::string> corpus = [] {
    msg::TJisTable table;
    std::vector<std::string> display;
    for (const std::string& text : GameCorpus()) display.push_back(msg::GameToDisplay(text));
    return display;
  }();
  return corpus;
}

// One text of exactly `bytes` bytes or one less (a character is not split).
std::string GameTextOf(size_t bytes) {
  msgtest::SampleText sample(11);
  std::string text;
  while (text.size() < bytes) text += sample.Message(bytes);
  msgtest::CutAtCharacter(text, bytes);
  return text;
}

size_t TotalBytes(const std::vector<std::string>& texts) {
  size_t total = 0;
  for (const std::string& t : texts) total += t.size();
  return total;
}

void ConvertAll(benchmark::State& state, const std::vector<std::string>& texts,
                char* (*convert)(char*)) {
  msg::TJisTable table;
  std::vector<char> buffer(kWorkingBuffer);
  for (auto _ : state) {
    for (const std::string& text : texts) {
      std::memcpy(buffer.data(), text.data(), text.size());
      buffer[text.size()] = 0;
      benchmark::DoNotOptimize(convert(buffer.data()));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(texts)));
}

// BIG5 to GBK through iconv; a character iconv cannot convert is skipped.
void IconvAll(benchmark::State& state, const std::vector<std::string>& texts) {
  iconv_t cd = iconv_open("GBK", "BIG5");
  if (cd == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1))) {
    state.SkipWithError("iconv has no BIG5 to GBK");
    return;
  }
  std::vector<char> out(2 * kWorkingBuffer);
  size_t skipped = 0;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      char* in = const_cast<char*>(text.data());
      size_t inLeft = text.size();
      char* to = out.data();
      size_t outLeft = out.size();
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      while (inLeft > 0 && iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) {
        if (errno != EILSEQ && errno != EINVAL) break;
        const size_t step = inLeft >= 2 ? 2 : inLeft;
        in += step;
        inLeft -= step;
        ++skipped;
      }
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  iconv_close(cd);
  state.counters["skipped"] = static_cast<double>(skipped);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(texts)));
}

void BM_GameToDisplay_AllSizes(benchmark::State& state) {
  ConvertAll(state, GameCorpus(), msg::GameToDisplay);
}
void BM_DisplayToGame_AllSizes(benchmark::State& state) {
  ConvertAll(state, DisplayCorpus(), msg::DisplayToGame);
}
void BM_IconvBig5ToGbk_AllSizes(benchmark::State& state) { IconvAll(state, GameCorpus()); }

BENCHMARK(BM_GameToDisplay_AllSizes);
BENCHMARK(BM_DisplayToGame_AllSizes);
BENCHMARK(BM_IconvBig5ToGbk_AllSizes);

// One text of 4 KB and one of 64 KB: the time per byte stays the same.
void BM_GameToDisplay_Size(benchmark::State& state) {
  ConvertAll(state, {GameTextOf(static_cast<size_t>(state.range(0)))}, msg::GameToDisplay);
}
void BM_DisplayToGame_Size(benchmark::State& state) {
  msg::TJisTable table;
  ConvertAll(state, {msg::GameToDisplay(GameTextOf(static_cast<size_t>(state.range(0))))},
             msg::DisplayToGame);
}
void BM_IconvBig5ToGbk_Size(benchmark::State& state) {
  IconvAll(state, {GameTextOf(static_cast<size_t>(state.range(0)))});
}

BENCHMARK(BM_GameToDisplay_Size)->Arg(4096)->Arg(65535);
BENCHMARK(BM_DisplayToGame_Size)->Arg(4096)->Arg(65535);
BENCHMARK(BM_IconvBig5ToGbk_Size)->Arg(4096)->Arg(65535);

// Loading the compiled-in table and building its index, as at start-up.
void BM_LoadTable(benchmark::State& state) {
  for (auto _ : state) {
    msg::TablesLoaded = false;
    msg::TJisTable table;
    benchmark::DoNotOptimize(msg::DisplayCodes);
  }
  state.counters["table_bytes"] = static_cast<double>(msg::CodeTableBytes);
  state.counters["static_bytes"] = static_cast<double>(msgtest::LoadedTableBytes());
}

BENCHMARK(BM_LoadTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
