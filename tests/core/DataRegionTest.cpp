// Unpacking a data region in memory: the output grows with what the stream produces,
// so a stream that packs far better than usual still decodes whole, and a header that
// claims more than its stream holds is refused with how far the stream got.
#include "msgcore/format/DataRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "msgcore/error/MsgError.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes LS11 codes, most significant bit first.
struct CodeWriter {
  Bytes bytes;
  int used = 8;  // bits used in the last byte

  void Bit(unsigned b) {
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    if (b != 0) bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80u >> used));
    ++used;
  }
  void Code(uint32_t value) {
    uint32_t i = 1;
    while ((uint64_t{2} << i) - 2 <= value) ++i;
    const uint64_t suffix = value - ((uint64_t{1} << i) - 2);
    for (uint32_t k = 1; k < i; ++k) Bit(1);
    Bit(0);
    for (uint32_t k = i; k-- > 0;) Bit(static_cast<unsigned>((suffix >> k) & 1));
  }
};

// One literal, then a copy of `length` bytes from one byte back: `length` + 1 bytes of
// Dict[0] from a stream of a few bytes. The last byte's unused bits are zero: a
// decoder given more room reads them as literals (two bits each).
CodeWriter RunOfOneByte(uint32_t length) {
  CodeWriter w;
  w.Code(0);
  w.Code(256 + 1);
  w.Code(length - msg::kLs11MinMatch);
  return w;
}

TEST(DataRegion, DecodesAStreamThatPacksFarBetterThanUsual) {
  msg::Dictionary dict{};
  dict[0] = 0x5A;
  constexpr uint32_t kSize = 3'000'000;  // past the first output the stream is given
  const Bytes stream = RunOfOneByte(kSize - 1).bytes;
  msg::TLs11Decoder decoder;
  const auto out = msg::UnpackDataRegion("m", decoder, dict, stream, kSize);
  ASSERT_EQ(out.size(), kSize);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; }));
}

TEST(DataRegion, RefusesAHeaderClaimingMoreThanTheStreamHolds) {
  struct Case {
    const char* name;
    Bytes stream;
    uint64_t produced;
  };
  const CodeWriter run = RunOfOneByte(2'999'999);
  const Case cases[] = {
      {"four zero bytes: sixteen literals", Bytes(4, 0), 16},
      {"a run of three million bytes and the padding's literals", run.bytes,
       3'000'000 + static_cast<uint64_t>(8 - run.used) / 2},
  };
  const msg::Dictionary dict{};
  for (const Case& c : cases) {
    for (const bool pieces : {false, true}) {
      msg::TLs11Decoder decoder;
      const msg::Ls11BlockReader read = [&c](uint64_t offset, uint8_t* out, size_t count) {
        std::copy_n(c.stream.data() + offset, count, out);
      };
      try {
        if (pieces) {
          msg::UnpackDataRegion("m", decoder, dict, read, static_cast<uint32_t>(c.stream.size()),
                                UINT32_MAX);
        } else {
          msg::UnpackDataRegion("m", decoder, dict, c.stream, UINT32_MAX);
        }
        ADD_FAILURE() << c.name << ": decoded";
      } catch (const msg::MsgError& e) {
        EXPECT_EQ(e.kind(), msg::ErrorKind::StreamDamaged) << c.name;
        EXPECT_EQ(e.details().end, msg::Ls11End::BitsUsedUp) << c.name;
        EXPECT_EQ(e.details().have, c.produced) << c.name;
        EXPECT_EQ(e.details().need, UINT32_MAX) << c.name;
        EXPECT_EQ(e.details().path, "m") << c.name;
      }
    }
  }
}

TEST(DataRegion, ARegionReadInPiecesIsNeverHeldWhole) {
  // Zero bytes are four literals each: a sparse region unpacks to four times its size.
  msg::Dictionary dict{};
  dict[0] = 0x5A;
  const Bytes region(5 * msg::kRegionPiece / 2 + 3, 0);
  size_t largest = 0;
  uint64_t total = 0;
  const msg::Ls11BlockReader read = [&](uint64_t offset, uint8_t* out, size_t count) {
    largest = std::max(largest, count);
    total += count;
    std::copy_n(region.data() + offset, count, out);
  };
  const auto size = static_cast<uint32_t>(4 * region.size());
  msg::TLs11Decoder decoder;
  const auto out =
      msg::UnpackDataRegion("m", decoder, dict, read, static_cast<uint32_t>(region.size()), size);
  ASSERT_EQ(out.size(), size);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0x5A; }));
  EXPECT_EQ(largest, msg::kRegionPiece);
  // Each byte read once: a token that crosses a piece's edge is kept, not read again.
  EXPECT_EQ(total, region.size());
}

}  // namespace
