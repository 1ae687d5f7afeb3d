#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace msg {

using Digest128 = std::array<uint64_t, 2>;

// A 128-bit digest of a block's bytes: two lanes of multiply and rotate over its
// little-endian 8-byte words, each step one-to-one in the word, so that a changed word
// always changes the lane, and bytes changed by chance pass with odds of about 2^-128.
// The same on every system for the same bytes, and a word at a time, where a byte-wise
// hash takes several times as long on a block of megabytes. Not made to resist bytes
// chosen to collide.
Digest128 BlockDigest(std::span<const uint8_t> bytes);

// The same digest of `size` bytes given in pieces of any length, for a block that is
// read a piece at a time rather than held: Add them in order, then Finish.
class BlockDigester {
 public:
  explicit BlockDigester(uint64_t size);
  void Add(std::span<const uint8_t> bytes);
  Digest128 Finish() const;

 private:
  uint64_t a_;
  uint64_t b_;
  std::array<uint8_t, 8> carry_{};  // the start of a word that the next piece completes
  size_t carried_ = 0;
};

}  // namespace msg
