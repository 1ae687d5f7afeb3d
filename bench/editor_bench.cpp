// Show and Save of one message of the longest kind (65,535 bytes of Big5 text): the
// per-character display text, the diff of an unchanged memo, an edit in the middle,
// and a memo replaced whole.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/text/Jislib.h"
#include "support/SampleText.h"

namespace {

const std::string& LongMessage() {
  static const std::string text = [] {
    msg::TJisTable tables;
    std::string message = msgtest::SampleText(11).Messages(1, 65535 + 8)[0];
    msgtest::CutAtCharacter(message, 65534);
    return message;
  }();
  return text;
}

void BM_Show(benchmark::State& state) {
  msg::ConversionCache cache;
  for (auto _ : state) {
    msg::ShownMessage shown =
        msg::ShownMessage::FromGame(LongMessage(), msg::DisplayMode::Table, cache);
    benchmark::DoNotOptimize(shown.MemoText().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LongMessage().size()));
}
BENCHMARK(BM_Show)->Unit(benchmark::kMillisecond);

// Show of every message of a file in turn, one object reused, as dump and import do:
// what a character costs once no buffer is new.
void BM_ShowEveryMessage(benchmark::State& state) {
  msg::ConversionCache cache;
  static const std::vector<std::string> messages = [] {
    msg::TJisTable tables;
    return msgtest::SampleText(11).Messages(65535, 150);
  }();
  size_t bytes = 0;
  for (const std::string& m : messages) bytes += m.size();
  msg::ShownMessage shown(msg::DisplayMode::Table);
  for (auto _ : state) {
    for (const std::string& m : messages) {
      shown.Show(m, cache);
      benchmark::DoNotOptimize(shown.MemoText().data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ShowEveryMessage)->Unit(benchmark::kMillisecond);

void BM_SaveUnchanged(benchmark::State& state) {
  msg::ConversionCache cache;
  const msg::ShownMessage shown =
      msg::ShownMessage::FromGame(LongMessage(), msg::DisplayMode::Table, cache);
  for (auto _ : state) benchmark::DoNotOptimize(shown.ToGame(shown.MemoText(), cache).data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LongMessage().size()));
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond);

void BM_SaveOneEdit(benchmark::State& state) {
  msg::ConversionCache cache;
  const msg::ShownMessage shown =
      msg::ShownMessage::FromGame(LongMessage(), msg::DisplayMode::Table, cache);
  std::string memo = shown.MemoText();
  memo.insert(memo.size() / 2, "新的一句话。");
  for (auto _ : state) benchmark::DoNotOptimize(shown.ToGame(memo, cache).data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LongMessage().size()));
}
BENCHMARK(BM_SaveOneEdit)->Unit(benchmark::kMillisecond);

// Every character typed anew: nothing is matched, everything is converted.
void BM_SaveReplacedWhole(benchmark::State& state) {
  msg::ConversionCache cache;
  const msg::ShownMessage shown =
      msg::ShownMessage::FromGame(LongMessage(), msg::DisplayMode::Table, cache);
  const std::string memo = shown.MemoText();
  const msg::ShownMessage nothing(msg::DisplayMode::Table);
  for (auto _ : state) benchmark::DoNotOptimize(nothing.ToGame(memo, cache).data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LongMessage().size()));
}
BENCHMARK(BM_SaveReplacedWhole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
