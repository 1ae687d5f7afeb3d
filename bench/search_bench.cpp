// Finding text in 65,535 messages of Big5 prose, as the window's find command does: the
// first search (every message converted for display), a search of the kept texts for
// a rare word and for the full stop that nearly every message holds, a find-next, and
// a search after one message was saved.
#include <benchmark/benchmark.h>

#include "msgcore/edit/MessageSearch.h"
#include "msgcore/text/Jislib.h"
#include "support/SampleText.h"

namespace {

const msg::MsgDocument& Document() {
  static const msg::MsgDocument doc = [] {
    msg::TJisTable tables;
    msg::MsgDocument d;
    d.MsgList = msgtest::SampleText(11).Messages(65535, 150);
    return d;
  }();
  return doc;
}

// Six characters from the middle of a message near the end.
std::string Word(msg::MessageSearch& search) {
  const std::string_view text = search.DisplayTextOf(65000);
  const auto starts = [&](size_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
  };
  size_t begin = text.size() / 2;
  while (!starts(begin)) ++begin;
  size_t end = begin;
  for (int characters = 0; characters < 6 && end < text.size(); ++characters) {
    ++end;
    while (end < text.size() && !starts(end)) ++end;
  }
  return std::string(text.substr(begin, end - begin));
}

void BM_FirstSearch(benchmark::State& state) {
  size_t hits = 0;
  for (auto _ : state) {
    msg::MessageSearch search(Document());
    hits = search.FindAll("。").size();
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond);

void BM_SearchKeptTexts(benchmark::State& state, bool word) {
  msg::MessageSearch search(Document());
  const std::string query = word ? Word(search) : "。";
  size_t hits = 0;
  for (auto _ : state) hits = search.FindAll(query).size();
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BM_SearchKeptTexts, word, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeptTexts, full_stop, false)->Unit(benchmark::kMillisecond);

// Letters fold their case: the slower comparison, on a word no message holds.
void BM_SearchLettersNowhere(benchmark::State& state) {
  msg::MessageSearch search(Document());
  for (auto _ : state) benchmark::DoNotOptimize(search.FindAll("Nowhere").size());
}
BENCHMARK(BM_SearchLettersNowhere)->Unit(benchmark::kMillisecond);

void BM_FindNext(benchmark::State& state) {
  msg::MessageSearch search(Document());
  const std::string query = Word(search);
  int at = -1;
  for (auto _ : state) at = search.FindNext(query, at);
  benchmark::DoNotOptimize(at);
}
BENCHMARK(BM_FindNext)->Unit(benchmark::kMillisecond);

void BM_SearchAfterOneSave(benchmark::State& state) {
  msg::MsgDocument doc = Document();
  msg::MessageSearch search(doc);
  const std::string query = Word(search);
  std::string& edited = doc.MsgList[32768];
  for (auto _ : state) {
    edited.push_back('x');
    benchmark::DoNotOptimize(search.FindAll(query).size());
  }
}
BENCHMARK(BM_SearchAfterOneSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
