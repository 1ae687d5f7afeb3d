// The LS11 decoder: the code form, tokens, the three limits, how a decode ends and where
// it leaves the position. Every case runs through the fast decoder and the plain
// bit-at-a-time reference, which must agree with the expectation and with each other.
#include "msgcore/codec/Ls11.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "msgcore/report/ErrorText.h"
#include "support/Ls11Reference.h"
#include "support/TestFiles.h"

namespace msg {
// Found by argument-dependent lookup, for gtest's messages.
std::ostream& operator<<(std::ostream& os, Ls11End end) {
  return os << static_cast<int>(end) << " (" << Ls11EndText(end) << ")";
}
}  // namespace msg

using msg::Ls11End;
using msg::Ls11Result;
using msg::TLs11Decoder;
using msgtest::Bytes;
using msgtest::Ls11BitWriter;
using msgtest::Ls11ReferenceDecoder;

namespace {

// Dict[0] = 41, Dict[1] = 42, and so on: every entry different.
msg::Dictionary TestDict() {
  msg::Dictionary d{};
  for (int k = 0; k < 256; ++k) d[k] = static_cast<uint8_t>(0x41 + k);
  return d;
}

struct Outcome {
  Bytes bytes;
  Ls11Result result;
  uint32_t BytePos;
  int32_t BitPos;
};

// Decodes into a buffer full of CC, so bytes the decoder fails to clear show.
Outcome Fast(TLs11Decoder& decoder, const msg::Dictionary& dict, const Bytes& block,
             uint32_t size) {
  Bytes out(size, 0xCC);
  const Ls11Result r =
      decoder.Decode(dict, block.data(), static_cast<uint32_t>(block.size()), out.data(), size);
  return {out, r, decoder.BytePos, decoder.BitPos};
}

Outcome Fast(const msg::Dictionary& dict, const Bytes& block, uint32_t size) {
  TLs11Decoder decoder;
  return Fast(decoder, dict, block, size);
}

// The same decode with the block given `piece` bytes at a time. Each byte is read once,
// in order, and no read is larger than the piece: the block is never held whole.
Outcome Pieces(TLs11Decoder& decoder, const msg::Dictionary& dict, const Bytes& block,
               uint32_t size, size_t piece) {
  Bytes out(size, 0xCC);
  uint64_t next = 0;
  const msg::Ls11BlockReader read = [&](uint64_t offset, uint8_t* to, size_t count) {
    EXPECT_EQ(offset, next);
    EXPECT_LE(count, piece);
    ASSERT_LE(offset + count, block.size());
    std::copy_n(block.data() + offset, count, to);
    next = offset + count;
  };
  const Ls11Result r = decoder.DecodePieces(dict, read, static_cast<uint32_t>(block.size()), piece,
                                            out.data(), size);
  EXPECT_EQ(decoder.Size, block.size());
  return {out, r, decoder.BytePos, decoder.BitPos};
}

Outcome Reference(const msg::Dictionary& dict, const Bytes& block, uint32_t size) {
  Bytes out(size, 0xCC);
  Ls11ReferenceDecoder decoder;
  const Ls11Result r =
      decoder.Decode(dict, block.data(), static_cast<uint32_t>(block.size()), out.data(), size);
  return {out, r, decoder.BytePos, decoder.BitPos};
}

// Empty when the two agree, else what differs.
std::string Differences(const Outcome& fast, const Outcome& ref) {
  std::ostringstream os;
  if (fast.result.produced != ref.result.produced)
    os << " produced " << fast.result.produced << " vs " << ref.result.produced;
  if (fast.result.end != ref.result.end)
    os << " end " << fast.result.end << " vs " << ref.result.end;
  if (fast.BytePos != ref.BytePos || fast.BitPos != ref.BitPos)
    os << " position " << fast.BytePos << "/" << fast.BitPos << " vs " << ref.BytePos << "/"
       << ref.BitPos;
  if (fast.bytes != ref.bytes) {
    size_t k = 0;
    while (fast.bytes[k] == ref.bytes[k]) ++k;
    os << " bytes differ first at " << k;
  }
  return os.str();
}

struct Case {
  const char* name;
  Bytes block;
  uint32_t size;
  Bytes expected;  // the produced bytes; the rest of the output must be zero
  Ls11End end;
  uint32_t BytePos;
  int32_t BitPos;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  const msg::Dictionary dict = TestDict();
  Bytes full = c.expected;
  full.resize(c.size, 0);
  for (const Outcome& o : {Fast(dict, c.block, c.size), Reference(dict, c.block, c.size)}) {
    EXPECT_EQ(o.bytes, full);
    EXPECT_EQ(o.result.produced, c.expected.size());
    EXPECT_EQ(o.result.end, c.end);
    EXPECT_EQ(o.result.Complete(), c.end == Ls11End::OutputFull);
    EXPECT_EQ(o.BytePos, c.BytePos);
    EXPECT_EQ(o.BitPos, c.BitPos);
  }
}

const Bytes kAB = {0x41, 0x42};

TEST(Ls11Decode, ExampleBlocks) {
  const Bytes block = {0x1F, 0xE0, 0x44};  // 00 01 11111110 00000100 01 00
  const Case cases[] = {
      {"copy runs on into its own output",
       block,
       6,
       {0x41, 0x42, 0x41, 0x42, 0x41, 0x42},
       Ls11End::OutputFull,
       2,
       1},
      {"leftover bits decode as literal 0",
       block,
       7,
       {0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41},
       Ls11End::OutputFull,
       3,
       7},
      {"bits used up before the output is full",
       block,
       8,
       {0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41},
       Ls11End::BitsUsedUp,
       3,
       7},
      {"copy stops at the end of the output",
       block,
       4,
       {0x41, 0x42, 0x41, 0x42},
       Ls11End::OutputFull,
       2,
       1},
      {"two literals read four bits", block, 2, kAB, Ls11End::OutputFull, 0, 3},
      {"distance 1 repeats the previous byte",
       {0x3F, 0x80, 0xE0},
       6,
       Bytes(6, 0x41),
       Ls11End::OutputFull,
       2,
       1},
      {"one zero byte is four literals", {0x00}, 4, Bytes(4, 0x41), Ls11End::OutputFull, 1, 7},
      {"one zero byte, larger output", {0x00}, 10, Bytes(4, 0x41), Ls11End::BitsUsedUp, 1, 7},
      {"empty block", {}, 5, {}, Ls11End::BitsUsedUp, 0, 7},
      {"empty output reads nothing", block, 0, {}, Ls11End::OutputFull, 0, 7},
      {"empty block and output", {}, 0, {}, Ls11End::OutputFull, 0, 7},
      {"code 255 is the last literal", {0xFE, 0x01}, 1, {0x40}, Ls11End::OutputFull, 2, 7},
      {"code 256 first: distance 0 leaves zeros",
       {0xFE, 0x02, 0x00},
       3,
       {0, 0, 0},
       Ls11End::OutputFull,
       2,
       5},
      {"code 257 first reaches before the output",
       {0xFE, 0x03, 0x00},
       3,
       {},
       Ls11End::DistanceTooFar,
       2,
       5},
      {"prefix cut off by the block's end", {0x3F}, 5, {0x41}, Ls11End::CodeCutOff, 1, 7},
  };
  for (const Case& c : cases) Check(c);
}

TEST(Ls11Decode, LimitsAndLongCodes) {
  Bytes trailer(40, 0x00);  // lets the fast path reach the token before it
  const auto withTrailer = [&](Ls11BitWriter w) {
    Bytes b = w.Bytes();
    b.insert(b.end(), trailer.begin(), trailer.end());
    return b;
  };
  const Case cases[] = {
      {"suffix cut off whole", Ls11BitWriter().Literal(0).Literal(1).Bits(0b1110, 4).Bytes(), 9,
       kAB, Ls11End::CodeCutOff, 1, 7},
      {"suffix cut off in its middle",
       Ls11BitWriter().Literal(0).Bits(0b111100, 6).Bytes(),
       9,
       {0x41},
       Ls11End::CodeCutOff,
       1,
       7},
      {"length code cut off",
       Ls11BitWriter().Literal(0).Code(257).Ones(6).Bytes(),
       9,
       {0x41},
       Ls11End::CodeCutOff,
       3,
       7},
      {"cut-off length code wins over a distance too far",
       Ls11BitWriter().Code(300).Ones(8).Bytes(),
       9,
       {},
       Ls11End::CodeCutOff,
       3,
       7},
      {"distance too far after output",
       withTrailer(Ls11BitWriter().Literal(0).BackRef(2, 3)),
       9,
       {0x41},
       Ls11End::DistanceTooFar,
       2,
       3},
      {"distance equal to output is allowed",
       withTrailer(Ls11BitWriter().Literal(0).Literal(1).BackRef(2, 3)),
       5,
       {0x41, 0x42, 0x41, 0x42, 0x41},
       Ls11End::OutputFull,
       2,
       1},
      {"distance 0 after output keeps zeros",
       withTrailer(Ls11BitWriter().Literal(1).BackRef(0, 4).Literal(1)),
       6,
       {0x42, 0, 0, 0, 0, 0x42},
       Ls11End::OutputFull,
       2,
       1},
      {"31 ones end as an overlong prefix",
       {0xFF, 0xFF, 0xFF, 0xFE},
       9,
       {},
       Ls11End::PrefixTooLong,
       3,
       0},
      {"overlong prefix after output",
       withTrailer(Ls11BitWriter().Literal(1).Ones(40)),
       9,
       {0x42},
       Ls11End::PrefixTooLong,
       4,
       6},
      {"overlong length prefix",
       withTrailer(Ls11BitWriter().Literal(1).Code(257).Ones(31)),
       9,
       {0x42},
       Ls11End::PrefixTooLong,
       6,
       6},
      {"ones cut off before the 31st", {0xFF, 0xFF, 0xFF}, 9, {}, Ls11End::CodeCutOff, 3, 7},
      {"prefix of 31 bits: the largest value, as a distance",
       withTrailer(Ls11BitWriter().Literal(0).Code(0xFFFFFFFD).Code(0)),
       9,
       {0x41},
       Ls11End::DistanceTooFar,
       8,
       5},
      {"length code 2^32 - 3 wraps to length 0",
       withTrailer(Ls11BitWriter().Literal(0).Code(257).Code(0xFFFFFFFD).Literal(1)), 2, kAB,
       Ls11End::OutputFull, 10, 5},
      {"length 2^32 - 1 stops at the output's end",
       withTrailer(Ls11BitWriter().Literal(0).Code(257).Code(0xFFFFFFFC)), 300, Bytes(300, 0x41),
       Ls11End::OutputFull, 10, 7},
      {"length code of prefix length 28, the longest the register takes",
       withTrailer(Ls11BitWriter().Literal(0).Code(257).Code((1u << 28) + 3)), 300,
       Bytes(300, 0x41), Ls11End::OutputFull, 9, 5},
      {"length code of prefix length 29",
       withTrailer(Ls11BitWriter().Literal(0).Code(257).Code((1u << 29) + 3)), 300,
       Bytes(300, 0x41), Ls11End::OutputFull, 9, 3},
      {"period-2 copy longer than a chunk",
       withTrailer(Ls11BitWriter().Literal(0).Literal(1).Code(256 + 2).Code(100)), 105,
       [] {
         Bytes b;
         for (int k = 0; k < 105; ++k) b.push_back(k % 2 ? 0x42 : 0x41);
         return b;
       }(),
       Ls11End::OutputFull, 4, 7},
  };
  for (const Case& c : cases) Check(c);
}

// The code form at every prefix length and every bit offset, near and far from the
// block's end.
TEST(Ls11ReadCode, ValuesAndPositionsAtEveryOffset) {
  std::vector<uint64_t> values;
  for (uint32_t i = 1; i <= 31; ++i) {
    values.push_back((uint64_t{1} << i) - 2);        // smallest of prefix length i
    values.push_back((uint64_t{1} << (i + 1)) - 3);  // largest
    values.push_back((uint64_t{1} << i) - 2 + (0x5555555555555555 & ((uint64_t{1} << i) - 1)));
  }
  for (uint32_t offset = 0; offset < 8; ++offset) {
    for (uint64_t value : values) {
      for (size_t tail : {0, 20}) {
        Ls11BitWriter w;
        w.Bits(0x2A, offset).Code(value);
        const size_t codeBits = w.BitCount() - offset;
        Bytes block = w.Bytes();
        block.resize(block.size() + tail, 0xFF);
        TLs11Decoder d;
        d.Src = block.data();
        d.Size = static_cast<uint32_t>(block.size());
        d.BytePos = 0;
        d.BitPos = 7 - static_cast<int32_t>(offset);
        const msg::Ls11Code code = d.ReadCode();
        SCOPED_TRACE("value " + std::to_string(value) + " offset " + std::to_string(offset));
        ASSERT_FALSE(code.failure.has_value());
        EXPECT_EQ(code.value, value);
        EXPECT_EQ(8 * d.BytePos + (7 - d.BitPos), offset + codeBits);
      }
    }
  }
}

TEST(Ls11ReadCode, CodeBitsFollowTheBlockAcrossBytes) {
  // 10 11 | 1110 0101: prefix length 2 (value 2 + 3 = 5), then prefix length 4
  // (14 + 5 = 19), the second code starting in the first byte's low half.
  const Bytes block = {0xBE, 0x50};
  TLs11Decoder d;
  d.Src = block.data();
  d.Size = 2;
  EXPECT_EQ(d.ReadCode().value, 5u);
  EXPECT_EQ(d.BytePos, 0u);
  EXPECT_EQ(d.BitPos, 3);
  EXPECT_EQ(d.ReadCode().value, 19u);
  EXPECT_EQ(d.BytePos, 1u);
  EXPECT_EQ(d.BitPos, 3);
  // 0000 left: literal 0, then one more, then nothing.
  EXPECT_EQ(d.ReadCode().value, 0u);
  EXPECT_EQ(d.ReadCode().value, 0u);
  EXPECT_EQ(d.ReadCode().failure, Ls11End::CodeCutOff);
  EXPECT_EQ(d.BytePos, 2u);
  EXPECT_EQ(d.BitPos, 7);
}

TEST(Ls11Decode, EveryEndHasItsOwnText) {
  std::set<std::string> texts;
  for (Ls11End end : {Ls11End::OutputFull, Ls11End::BitsUsedUp, Ls11End::CodeCutOff,
                      Ls11End::DistanceTooFar, Ls11End::PrefixTooLong}) {
    texts.insert(msg::Ls11EndText(end));
  }
  texts.insert(msg::Ls11EndText(static_cast<Ls11End>(99)));  // the fallback
  EXPECT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts.count(""), 0u);
}

