// The block digest fed in pieces: any split of the bytes gives the digest of the whole,
// which exports record and the change check compares, and a changed byte anywhere, in
// a whole word or in the last few bytes, changes it.
#include "msgcore/format/BlockDigest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sample(size_t size) {
  Bytes bytes(size);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  return bytes;
}

msg::Digest128 InPieces(const Bytes& bytes, const std::vector<size_t>& lengths) {
  msg::BlockDigester digester(bytes.size());
  size_t at = 0;
  for (size_t length : lengths) {
    digester.Add(std::span<const uint8_t>(bytes).subspan(at, length));
    at += length;
  }
  digester.Add(std::span<const uint8_t>(bytes).subspan(at));
  return digester.Finish();
}

TEST(BlockDigest, AnySplitGivesTheWholeDigest) {
  for (const size_t size : {0, 1, 7, 8, 9, 64, 1001}) {
    const Bytes bytes = Sample(size);
    const msg::Digest128 whole = msg::BlockDigest(bytes);
    for (size_t cut = 0; cut <= size; ++cut) {
      EXPECT_EQ(InPieces(bytes, {cut}), whole) << size << " cut at " << cut;
    }
    if (size >= 20) {
      // Pieces shorter than a word, some empty, across several words.
      EXPECT_EQ(InPieces(bytes, {3, 0, 1, 5, 2, 7, 0, 1}), whole) << size;
    }
  }
}

TEST(BlockDigest, ChangedByteOrLengthChangesIt) {
  const Bytes bytes = Sample(29);  // three whole words and a last part of five bytes
  const msg::Digest128 whole = msg::BlockDigest(bytes);
  for (size_t at = 0; at < bytes.size(); ++at) {
    Bytes changed = bytes;
    changed[at] ^= 0x01;
    EXPECT_NE(msg::BlockDigest(changed), whole) << at;
  }
  Bytes longer = bytes;
  longer.push_back(0);  // a zero byte adds nothing to the last part: the length tells
  EXPECT_NE(msg::BlockDigest(longer), whole);
}

}  // namespace
