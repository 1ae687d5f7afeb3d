// LS11 fuzz target. The first byte picks what the rest is:
//   even: a decode. Three bytes of output size (up to 256 KiB), then the dictionary
//         (256 bytes when bit 1 of the first byte is set, else a fixed one), then the
//         stream. The fast decoder and the plain reference must agree on the bytes, the
//         result and the end position.
//   odd:  a block. Both encoders' streams must decode, through both decoders, to it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "msgcore/Ls11.h"
#include "msgcore/Ls11Encoder.h"
#include "support/Ls11Reference.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "ls11_fuzz: %s\n", what);
  std::abort();
}

// One decoder serves every input, so a decode that left a trace in the next would show.
msg::TLs11Decoder& FastDecoder() {
  static msg::TLs11Decoder decoder;
  return decoder;
}

void DecodeBoth(const msg::Dictionary& dict, const uint8_t* stream, size_t streamSize,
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

void RoundTrip(std::span<const uint8_t> block,
               msg::Ls11Encoded (*encode)(std::span<const uint8_t>)) {
  const msg::Ls11Encoded enc = encode(block);
  const uint32_t size = static_cast<uint32_t>(block.size());
  std::vector<uint8_t> out(size, 0xA5);
  const msg::Ls11Result r = FastDecoder().Decode(
      enc.Dict, enc.Stream.data(), static_cast<uint32_t>(enc.Stream.size()), out.data(), size);
  if (!r.Complete() || r.produced != size) Fail("encoded block does not decode whole");
  if (!std::equal(out.begin(), out.end(), block.begin(), block.end()))
    Fail("encoded block decodes to other bytes");
  DecodeBoth(enc.Dict, enc.Stream.data(), enc.Stream.size(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    const std::span<const uint8_t> block(data, size);
    RoundTrip(block, &msg::Ls11Encode);
    RoundTrip(block, &msg::Ls11EncodeGreedy);
    return 0;
  }
  if (size < 3) return 0;
  const uint32_t outSize = (data[0] | data[1] << 8 | data[2] << 16) & 0x3FFFF;
  data += 3;
  size -= 3;
  msg::Dictionary dict;
  if ((mode & 2) && size >= dict.size()) {
    std::memcpy(dict.data(), data, dict.size());
    data += dict.size();
    size -= dict.size();
  } else {
    for (size_t k = 0; k < dict.size(); ++k) dict[k] = static_cast<uint8_t>(0x41 + k);
  }
  DecodeBoth(dict, data, size, outSize);
  return 0;
}
