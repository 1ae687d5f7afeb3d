// Load, parse and write of a full block: 65,535 messages of realistic text.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "support/MsgFixtures.h"
#include "support/SampleText.h"

namespace {

// Generated once and shared, so the stored file and the blocks built in memory hold the same
// messages.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = msgtest::SampleText(7).Messages(65535, 120);
  return texts;
}

struct BenchFile {
  BenchFile() {
    path = (std::filesystem::temp_directory_path() / "msgblock_bench.msg").string();
    const std::vector<uint8_t> file = msgtest::StoredFile(Texts());
    // The size less the header and one more byte: a file of kHeaderSize + 1001 bytes counts as
    // 1000.
    const uint32_t size = static_cast<uint32_t>(file.size() - msg::kHeaderSize - 1);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a benchmark opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    bytes = size;
  }
  ~BenchFile() { std::filesystem::remove(path); }
  std::string path;
  size_t bytes = 0;
};

// The file is written on the first call and removed when the static is destroyed at normal exit.
BenchFile& File() {
  static BenchFile file;
  return file;
}

void BM_LoadStoredFile(benchmark::State& state) {
  msg::MsgDocument doc;
  for (auto _ : state) {
    doc.LoadMsgFile(File().path);
    benchmark::DoNotOptimize(doc.MsgList.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * File().bytes));
  state.counters["messages"] = static_cast<double>(doc.MsgCount);
}
BENCHMARK(BM_LoadStoredFile)->Unit(benchmark::kMillisecond);

void BM_ParseBlock(benchmark::State& state) {
  // Built before the loop, so only parsing is timed, together with freeing each parsed result.
  const std::vector<uint8_t> block = msg::BuildMsgBlock(Texts());
  for (auto _ : state) {
    msg::MsgBlock parsed = msg::ParseMsgBlock(block);
    benchmark::DoNotOptimize(parsed.MsgList.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_ParseBlock)->Unit(benchmark::kMillisecond);

void BM_BuildBlock(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> block = msg::BuildMsgBlock(Texts());
    benchmark::DoNotOptimize(block.data());
  }
  // The blocks are gone after the loop, so the rate uses the stored file's count; this call may be
  // the one that creates that file, outside the timing.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * File().bytes));
}
BENCHMARK(BM_BuildBlock)->Unit(benchmark::kMillisecond);

// The whole write: block, temporary file, flush to disk, rename.
void BM_WriteMsgBlock(benchmark::State& state) {
  msg::MsgDocument doc;
  // WriteMsgBlock takes no arguments, so the document must be loaded first. The load is not timed,
  // and each iteration writes the document unedited.
  doc.LoadMsgFile(File().path);
  for (auto _ : state) {
    if (!doc.WriteMsgBlock()) state.SkipWithError("cannot open the file for update");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * File().bytes));
}
BENCHMARK(BM_WriteMsgBlock)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
