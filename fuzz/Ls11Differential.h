#pragma once

// The fast LS11 decoder against the plain reference, for the fuzz targets: both must
// give the same bytes, the same result and the same end position.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "msgcore/codec/Ls11.h"
#include "support/Ls11Reference.h"

namespace msgfuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "ls11 fuzz: %s\n", what);
  std::abort();
}

// One decoder serves every input, so a decode that left a trace in the next would show.
inline msg::TLs11Decoder& FastDecoder() {
  static msg::TLs11Decoder decoder;
  return decoder;
}

inline void DecodeBoth(const msg::Dictionary& dict, const uint8_t* stream, size_t streamSize,
                       uint32_t outSize) {
  const uint32_t packed = static_cast<uint32_t>(streamSize);
  // Different leftovers in the two buffers: both decoders must clear what they skip.
  std::vector<uint8_t> fast(outSize, 0xA5);
  std::vector<uint8_t> ref(outSize, 0x5A);
  msg::TLs11Decoder& f = FastDecoder();
  const msg::Ls11Result rf = f.Decode(dict, stream, packed, fast.data(), outSize);
  msgtest::Ls11ReferenceDecoder r;
  const msg::Ls11Result rr = r.Decode(dict, stream, packed, ref.data(), outSize);
  if (rf.produced != rr.produced) Fail("produced counts differ");
  if (rf.end != rr.end) Fail("end results differ");
  if (f.BytePos != r.BytePos || f.BitPos != r.BitPos) Fail("end positions differ");
  if (fast != ref) Fail("output bytes differ");
  if (f.Src != stream || f.Size != packed) Fail("decoder does not keep the block");

  // In pieces, from the smallest on: the same bytes, result and position.
  std::vector<uint8_t> pieced(outSize, 0xC3);
  const size_t piece = msg::kLs11MinPiece + streamSize % 97;
  const msg::Ls11BlockReader read = [&](uint64_t offset, uint8_t* out, size_t count) {
    if (count > piece || offset + count > streamSize) Fail("a read past the piece or the block");
    std::memcpy(out, stream + offset, count);
  };
  const msg::Ls11Result rp = f.DecodePieces(dict, read, packed, piece, pieced.data(), outSize);
  if (rp.produced != rr.produced || rp.end != rr.end) Fail("pieces: results differ");
  if (f.BytePos != r.BytePos || f.BitPos != r.BitPos) Fail("pieces: end positions differ");
  if (pieced != ref) Fail("pieces: output bytes differ");
}

}  // namespace msgfuzz
