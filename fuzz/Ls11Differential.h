#pragma once

// The fast LS11 decoder against the plain reference, for the fuzz targets: both must
// give the same bytes, the same result and the same end position.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
}

}  // namespace msgfuzz
