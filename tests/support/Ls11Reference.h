#pragma once

// The LS11 decoder written the plain way, one bit at a time with no tables, as the
// yardstick for the fast decoder: both must give the same bytes, the same result and
// the same end position for every input. Also a bit writer that builds streams code by
// code for tests.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "msgcore/codec/Ls11.h"
#include "msgcore/format/MsgFile.h"

namespace msgtest {

// One decoded token: a literal (dictionary index) or a back-reference.
struct Ls11Token {
  bool literal = true;
  uint32_t index = 0;     // literal: the code's value
  uint32_t distance = 0;  // back-reference
  uint32_t length = 0;

  bool operator==(const Ls11Token&) const = default;
};

class Ls11ReferenceDecoder {
 public:
  uint32_t BytePos = 0;
  int32_t BitPos = 7;

  // Clears the output, then decodes; every token carried out is appended to `tokens`.
  msg::Ls11Result Decode(const msg::Dictionary& dict, const uint8_t* data, uint32_t packedSize,
                         uint8_t* unpacked, uint32_t unpackedSize,
                         std::vector<Ls11Token>* tokens = nullptr) {
    using msg::Ls11End;
    if (unpackedSize > 0) std::memset(unpacked, 0, unpackedSize);
    BytePos = 0;
    BitPos = 7;
    src_ = data;
    size_ = packedSize;
    uint32_t out = 0;
    for (;;) {
      if (out >= unpackedSize) return {out, Ls11End::OutputFull};
      if (BytePos >= packedSize) return {out, Ls11End::BitsUsedUp};
      uint32_t code = 0;
      if (auto failure = ReadCode(code)) return {out, *failure};
      if (code < 256) {
        if (tokens) tokens->push_back({true, code, 0, 0});
        unpacked[out] = dict[code];
        ++out;
        continue;
      }
      uint32_t lengthCode = 0;
      if (auto failure = ReadCode(lengthCode)) return {out, *failure};
      const uint32_t distance = code - 256;
      const uint32_t length = lengthCode + 3;
      if (distance > out) return {out, Ls11End::DistanceTooFar};
      if (tokens) tokens->push_back({false, 0, distance, length});
      for (uint32_t k = 0; k < length && out < unpackedSize; ++k) {
        unpacked[out] = unpacked[out - distance];
        ++out;
      }
    }
  }

  // The code form: i - 1 ones, a zero, i suffix bits; value 2^i - 2 + suffix.
  std::optional<msg::Ls11End> ReadCode(uint32_t& value) {
    uint32_t value1 = 0;
    uint32_t i = 0;
    uint32_t bit = 0;
    for (;;) {
      if (!TakeBit(bit)) return msg::Ls11End::CodeCutOff;
      value1 = value1 * 2 + bit;
      ++i;
      if (bit == 0) break;
      if (i == 31) return msg::Ls11End::PrefixTooLong;  // the prefix is 32 bits or more
    }
    uint32_t value2 = 0;
    for (uint32_t k = 0; k < i; ++k) {
      if (!TakeBit(bit)) return msg::Ls11End::CodeCutOff;
      value2 = value2 * 2 + bit;
    }
    value = value1 + value2;
    return {};
  }

 private:
  bool TakeBit(uint32_t& bit) {
    if (BytePos >= size_) return false;
    bit = (src_[BytePos] >> BitPos) & 1u;
    if (--BitPos < 0) {
      BitPos = 7;
      ++BytePos;
    }
    return true;
  }

  const uint8_t* src_ = nullptr;
  uint32_t size_ = 0;
};

// Builds a stream bit by bit, first bit highest in each byte.
class Ls11BitWriter {
 public:
  Ls11BitWriter& Bits(uint64_t value, uint32_t count) {
    for (uint32_t k = count; k-- > 0;) bits_.push_back(static_cast<uint8_t>((value >> k) & 1u));
    return *this;
  }
  Ls11BitWriter& Ones(uint32_t count) {
    bits_.insert(bits_.end(), count, 1);
    return *this;
  }
  // A code of the value, in the shortest (the only) form; values up to 2^32 - 3.
  Ls11BitWriter& Code(uint64_t value) {
    const uint32_t i = static_cast<uint32_t>(std::bit_width(value + 2)) - 1;
    const uint64_t base = (uint64_t{1} << i) - 2;
    return Bits(base, i).Bits(value - base, i);
  }
  Ls11BitWriter& Literal(uint32_t index) { return Code(index); }
  Ls11BitWriter& BackRef(uint64_t distance, uint64_t length) {
    return Code(256 + distance).Code(length - 3);
  }
  size_t BitCount() const { return bits_.size(); }

  // The bytes, the last one filled up with zero bits.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes((bits_.size() + 7) / 8, 0);
    for (size_t k = 0; k < bits_.size(); ++k)
      bytes[k / 8] |= static_cast<uint8_t>(bits_[k] << (7 - k % 8));
    return bytes;
  }

 private:
  std::vector<uint8_t> bits_;
};

}  // namespace msgtest
