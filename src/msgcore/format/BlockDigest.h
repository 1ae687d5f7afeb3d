#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace msg {

// A 128-bit digest of a block's bytes: two lanes of multiply and rotate over its
// little-endian 8-byte words, each step one-to-one in the word, so that a changed word
// always changes the lane, and bytes changed by chance pass with odds of about 2^-128.
// The same on every system for the same bytes, and a word at a time, where a byte-wise
// hash takes several times as long on a block of megabytes. Not made to resist bytes
// chosen to collide.
std::array<uint64_t, 2> BlockDigest(std::span<const uint8_t> bytes);

}  // namespace msg
