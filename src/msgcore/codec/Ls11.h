#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// The LS11 bit stream: a compressed data region, decoded against the file's dictionary.
//
// Bits are read from each byte in turn, most significant bit first. A code of prefix
// length i is i - 1 one bits, a zero bit and i suffix bits; its value is
// 2^i - 2 + suffix. A value below 256 is a literal, Dict[value]. A value v of 256 or
// more is a back-reference: distance v - 256, then a second code whose value + 3 is the
// length. The copy goes front to back one byte at a time, so it runs on into its own
// output when the distance is shorter than the length. There is no header and no end
// marker; the stream ends when the output is full or when the block's bits run out.
namespace msg {

// The format's constants.
inline constexpr size_t kDictSize = 256;            // literals: code values 0 to 255
inline constexpr uint32_t kLs11MinMatch = 3;        // a length code's value + 3 is the length
inline constexpr uint32_t kLs11MaxPrefixOnes = 31;  // one more makes a value past 32 bits

// The literal table: code value v < 256 stands for the byte Dict[v].
using Dictionary = std::array<uint8_t, kDictSize>;

// How a decode ended. Only OutputFull means the block decoded whole.
enum class Ls11End : uint8_t {
  OutputFull,      // every byte of the output was produced
  BitsUsedUp,      // every bit of the block was read before the output was full
  CodeCutOff,      // a code began whose bits run on past the end of the block
  DistanceTooFar,  // a back-reference reaching before the start of the output
  PrefixTooLong,   // a prefix of 32 bits or more: a value that needs more than 32 bits
};

struct Ls11Result {
  uint32_t produced = 0;  // bytes written from the start of the output
  Ls11End end = Ls11End::OutputFull;

  bool Complete() const { return end == Ls11End::OutputFull; }
};

// Which build of the decoder's fast path runs: "x86-64-v3" where the processor has it
// and the program was built for it, else "portable". The copy of the decoder that the
// ls11_portable test links (built with MSG_LS11_PORTABLE_ONLY) always says "portable".
const char* Ls11FastPathBuild();

// Reads exactly `count` bytes of a packed block from its byte `offset` into `out`, or
// throws: how a decode in pieces takes a block that is not held whole.
using Ls11BlockReader = std::function<void(uint64_t offset, uint8_t* out, size_t count)>;

// The smallest piece a decode in pieces takes: room for the widest token (two codes of
// 62 bits) and the bytes read ahead of it.
inline constexpr size_t kLs11MinPiece = 64;

// One code read by ReadCode: its value, or why there is none (CodeCutOff or
// PrefixTooLong).
struct Ls11Code {
  uint32_t value = 0;
  std::optional<Ls11End> failure;
};

// The reading position in a packed block. After every Decode, BytePos and BitPos mark
// the first unread bit; BytePos == Size with BitPos == 7 means every bit was read.
//
// Where a decode that ends early leaves the position:
//   BitsUsedUp      every bit read: BytePos == Size, BitPos == 7.
//   CodeCutOff      the code's bits were read up to the block's end: the same.
//   PrefixTooLong   just past the 31st one bit of the prefix; the zero bit or
//                   32nd one that follows it is not read.
//   DistanceTooFar  just past the length code: the back-reference is read whole,
//                   then refused. When that length code is itself cut off or
//                   overlong, the decode ends on that instead.
//   OutputFull      just past the last code used; the bits after it are not read.
class TLs11Decoder {
 public:
  uint32_t BytePos = 0;
  int32_t BitPos = 7;
  const uint8_t* Src = nullptr;  // the caller's block; borrowed, never freed
  uint32_t Size = 0;             // the block's length: no bit at or past Src + Size is read

  // Decodes `Data` into `Unpacked` from index 0 until the output holds UnpackedSize
  // bytes or a limit stops it. Every byte of `Unpacked` is written: bytes the decode
  // never reached and bytes under a distance-0 copy are zero, whatever the buffer held
  // before. Nothing is read at or past Data + PackedSize, nothing copied from before
  // Unpacked and nothing written at or past Unpacked + UnpackedSize.
  Ls11Result Decode(const Dictionary& Dict, const uint8_t* Data, uint32_t PackedSize,
                    uint8_t* Unpacked, uint32_t UnpackedSize);

  // The same decode, with the same result, output and end position, of a block of
  // PackedSize bytes that `read` gives a piece of at most `pieceSize` bytes at a time
  // (at least kLs11MinPiece), so that the block is never held whole. Afterwards Src is
  // null and Size is PackedSize; the pieces are gone, so ReadCode needs a new Src.
  Ls11Result DecodePieces(const Dictionary& Dict, const Ls11BlockReader& read, uint32_t PackedSize,
                          size_t pieceSize, uint8_t* Unpacked, uint32_t UnpackedSize);

  // Reads the code at BytePos/BitPos (BitPos 7..0) of Src and moves the position past
  // it. A code cut off by the end of the block leaves the position at the end (every
  // bit read); an overlong prefix leaves it after the prefix's 31st one bit.
  Ls11Code ReadCode();
};

}  // namespace msg
