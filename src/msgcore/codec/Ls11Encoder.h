#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "msgcore/codec/Ls11.h"

// Compression into an LS11 stream (see Ls11.h for the format). The stream decodes, with
// an output size of block.size(), to exactly the block's bytes and ends there: the last
// byte is filled up with zero bits, which the decoder never reads because the output is
// full by then. A caller that stores the stream in a message file must keep its
// PackedSize different from UnpackedSize, or a load takes the region as stored; padding
// the stream with a zero byte does that and decodes the same.
namespace msg {

struct Ls11Encoded {
  Dictionary Dict{};  // bytes by how often the stream uses them as literals, commonest first
  std::vector<uint8_t> Stream;
};

// How hard the match finder looks. Time and memory grow with the block's size times the
// depth, never faster; the defaults are what pack uses (see docs/ls11.md for the choice).
struct Ls11EncodeOptions {
  uint32_t chainDepth = 6;  // earlier places with the same eight bytes looked at, nearest first
  uint32_t windowLog = 20;  // no match reaches further back than 2^windowLog bytes (at most 31)
};

// The shortest stream the encoder finds: a parse that weighs every literal and every
// back-reference by its exact bit cost, over pieces of the block in turn. Throws MsgError
// for a block too large for the format's 32-bit sizes.
Ls11Encoded Ls11Encode(std::span<const uint8_t> block, const Ls11EncodeOptions& options);
Ls11Encoded Ls11Encode(std::span<const uint8_t> block);

// The same match finder, taking the longest match wherever it is cheaper than literals.
// Faster, and a measure of what the costed parse gains.
Ls11Encoded Ls11EncodeGreedy(std::span<const uint8_t> block, const Ls11EncodeOptions& options);
Ls11Encoded Ls11EncodeGreedy(std::span<const uint8_t> block);

}  // namespace msg