// Random streams: bytes with few one bits (long runs of short codes that end in every
// way), and token streams that are valid up to a point, with short distances that make
// overlapping copies and outputs that end inside a copy. One decoder object serves every
// case, so a decode that left a trace in the next would show.
// The ls11_portable run sets MSG_LS11_PORTABLE: every case above then ran on the
// portable build of the fast path.
TEST(Ls11Decode, PortableBuildRunsWhenAsked) {
  if (std::getenv("MSG_LS11_PORTABLE") == nullptr) GTEST_SKIP() << "runs in ls11_portable";
  EXPECT_STREQ(msg::Ls11FastPathBuild(), "portable");
}

TEST(Ls11Decode, FastDecoderMatchesReferenceOnRandomStreams) {
  std::mt19937 rng(20240611);
  const auto below = [&](uint32_t n) {
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng);
  };
  TLs11Decoder decoder;
  std::map<Ls11End, int> ends;
  for (int round = 0; round < 6000; ++round) {
    msg::Dictionary dict;
    for (auto& e : dict) e = static_cast<uint8_t>(below(256));
    Bytes block;
    uint32_t size;
    if (round % 3 == 0) {
      const uint32_t density = 1 + below(7);  // out of 16
      block.resize(below(400));
      for (auto& b : block) {
        for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (below(16) < density));
      }
      size = below(3000);
    } else {
      Ls11BitWriter w;
      uint32_t produced = 0;
      const uint32_t tokens = below(300);
      for (uint32_t t = 0; t < tokens; ++t) {
        const uint32_t kind = below(100);
        if (kind < 55 || produced == 0) {
          w.Literal(below(2) ? below(8) : below(256));
          ++produced;
        } else if (kind < 97) {
          const uint32_t distance =
              below(4) ? below(std::min(produced, 20u) + 1) : below(produced + 1);
          const uint32_t length = 3 + (below(8) ? below(20) : below(300));
          w.BackRef(distance, length);
          produced += length;
        } else if (kind < 98) {
          w.BackRef(produced + 1 + below(1000), 3);  // reaches before the output
        } else if (kind < 99) {
          w.Ones(31 + below(4));
        } else {
          // Long codes, prefix lengths 20 to 31: mostly a distance too far, or a copy
          // that fills the output.
          const auto longCode = [&] {
            const uint32_t i = 20 + below(12);
            return (uint64_t{1} << i) - 2 + (rng() & ((uint64_t{1} << i) - 1));
          };
          if (below(2)) {
            w.Code(longCode()).Code(below(8));
          } else {
            w.Code(256 + below(produced + 1)).Code(longCode());
          }
        }
      }
      block = w.Bytes();
      if (below(4) == 0 && !block.empty()) block.resize(below(static_cast<uint32_t>(block.size())));
      size = below(3) == 0 ? produced : below(produced + 50);
    }
    const Outcome fast = Fast(decoder, dict, block, size);
    const Outcome ref = Reference(dict, block, size);
    ASSERT_EQ(Differences(fast, ref), "")
        << "round " << round << ", block of " << block.size() << " bytes, output " << size;
    // Pieces from the smallest on, so that tokens of every kind cross their edges.
    const size_t piece = msg::kLs11MinPiece + below(4) * below(60);
    ASSERT_EQ(Differences(Pieces(decoder, dict, block, size, piece), ref), "")
        << "round " << round << " in pieces of " << piece;
    ++ends[ref.result.end];
  }
  // Each way of ending was met, and often.
  for (Ls11End end : {Ls11End::OutputFull, Ls11End::BitsUsedUp, Ls11End::CodeCutOff,
                      Ls11End::DistanceTooFar, Ls11End::PrefixTooLong}) {
    EXPECT_GE(ends[end], 50) << end;
  }
}

}  // namespace
