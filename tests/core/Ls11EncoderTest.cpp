// The LS11 encoder: every block comes back whole through both decoders, the dictionary
// puts the literals the stream uses most first, and the costed parse beats greedy.
#include "msgcore/codec/Ls11Encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "msgcore/codec/Ls11.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/report/ErrorText.h"
#include "support/Ls11Reference.h"
#include "support/SampleText.h"
#include "support/TestFiles.h"

using msg::Ls11Encoded;
using msgtest::Bytes;
using msgtest::Ls11Token;

namespace {

Bytes SampleBlock(uint32_t seed, size_t count) {
  return msg::BuildMsgBlock(msgtest::SampleText(seed).Messages(count, 400));
}

// Decodes `enc` with both decoders into outputs of exactly the block's size; checks that
// both end with a full output and the block's bytes, and returns the stream's tokens.
std::vector<Ls11Token> ExpectRoundTrip(const Ls11Encoded& enc, const Bytes& block) {
  const uint32_t size = static_cast<uint32_t>(block.size());
  const uint32_t packed = static_cast<uint32_t>(enc.Stream.size());
  Bytes fast(size, 0xCC);
  msg::TLs11Decoder decoder;
  const msg::Ls11Result r = decoder.Decode(enc.Dict, enc.Stream.data(), packed, fast.data(), size);
  EXPECT_TRUE(r.Complete()) << msg::Ls11EndText(r.end);
  EXPECT_EQ(r.produced, size);
  EXPECT_TRUE(fast == block) << "fast decoder gives other bytes";
  // The last code ends in the stream's last byte: nothing but padding follows it.
  EXPECT_EQ(decoder.BytePos + (decoder.BitPos == 7 ? 0u : 1u), packed);

  Bytes ref(size, 0xCC);
  std::vector<Ls11Token> tokens;
  msgtest::Ls11ReferenceDecoder reference;
  const msg::Ls11Result rr =
      reference.Decode(enc.Dict, enc.Stream.data(), packed, ref.data(), size, &tokens);
  EXPECT_TRUE(rr.Complete());
  EXPECT_TRUE(ref == block) << "reference decoder gives other bytes";
  for (const Ls11Token& t : tokens) EXPECT_TRUE(t.literal || t.distance > 0) << "distance 0";
  return tokens;
}

using Encoder = Ls11Encoded (*)(std::span<const uint8_t>);
const std::pair<const char*, Encoder> kEncoders[] = {{"costed", &msg::Ls11Encode},
                                                     {"greedy", &msg::Ls11EncodeGreedy}};

TEST(Ls11Encode, EdgeBlocksRoundTrip) {
  std::mt19937 rng(7);
  Bytes random(20000);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  Bytes ascending(256 * 3);
  for (size_t k = 0; k < ascending.size(); ++k) ascending[k] = static_cast<uint8_t>(k);
  Bytes alternating(5001);
  for (size_t k = 0; k < alternating.size(); ++k) alternating[k] = k % 2 ? 0x00 : 0xFF;
  Bytes runs;  // long runs with a few random bytes between them
  for (int r = 0; r < 40; ++r) {
    runs.insert(runs.end(), 1 + rng() % 700, static_cast<uint8_t>(rng() % 3));
    runs.push_back(static_cast<uint8_t>(rng()));
  }
  const std::pair<const char*, Bytes> blocks[] = {
      {"empty", {}},
      {"one zero byte", {0x00}},
      {"one FF byte", {0xFF}},
      {"two bytes", {0x41, 0x41}},
      {"three equal bytes", {7, 7, 7}},
      {"four equal bytes", {7, 7, 7, 7}},
      {"repeated byte, 1000", Bytes(1000, 0x41)},
      {"repeated zero, 70000", Bytes(70000, 0x00)},
      {"two bytes alternating", alternating},
      {"every byte value three times", ascending},
      {"random bytes", random},
      {"runs", runs},
      {"message block", SampleBlock(1, 200)},
  };
  for (const auto& [encoderName, encode] : kEncoders) {
    for (const auto& [name, block] : blocks) {
      SCOPED_TRACE(std::string(encoderName) + ": " + name);
      const Ls11Encoded enc = encode(block);
      ExpectRoundTrip(enc, block);
      if (block.empty()) {
        EXPECT_TRUE(enc.Stream.empty());
      }
    }
    // A run is one literal and one long copy, whatever its length.
    EXPECT_LE(encode(Bytes(70000, 0x00)).Stream.size(), 8u) << encoderName;
  }
}

TEST(Ls11Encode, RandomBlocksRoundTrip) {
  std::mt19937 rng(99);
  const auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  for (int round = 0; round < 300; ++round) {
    Bytes block(below(3000));
    const uint32_t alphabet = 1 + below(below(2) ? 4 : 256);
    for (size_t k = 0; k < block.size(); ++k) {
      // Now and then repeat an earlier stretch, near or far.
      if (k > 8 && below(20) == 0) {
        const size_t from = k - 1 - below(static_cast<uint32_t>(std::min<size_t>(k - 1, 600)));
        const size_t length = std::min<size_t>(3 + below(40), block.size() - k);
        for (size_t j = 0; j < length; ++j) block[k + j] = block[from + j];
        k += length - 1;
      } else {
        block[k] = static_cast<uint8_t>(below(alphabet));
      }
    }
    for (const auto& [encoderName, encode] : kEncoders) {
      SCOPED_TRACE(std::string(encoderName) + " round " + std::to_string(round));
      ExpectRoundTrip(encode(block), block);
      if (HasFailure()) return;
    }
  }
}

// The match finder keeps links for its window only, and the parse works piece by piece:
// repeats just inside and just outside the window, and matches and runs across the
// pieces' ends (every 32,768 positions), still come back whole, and no back-reference
// reaches further than the window.
TEST(Ls11Encode, WindowAndPiecesRoundTrip) {
  std::mt19937 rng(12);
  const auto randomBytes = [&](size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  };
  const auto append = [](Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
  };
  Bytes nearTheWindow;  // a stretch again at distances 4,095, 4,096 and 4,097
  for (const size_t gap : {4095 - 600, 4096 - 600, 4097 - 600}) {
    const Bytes stretch = randomBytes(600);
    append(nearTheWindow, stretch);
    append(nearTheWindow, randomBytes(gap));
    append(nearTheWindow, stretch);
  }
  Bytes acrossPieces = randomBytes(32768 - 50);  // a run, then a repeat, over each end
  append(acrossPieces, Bytes(200, 0x11));
  const Bytes repeated(acrossPieces.begin() + 100, acrossPieces.begin() + 32768);
  append(acrossPieces, repeated);
  append(acrossPieces, repeated);
  Bytes pastWideWindow = SampleBlock(4, 9000);  // past 2^20 bytes of text
  const Bytes head(pastWideWindow.begin(), pastWideWindow.begin() + 5000);
  append(pastWideWindow, head);

  struct Case {
    const char* name;
    const Bytes& block;
    msg::Ls11EncodeOptions options;
    uint32_t farthest;  // the distance the farthest back-reference must have; 0: any
  };
  const Case cases[] = {
      {"near a 4 KiB window", nearTheWindow, {6, 12}, 4095},
      {"across pieces, 4 KiB window", acrossPieces, {6, 12}, 0},
      {"across pieces", acrossPieces, {}, 0},
      {"past a 1 MiB window", pastWideWindow, {}, 0},
      {"past a 1 MiB window, one candidate", pastWideWindow, {1, 20}, 0},
  };
  ASSERT_GT(pastWideWindow.size(), size_t{1} << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& encoded :
         {msg::Ls11Encode(c.block, c.options), msg::Ls11EncodeGreedy(c.block, c.options)}) {
      uint32_t farthest = 0;
      for (const Ls11Token& t : ExpectRoundTrip(encoded, c.block))
        if (!t.literal) farthest = std::max(farthest, t.distance);
      EXPECT_LT(farthest, uint32_t{1} << c.options.windowLog);
      if (c.farthest != 0) {
        EXPECT_EQ(farthest, c.farthest);
      } else {
        EXPECT_GT(farthest, 0u);
      }
    }
  }
}

