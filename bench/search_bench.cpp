// Finding text in 65,535 messages of Big5 prose, as the window's find command does: the
// first search (every message converted for display), a search of the kept texts for
// a rare word and for the full stop that nearly every message holds, a find-next, and
// a search after one message was saved; then the same with the simplified and
// traditional forms folded, in the table mode and the reading mode, a keystroke's
// search as the find dialog runs it (a snapshot taken, every stretch searched), and
// what the reading data costs to load. The target: a keystroke's search under 50 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "msgcore/edit/MessageSearch.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/VariantFolding.h"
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

struct Reading {
  std::shared_ptr<const msg::ReadingConversion> conversion;
  std::shared_ptr<const msg::VariantFolding> folding;
};
const Reading& ReadingData() {
  static const Reading data = [] {
    Reading r;
    if (!msg::ReadingConversion::Available()) return r;
    auto conversion = std::make_shared<const msg::ReadingConversion>();
    r.folding = std::make_shared<const msg::VariantFolding>(*conversion);
    r.conversion = std::move(conversion);
    return r;
  }();
  return data;
}

void BM_LoadReadingConversion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(msg::ReadingConversion());
}
BENCHMARK(BM_LoadReadingConversion)->Unit(benchmark::kMillisecond);

void BM_MakeVariantFolding(benchmark::State& state) {
  const msg::ReadingConversion conversion;
  for (auto _ : state) benchmark::DoNotOptimize(msg::VariantFolding(conversion));
}
BENCHMARK(BM_MakeVariantFolding)->Unit(benchmark::kMillisecond);

void UseReading(msg::MessageSearch& search, msg::DisplayMode mode) {
  search.SetReading(ReadingData().conversion, ReadingData().folding);
  search.SetMode(mode);
}

void BM_FirstSearchFolded(benchmark::State& state, msg::DisplayMode mode) {
  if (!ReadingData().conversion) {
    state.SkipWithError("no reading mode in this build");
    return;
  }
  size_t hits = 0;
  for (auto _ : state) {
    msg::MessageSearch search(Document());
    UseReading(search, mode);
    hits = search.FindAll("。").size();
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BM_FirstSearchFolded, table, msg::DisplayMode::Table)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstSearchFolded, reading, msg::DisplayMode::Reading)
    ->Unit(benchmark::kMillisecond);

// One keystroke's search as the find dialog runs it once the index is made: the
// snapshot taken on the window's thread (the document unchanged), the query prepared,
// every stretch of 4,096 messages searched and its hits kept.
void BM_Keystroke(benchmark::State& state, msg::DisplayMode mode, bool word, bool exact) {
  if (!ReadingData().conversion) {
    state.SkipWithError("no reading mode in this build");
    return;
  }
  msg::MessageSearch search(Document());
  UseReading(search, mode);
  const std::string query = word ? Word(search) : "。";
  search.FindAll(query);  // the index made
  size_t hits = 0;
  for (auto _ : state) {
    msg::MessageSearch::Snapshot snapshot = search.Take();
    const std::shared_ptr<const msg::SearchIndex> index = snapshot.Index();
    const msg::SearchQuery prepared(query, msg::SearchOptions{exact}, index->folding());
    std::vector<msg::SearchHit> found;
    for (int first = 0; first < index->Count(); first += 4096) {
      index->FindIn(prepared, first, first + 4096, found);
    }
    hits = found.size();
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK_CAPTURE(BM_Keystroke, table_word, msg::DisplayMode::Table, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, table_word_exact, msg::DisplayMode::Table, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, table_full_stop, msg::DisplayMode::Table, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, reading_word, msg::DisplayMode::Reading, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, reading_full_stop, msg::DisplayMode::Reading, false, false)
    ->Unit(benchmark::kMillisecond);

// After one save the snapshot's index is made again, from the old one's texts.
void BM_KeystrokeAfterOneSave(benchmark::State& state) {
  if (!ReadingData().conversion) {
    state.SkipWithError("no reading mode in this build");
    return;
  }
  msg::MsgDocument doc = Document();
  msg::MessageSearch search(doc);
  UseReading(search, msg::DisplayMode::Reading);
  const std::string query = Word(search);
  std::string& edited = doc.MsgList[32768];
  for (auto _ : state) {
    edited.push_back('x');
    msg::MessageSearch::Snapshot snapshot = search.Take();
    const std::shared_ptr<const msg::SearchIndex> index = snapshot.Index();
    search.Adopt(index);
    const msg::SearchQuery prepared(query, {}, index->folding());
    std::vector<msg::SearchHit> found;
    index->FindIn(prepared, 0, index->Count(), found);
    benchmark::DoNotOptimize(found.size());
  }
}
BENCHMARK(BM_KeystrokeAfterOneSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
