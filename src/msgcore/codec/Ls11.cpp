#include "msgcore/codec/Ls11.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

// The fast path gains from BMI2's shifts and LZCNT where the processor has them: it is
// built twice, and the x86-64-v3 build is chosen once, at the first decode, where the
// processor has it. Clang and unoptimised builds (the sanitizer build among them) keep
// the one portable build, and so does the tests' own copy of this file, compiled with
// MSG_LS11_PORTABLE_ONLY, so that the portable build is tested on machines that have
// the other.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__) && \
    !defined(MSG_LS11_PORTABLE_ONLY)
#define MSG_LS11_V3 1
#else
#define MSG_LS11_V3 0
#endif

namespace msg {
namespace {

// The fast path takes codes of at most 27 one bits from the bit register: 2 * 28 = 56
// bits, which one refill always provides.
constexpr uint32_t kFastMaxOnes = 27;

// A token starts on the fast path only while this many bytes are left to load, so that
// its two refills (each reads 8 bytes and moves on by at most 7) stay inside the block.
constexpr size_t kFastMargin = 16;

inline uint64_t LoadBe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// The 64 bits from bit `pos` on, first bit highest; bits past the block read as zero.
uint64_t PeekBits(const uint8_t* src, uint32_t size, uint64_t pos) {
  const uint64_t byte = pos >> 3;
  uint64_t w = 0;
  if (byte + 8 <= size) {
    w = LoadBe64(src + byte);
  } else {
    for (uint64_t k = 0; k < 8 && byte + k < size; ++k)
      w |= uint64_t{src[byte + k]} << (56 - 8 * k);
  }
  return w << (pos & 7);
}

// Copies `length` bytes from `distance` back, with the result of a front-to-back
// byte-by-byte copy, stopping at outEnd. The caller has checked distance <= produced.
// Chunked copies may write up to 31 bytes past the copy's end, never past outEnd; those
// bytes lie past the output produced so far and are overwritten or cleared later.
inline uint8_t* CopyMatch(uint8_t* out, uint8_t* outEnd, uint32_t distance, uint32_t length) {
  const size_t room = static_cast<size_t>(outEnd - out);
  const size_t n = length < room ? length : room;
  uint8_t* const stop = out + n;
  if (distance >= 16 && n + 31 <= room) {
    // Two chunks whatever the length, so most copies take no branch on it. A second
    // chunk reading bytes the first one wrote reads them as written: distance >= 16.
    const uint8_t* from = out - distance;
    std::memcpy(out, from, 16);
    std::memcpy(out + 16, from + 16, 16);
    for (size_t k = 32; k < n; k += 16) std::memcpy(out + k, from + k, 16);
    return stop;
  }
  if (distance >= 8 && n + 7 <= room) {
    const uint8_t* from = out - distance;
    do {
      std::memcpy(out, from, 8);
      out += 8;
      from += 8;
    } while (out < stop);
    return stop;
  }
  if (distance == 0) {  // each byte from where it is written: the cleared buffer's zeros
    std::memset(out, 0, n);
  } else if (distance == 1) {
    std::memset(out, out[-1], n);
  } else {
    for (uint8_t* at = out; at < stop; ++at) *at = *(at - distance);
  }
  return stop;
}

// The fast path state: a bit register filled eight bytes at a time, held inverted so
// that a code's prefix of ones is counted as leading zeros, with no inversion between
// one code and the next.
//   p         the next byte to load
//   inverted  the unread bits inverted, first bit highest; past `count` they are zero
//             or the stream's own next bits inverted
//   count     how many bits of `inverted` are unread; the stream position is
//             8 * (p - src) - count
struct BitRegister {
  const uint8_t* p;
  uint64_t inverted;
  uint32_t count;

