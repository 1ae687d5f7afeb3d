// LS11 decoding and encoding on one message block of realistic Big5 text (about 1 MB),
// beside zlib on the same bytes (inflate of its level-6 raw deflate stream, and the
// level-6 deflate itself) and libdeflate (decompression of its level-6 gzip file). bytes_per_second
// counts unpacked bytes; `ratio` is packed size over unpacked size.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "msgcore/codec/Ls11.h"
#include "msgcore/codec/Ls11Encoder.h"
#include "msgcore/format/MsgBlock.h"
#include "support/Ls11Reference.h"
#include "support/SampleText.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the block on the first call and returns the same object afterwards. The encoders, the
// decoders and the checks against the original share these bytes, so their rates and ratios can be
// compared directly.
const Bytes& Block() {
  static const Bytes block = [] {
    return msg::BuildMsgBlock(msgtest::SampleText(2024).Messages(5200, 400));
  }();
  return block;
}

// The packed form is kept as well, so the decode benchmarks take it by reference before their
// loops and no encoding is timed with them.
const msg::Ls11Encoded& Encoded() {
  static const msg::Ls11Encoded enc = msg::Ls11Encode(Block());
  return enc;
}

// Packs `in` with one deflate call into a buffer sized for the worst case. The negative window
// bits select raw deflate, without zlib's header or checksum, so whoever inflates the result must
// pass -15 too.
Bytes Deflate(const Bytes& in, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound has to come after deflateInit2, since the bound depends on the stream's settings.
  // With that much room a single Z_FINISH call can take the whole input.
  Bytes out(deflateBound(&z, static_cast<uLong>(in.size())));
  // zlib declares the input pointer non-const by default but only reads through it.
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Trims the worst-case buffer to the bytes really produced; callers take size() as the packed
  // size.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

const Bytes& Deflated() {
  static const Bytes d = Deflate(Block(), 6);
  return d;
}

// Rates are based on the block's size whichever direction was timed, so packing and unpacking
// share one scale. `packed` is what the caller measured: 400,000 for a block of 1,000,000 gives a
// ratio of 0.4. The LS11 callers pass the stream's size alone, without the dictionary.
void Report(benchmark::State& state, size_t packed) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Block().size()));
  state.counters["unpacked"] = static_cast<double>(Block().size());
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(Block().size());
}

