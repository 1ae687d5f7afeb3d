// LS11 decode fuzz target: the fast decoder and the plain reference must agree on the
// bytes, the result and the end position of any stream. The input: one byte of flags
// (bit 1: a dictionary of its own follows), three bytes of output size (up to 256 KiB),
// the dictionary (256 bytes, else a fixed one), then the stream.
#include <cstring>

#include "Ls11Differential.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t flags = data[0];
  const uint32_t outSize = (data[1] | data[2] << 8 | data[3] << 16) & 0x3FFFF;
  data += 4;
  size -= 4;
  msg::Dictionary dict;
  if ((flags & 2) && size >= dict.size()) {
    std::memcpy(dict.data(), data, dict.size());
    data += dict.size();
    size -= dict.size();
  } else {
    for (size_t k = 0; k < dict.size(); ++k) dict[k] = static_cast<uint8_t>(0x41 + k);
  }
  msgfuzz::DecodeBoth(dict, data, size, outSize);
  return 0;
}
