// Show and Save of one message of the longest kind (65,535 bytes of Big5 text): the
// per-character display text, the diff of an unchanged memo, an edit in the middle,
// and a memo replaced whole; in the table display and, where the build has it, in the
// reading mode (target: Show and Save under 5 ms each).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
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

// The reading mode's conversion, loaded once for every case; null where the build
// has none.
const msg::ReadingConversion* Reading() {
  static const auto reading = [] {
    return msg::ReadingConversion::Available() ? std::make_unique<msg::ReadingConversion>()
                                               : nullptr;
  }();
  return reading.get();
}

// `run(shown, memo, cache)` timed over the long message shown in the reading mode.
template <typename Run>
void InReading(benchmark::State& state, Run run) {
  if (Reading() == nullptr) {
    state.SkipWithError("this build has no reading mode");
    return;
  }
  msg::ConversionCache cache(*Reading());
  const msg::ShownMessage shown =
      msg::ShownMessage::FromGame(LongMessage(), msg::DisplayMode::Reading, cache);
  for (auto _ : state) run(shown, cache);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LongMessage().size()));
}

void BM_ShowReading(benchmark::State& state) {
  InReading(state, [](const msg::ShownMessage&, msg::ConversionCache& cache) {
    msg::ShownMessage shown =
        msg::ShownMessage::FromGame(LongMessage(), msg::DisplayMode::Reading, cache);
    benchmark::DoNotOptimize(shown.MemoText().data());
  });
}
BENCHMARK(BM_ShowReading)->Unit(benchmark::kMillisecond);

void BM_SaveUnchangedReading(benchmark::State& state) {
  InReading(state, [](const msg::ShownMessage& shown, msg::ConversionCache& cache) {
    benchmark::DoNotOptimize(shown.ToGame(shown.MemoText(), cache).data());
  });
}
BENCHMARK(BM_SaveUnchangedReading)->Unit(benchmark::kMillisecond);

void BM_SaveOneEditReading(benchmark::State& state) {
  std::string memo;
  InReading(state, [&](const msg::ShownMessage& shown, msg::ConversionCache& cache) {
    if (memo.empty()) {
      memo = shown.MemoText();
      memo.insert(memo.size() / 2, "新的一句话。");
    }
    benchmark::DoNotOptimize(shown.ToGame(memo, cache).data());
  });
}
BENCHMARK(BM_SaveOneEditReading)->Unit(benchmark::kMillisecond);

// Every character typed anew, so that the whole text goes through the conversion.
void BM_SaveReplacedWholeReading(benchmark::State& state) {
  const msg::ShownMessage nothing(msg::DisplayMode::Reading);
  InReading(state, [&](const msg::ShownMessage& shown, msg::ConversionCache& cache) {
    benchmark::DoNotOptimize(nothing.ToGame(shown.MemoText(), cache).data());
  });
}
BENCHMARK(BM_SaveReplacedWholeReading)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