// The same content through either decoder, checked against the block afterwards.
template <class Decoder>
void DecodeBenchmark(benchmark::State& state) {
  // The packed data, the output buffer and the decoder are all made before the loop, so only
  // Decode is timed. `out` has exactly the block's size, which Decode is given as its limit.
  const auto& enc = Encoded();
  Bytes out(Block().size());
  Decoder decoder;
  for (auto _ : state) {
    const msg::Ls11Result r =
        decoder.Decode(enc.Dict, enc.Stream.data(), static_cast<uint32_t>(enc.Stream.size()),
                       out.data(), static_cast<uint32_t>(out.size()));
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  // Compared once, outside the timing, so it sees what the last iteration left in `out`.
  if (out != Block()) state.SkipWithError("decoded bytes differ from the block");
  Report(state, enc.Stream.size());
}

void BM_Ls11Decode(benchmark::State& state) { DecodeBenchmark<msg::TLs11Decoder>(state); }
BENCHMARK(BM_Ls11Decode);

void BM_Ls11DecodeReference(benchmark::State& state) {
  DecodeBenchmark<msgtest::Ls11ReferenceDecoder>(state);
}
BENCHMARK(BM_Ls11DecodeReference);

// The block's tokens split by kind, to show where a decode's time goes: its literals
// alone, and its back-references alone (after a lead-in of literals that gives every
// distance something to copy). The two together take less time than the whole block:
// the rest is the cost of switching between kinds, which no branch predictor foresees.
struct TokenStream {
  Bytes stream;
  // Bytes the stream decodes to, any lead-in included; it sizes the output buffer.
  uint32_t unpacked = 0;
  // Tokens of the chosen kind only; the lead-in literals are not counted.
  size_t tokens = 0;
};

// Has the reference decoder list the block's tokens in order, then writes those of one kind into a
// new stream. Literals keep their dictionary index, so the split stream must be decoded with the
// same dictionary as the block.
TokenStream SplitStream(bool literals) {
  const auto& enc = Encoded();
  Bytes out(Block().size());
  std::vector<msgtest::Ls11Token> tokens;
  msgtest::Ls11ReferenceDecoder().Decode(enc.Dict, enc.Stream.data(),
                                         static_cast<uint32_t>(enc.Stream.size()), out.data(),
                                         static_cast<uint32_t>(out.size()), &tokens);
  msgtest::Ls11BitWriter w;
  TokenStream split;
  if (!literals) {
    for (; split.unpacked < 2048; ++split.unpacked) w.Literal(split.unpacked % 8);
  }
  for (const msgtest::Ls11Token& t : tokens) {
    if (t.literal != literals) continue;
    if (literals) {
      w.Literal(t.index);
      ++split.unpacked;
    } else {
      // Dropping the literals leaves less output behind each back-reference than in the block, so
      // a distance could point before the start. It is cut to what exists: distance 5000 after
      // 2048 bytes becomes 2048. The length stays, so a length of 3 brings `unpacked` to 2051.
      w.BackRef(std::min(t.distance, split.unpacked), t.length);
      split.unpacked += t.length;
    }
    ++split.tokens;
  }
  split.stream = w.Bytes();
  return split;
}

void SplitBenchmark(benchmark::State& state, bool literals) {
  // Both splits are made on the first call, whichever kind runs first; index 0 holds the
  // back-references and 1 the literals.
  static const TokenStream split[2] = {SplitStream(false), SplitStream(true)};
  const TokenStream& s = split[literals ? 1 : 0];
  Bytes out(s.unpacked);
  msg::TLs11Decoder decoder;
  for (auto _ : state) {
    const msg::Ls11Result r =
        decoder.Decode(Encoded().Dict, s.stream.data(), static_cast<uint32_t>(s.stream.size()),
                       out.data(), s.unpacked);
    // A split stream matches no original text, so the check is for completeness, not content.
    if (!r.Complete()) state.SkipWithError("split stream does not decode whole");
    benchmark::ClobberMemory();
  }
  state.counters["tokens"] = static_cast<double>(s.tokens);
  // Seconds per token, shown with an SI prefix (1.5n: 1.5 ns).
  state.counters["per_token"] = benchmark::Counter(
      static_cast<double>(s.tokens),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Ls11DecodeLiteralsOnly(benchmark::State& state) { SplitBenchmark(state, true); }
BENCHMARK(BM_Ls11DecodeLiteralsOnly);

void BM_Ls11DecodeBackRefsOnly(benchmark::State& state) { SplitBenchmark(state, false); }
BENCHMARK(BM_Ls11DecodeBackRefsOnly);

void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& in = Deflated();
  Bytes out(Block().size());
  z_stream z{};
  inflateInit2(&z, -15);
  for (auto _ : state) {
    // Resetting keeps the allocated state for the next round. The pointers and counts below must
    // be set again each time because inflate moves them forward.
    inflateReset(&z);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END) state.SkipWithError("inflate failed");
    benchmark::ClobberMemory();
  }
  inflateEnd(&z);
  if (out != Block()) state.SkipWithError("inflated bytes differ from the block");
  Report(state, in.size());
}
BENCHMARK(BM_ZlibInflate);

const Bytes& Gzipped() {
  static const Bytes gz = [] {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    Bytes out(libdeflate_gzip_compress_bound(c, Block().size()));
    // The compression runs before resize takes its result, so it still has the full bound to write
    // into.
    out.resize(libdeflate_gzip_compress(c, Block().data(), Block().size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
  }();
  return gz;
}

void BM_LibdeflateGunzip(benchmark::State& state) {
  const Bytes& in = Gzipped();
  Bytes out(Block().size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    size_t got = 0;
    const libdeflate_result r =
        libdeflate_gzip_decompress(d, in.data(), in.size(), out.data(), out.size(), &got);
    // Given a place for the actual size, libdeflate reports success on short output too, so `got`
    // must be compared as well.
    if (r != LIBDEFLATE_SUCCESS || got != out.size()) state.SkipWithError("gunzip failed");
    benchmark::ClobberMemory();
  }
  libdeflate_free_decompressor(d);
  if (out != Block()) state.SkipWithError("gunzipped bytes differ from the block");
  Report(state, in.size());
}
BENCHMARK(BM_LibdeflateGunzip);

// Each iteration makes and frees a whole result, so allocation is part of the time; `packed`
// outlives the loop for the ratio.
void BM_Ls11Encode(benchmark::State& state) {
  size_t packed = 0;
  for (auto _ : state) {
    const msg::Ls11Encoded enc = msg::Ls11Encode(Block());
    packed = enc.Stream.size();
    benchmark::DoNotOptimize(enc.Stream.data());
  }
  Report(state, packed);
}
BENCHMARK(BM_Ls11Encode)->Unit(benchmark::kMillisecond);

void BM_Ls11EncodeGreedy(benchmark::State& state) {
  size_t packed = 0;
  for (auto _ : state) {
    const msg::Ls11Encoded enc = msg::Ls11EncodeGreedy(Block());
    packed = enc.Stream.size();
    benchmark::DoNotOptimize(enc.Stream.data());
  }
  Report(state, packed);
}
BENCHMARK(BM_Ls11EncodeGreedy)->Unit(benchmark::kMillisecond);

void BM_ZlibDeflate6(benchmark::State& state) {
  size_t packed = 0;
  for (auto _ : state) {
    // Unlike the inflate benchmark, this sets up and frees the zlib state every time.
    const Bytes d = Deflate(Block(), 6);
    packed = d.size();
    benchmark::DoNotOptimize(d.data());
  }
  Report(state, packed);
}
BENCHMARK(BM_ZlibDeflate6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
