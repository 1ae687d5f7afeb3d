// LS11 encode fuzz target: the input is a block; the streams of both encoders must
// decode to it, whole, through the fast decoder and the plain reference alike.
#include <algorithm>
#include <span>

#include "Ls11Differential.h"
#include "msgcore/codec/Ls11Encoder.h"

namespace {

void RoundTrip(std::span<const uint8_t> block,
               msg::Ls11Encoded (*encode)(std::span<const uint8_t>)) {
  const msg::Ls11Encoded enc = encode(block);
  const uint32_t size = static_cast<uint32_t>(block.size());
  std::vector<uint8_t> out(size, 0xA5);
  const msg::Ls11Result r = msgfuzz::FastDecoder().Decode(
      enc.Dict, enc.Stream.data(), static_cast<uint32_t>(enc.Stream.size()), out.data(), size);
  if (!r.Complete() || r.produced != size) msgfuzz::Fail("encoded block does not decode whole");
  if (!std::equal(out.begin(), out.end(), block.begin(), block.end()))
    msgfuzz::Fail("encoded block decodes to other bytes");
  msgfuzz::DecodeBoth(enc.Dict, enc.Stream.data(), enc.Stream.size(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> block(data, size);
  RoundTrip(block, &msg::Ls11Encode);
  RoundTrip(block, &msg::Ls11EncodeGreedy);
  return 0;
}