  // Needs count <= 63 and 8 bytes at p; leaves count in 56..63.
  void Refill() {
    inverted |= ~LoadBe64(p) >> count;
    p += (63 - count) >> 3;
    count |= 56;
  }
  // The unread bits as they are (past `count`: ones or the stream's next bits).
  uint64_t bits() const { return ~inverted; }
  // The number of one bits before the first zero.
  uint32_t LeadingOnes() const { return static_cast<uint32_t>(std::countl_zero(inverted)); }
  void Skip(uint32_t n) {
    inverted <<= n;
    count -= n;
  }
};

enum class FastStop { Ended, NeedsCare };

// Codes with fewer ones than this are literals 0 to 253, of at most 14 bits.
constexpr uint32_t kShortLiteralOnes = 7;
// The fast path goes on while this many bytes of output are left: a run of short
// literals writes up to four without a test.
constexpr ptrdiff_t kShortRun = 4;

// The first 2i bits of a code of prefix length i, read as a number, are
// (2^i - 2) * 2^i + suffix; less this constant they are the value 2^i - 2 + suffix.
constexpr auto kCodeOffset = [] {
  std::array<uint64_t, kFastMaxOnes + 1> offset{};
  for (uint32_t ones = 0; ones <= kFastMaxOnes; ++ones) {
    const uint64_t base = (uint64_t{2} << ones) - 2;
    offset[ones] = base * (base + 1);
  }
  return offset;
}();

// The value of the code at the top of a register of at least 2 * ones + 2 bits.
inline uint32_t CodeValue(uint64_t bits, uint32_t ones) {
  return static_cast<uint32_t>((bits >> (62 - 2 * ones)) - kCodeOffset[ones]);
}

// Decodes tokens from bit `pos` while each lies within reach of the bit register and
// has codes of at most kFastMaxOnes one bits. Stops either with the decode ended
// (`end` set, `pos` just past what was read) or before a token that must go through
// ReadCode (`pos` at its first bit). Needs at least kFastMargin + 8 bytes from pos / 8.
[[gnu::always_inline]] inline FastStop RunFastBody(const Dictionary& dict, const uint8_t* src,
                                                   uint32_t size, uint64_t& pos,
                                                   const uint8_t* base, uint8_t*& outRef,
                                                   uint8_t* const outEnd, Ls11End& end) {
  const uint8_t* const lastStart = src + size - kFastMargin;
  BitRegister r{src + (pos >> 3), 0, 0};
  r.Refill();
  r.Skip(static_cast<uint32_t>(pos & 7));
  uint8_t* out = outRef;
  uint32_t rewind = 0;  // bits of a token read before it had to go the careful way
  FastStop stop;
  for (;;) {
    if ((outEnd - out < kShortRun) | (r.p > lastStart)) {
      if (out == outEnd) {
        end = Ls11End::OutputFull;
        stop = FastStop::Ended;
      } else {
        stop = FastStop::NeedsCare;
      }
      break;
    }
    r.Refill();
    uint32_t ones = r.LeadingOnes();
    if (ones < kShortLiteralOnes) {
      // A refill leaves at least 56 bits: four short literals of at most 14 bits each
      // need no other, and the loop's test left room for four bytes.
      for (int literal = 0; literal < kShortRun; ++literal) {
        *out++ = dict[CodeValue(r.bits(), ones)];
        r.Skip(2 * ones + 2);
        ones = r.LeadingOnes();
        if (ones >= kShortLiteralOnes) break;
      }
      continue;
    }
    if (ones > kFastMaxOnes) {
      stop = FastStop::NeedsCare;
      break;
    }
    const uint32_t codeBits = 2 * ones + 2;
    const uint32_t value = CodeValue(r.bits(), ones);
    r.Skip(codeBits);
    if (value < 256) {
      *out++ = dict[value];
      continue;
    }
    // The length code is most often short enough to lie wholly in the bits left.
    ones = r.LeadingOnes();
    if ((2 * ones + 2 > r.count) | (ones > kFastMaxOnes)) {
      r.Refill();
      ones = r.LeadingOnes();
      if (ones > kFastMaxOnes) {
        rewind = codeBits;
        stop = FastStop::NeedsCare;
        break;
      }
    }
    const uint32_t lengthBits = 2 * ones + 2;
    const uint32_t lengthCode = CodeValue(r.bits(), ones);
    r.Skip(lengthBits);
    const uint32_t distance = value - 256;
    if (distance > static_cast<size_t>(out - base)) {
      end = Ls11End::DistanceTooFar;
      stop = FastStop::Ended;
      break;
    }
    out = CopyMatch(out, outEnd, distance, lengthCode + 3);
  }
  pos = 8 * static_cast<uint64_t>(r.p - src) - r.count - rewind;
  outRef = out;
  return stop;
}

FastStop RunFastPortable(const Dictionary& dict, const uint8_t* src, uint32_t size, uint64_t& pos,
                         const uint8_t* base, uint8_t*& out, uint8_t* outEnd, Ls11End& end) {
  return RunFastBody(dict, src, size, pos, base, out, outEnd, end);
}

#if MSG_LS11_V3
__attribute__((target("arch=x86-64-v3"))) FastStop RunFastV3(const Dictionary& dict,
                                                             const uint8_t* src, uint32_t size,
                                                             uint64_t& pos, const uint8_t* base,
                                                             uint8_t*& out, uint8_t* outEnd,
                                                             Ls11End& end) {
  return RunFastBody(dict, src, size, pos, base, out, outEnd, end);
}
#endif

bool UseV3() {
#if MSG_LS11_V3
  static const bool use = __builtin_cpu_supports("x86-64-v3");
  return use;
#else
  return false;
#endif
}

FastStop RunFast(const Dictionary& dict, const uint8_t* src, uint32_t size, uint64_t& pos,
                 const uint8_t* base, uint8_t*& out, uint8_t* outEnd, Ls11End& end) {
#if MSG_LS11_V3
  if (UseV3()) return RunFastV3(dict, src, size, pos, base, out, outEnd, end);
#endif
  return RunFastPortable(dict, src, size, pos, base, out, outEnd, end);
}

// Decodes one token through ReadCode from the decoder's position.
std::optional<Ls11End> CarefulToken(TLs11Decoder& decoder, const Dictionary& dict,
                                    const uint8_t* base, uint8_t*& out, uint8_t* outEnd) {
  const Ls11Code code = decoder.ReadCode();
  if (code.failure) return code.failure;
  if (code.value < 256) {
    *out++ = dict[code.value];
    return {};
  }
  const Ls11Code length = decoder.ReadCode();
  if (length.failure) return length.failure;
  const uint32_t distance = code.value - 256;
  if (distance > static_cast<size_t>(out - base)) return Ls11End::DistanceTooFar;
  out = CopyMatch(out, outEnd, distance, length.value + 3);
  return {};
}

// How far past its first byte a token may read: two codes of at most 62 bits each,
// and ReadCode's look of 8 bytes past a long prefix's start.
constexpr uint32_t kTokenReach = 32;
static_assert(2 * kTokenReach <= kLs11MinPiece, "a piece must hold a token and more");

// Decodes the tokens of src[0, have) from bit `pos`, ReadCode reading through
// `decoder`. Returns how the decode ended or, in a piece that is not the block's last,
// nothing before a token that might reach past the piece: every token is decoded from
// its own bits, never from where the piece ends.
std::optional<Ls11End> DecodePiece(TLs11Decoder& decoder, const Dictionary& dict,
                                   const uint8_t* src, uint32_t have, bool last, uint64_t& pos,
                                   const uint8_t* base, uint8_t*& out, uint8_t* outEnd) {
  decoder.Src = src;
  decoder.Size = have;
  const uint64_t endBit = 8 * uint64_t{have};
  for (;;) {
    if (out == outEnd) return Ls11End::OutputFull;
    if (!last && (pos >> 3) + kTokenReach > have) return std::nullopt;
    if (pos >= endBit) return Ls11End::BitsUsedUp;
    Ls11End end = Ls11End::OutputFull;
    if ((pos >> 3) + kFastMargin + 8 <= have &&
        RunFast(dict, src, have, pos, base, out, outEnd, end) == FastStop::Ended) {
      return end;
    }
    // One token the careful way: near the piece's end, or with a long code.
    if (!last && (pos >> 3) + kTokenReach > have) return std::nullopt;
    decoder.BytePos = static_cast<uint32_t>(pos >> 3);
    decoder.BitPos = 7 - static_cast<int32_t>(pos & 7);
    const std::optional<Ls11End> stopped = CarefulToken(decoder, dict, base, out, outEnd);
    pos = 8 * uint64_t{decoder.BytePos} + static_cast<uint64_t>(7 - decoder.BitPos);
    if (stopped) return stopped;
  }
}

// Sets the end position from bit `pos` of the block and clears what was not reached.
Ls11Result Finish(TLs11Decoder& decoder, uint64_t pos, uint8_t* Unpacked, uint8_t* out,
                  uint8_t* outEnd, Ls11End end) {
  decoder.BytePos = static_cast<uint32_t>(pos >> 3);
  decoder.BitPos = 7 - static_cast<int32_t>(pos & 7);
  if (out != outEnd) std::memset(out, 0, static_cast<size_t>(outEnd - out));
  return {static_cast<uint32_t>(out - Unpacked), end};
}

}  // namespace

const char* Ls11FastPathBuild() { return UseV3() ? "x86-64-v3" : "portable"; }

Ls11Code TLs11Decoder::ReadCode() {
  const uint64_t endBit = 8 * uint64_t{Size};
  const uint64_t pos = 8 * uint64_t{BytePos} + static_cast<uint64_t>(7 - BitPos);
  if (pos >= endBit) return {0, Ls11End::CodeCutOff};
  const auto moveTo = [this](uint64_t at) {
    BytePos = static_cast<uint32_t>(at >> 3);
    BitPos = 7 - static_cast<int32_t>(at & 7);
  };
  const uint64_t avail = endBit - pos;
  // w holds at least min(avail, 57) of the block's bits and zeros after the block's end,
  // so a run of ones in it never runs past the block.
  const uint64_t w = PeekBits(Src, Size, pos);
  const uint32_t ones = static_cast<uint32_t>(std::countl_one(w));
  if (ones >= kLs11MaxPrefixOnes) {
    moveTo(pos + kLs11MaxPrefixOnes);
    return {0, Ls11End::PrefixTooLong};
  }
  const uint32_t i = ones + 1;
  if (2 * i > avail) {
    moveTo(endBit);
    return {0, Ls11End::CodeCutOff};
  }
  const uint64_t suffixBits = 2 * i <= 57 ? w << i : PeekBits(Src, Size, pos + i);
  moveTo(pos + 2 * i);
  return {static_cast<uint32_t>((uint64_t{1} << i) - 2 + (suffixBits >> (64 - i))), {}};
}

Ls11Result TLs11Decoder::Decode(const Dictionary& Dict, const uint8_t* Data, uint32_t packedSize,
                                uint8_t* Unpacked, uint32_t UnpackedSize) {
  uint64_t pos = 0;
  uint8_t* out = Unpacked;
  uint8_t* const outEnd = Unpacked + UnpackedSize;
  const Ls11End end = *DecodePiece(*this, Dict, Data, packedSize, true, pos, Unpacked, out, outEnd);
  Src = Data;
  Size = packedSize;
  return Finish(*this, pos, Unpacked, out, outEnd, end);
}

Ls11Result TLs11Decoder::DecodePieces(const Dictionary& Dict, const Ls11BlockReader& read,
                                      uint32_t packedSize, size_t pieceSize, uint8_t* Unpacked,
                                      uint32_t UnpackedSize) {
  // No larger than the block, so that a small one costs no large buffer.
  const size_t capacity =
      std::max(kLs11MinPiece, static_cast<size_t>(std::min<uint64_t>(pieceSize, packedSize)));
  const std::unique_ptr<uint8_t[]> piece(new uint8_t[capacity]);
  uint64_t offset = 0;  // the block's byte at piece[0]
  uint32_t have = 0;    // bytes of the block in the piece
  uint64_t pos = 0;     // the next bit, counted from piece[0]
  uint8_t* out = Unpacked;
  uint8_t* const outEnd = Unpacked + UnpackedSize;
  Ls11End end = Ls11End::OutputFull;
  for (;;) {
    const auto more =
        static_cast<uint32_t>(std::min<uint64_t>(capacity - have, packedSize - offset - have));
    if (more != 0) read(offset + have, piece.get() + have, more);
    have += more;
    const bool last = offset + have == packedSize;
    const std::optional<Ls11End> stopped =
        DecodePiece(*this, Dict, piece.get(), have, last, pos, Unpacked, out, outEnd);
    if (stopped) {
      end = *stopped;
      break;
    }
    // The token that did not fit starts the next piece, with its bit offset kept.
    const auto used = static_cast<uint32_t>(pos >> 3);
    std::memmove(piece.get(), piece.get() + used, have - used);
    have -= used;
    offset += used;
    pos &= 7;
  }
  pos += 8 * offset;
  Src = nullptr;
  Size = packedSize;
  return Finish(*this, pos, Unpacked, out, outEnd, end);
}

}  // namespace msg