TEST(Ls11Encode, DictionaryPutsTheCommonestLiteralsFirst) {
  std::mt19937 rng(3);
  Bytes skewed(30000);  // few repeats of three bytes or more, skewed byte counts
  for (auto& b : skewed) b = static_cast<uint8_t>(std::min(rng() % 200, rng() % 200));
  for (const Bytes& block : {SampleBlock(2, 300), skewed}) {
    for (const auto& [encoderName, encode] : kEncoders) {
      SCOPED_TRACE(encoderName);
      const Ls11Encoded enc = encode(block);
      Bytes sorted(enc.Dict.begin(), enc.Dict.end());
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k < 256; ++k) ASSERT_EQ(sorted[k], k) << "not every byte once";
      std::vector<uint64_t> uses(256, 0);
      for (const Ls11Token& t : ExpectRoundTrip(enc, block))
        if (t.literal) ++uses[t.index];
      EXPECT_GT(uses[0], 0u);
      for (int k = 1; k < 256; ++k) ASSERT_LE(uses[k], uses[k - 1]) << "index " << k;
    }
  }
}

TEST(Ls11Encode, CostedParseIsShorterThanGreedy) {
  const Bytes block = SampleBlock(5, 600);
  const size_t costed = msg::Ls11Encode(block).Stream.size();
  const size_t greedy = msg::Ls11EncodeGreedy(block).Stream.size();
  EXPECT_LT(costed, greedy);
  EXPECT_LT(greedy, block.size() * 3 / 4);  // the text compresses at all
}

}  // namespace
