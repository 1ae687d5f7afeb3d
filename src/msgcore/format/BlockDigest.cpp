#include "msgcore/format/BlockDigest.h"

#include <bit>

#include "msgcore/format/ByteOrder.h"

namespace msg {

std::array<uint64_t, 2> BlockDigest(std::span<const uint8_t> bytes) {
  const auto mix = [](uint64_t x) {
    x = (x ^ (x >> 33)) * 0xFF51AFD7ED558CCDull;
    x = (x ^ (x >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
  };
  uint64_t a = 0x9E3779B97F4A7C15ull ^ bytes.size();
  uint64_t b = 0xC2B2AE3D27D4EB4Full + bytes.size();
  size_t k = 0;
  for (; k + 8 <= bytes.size(); k += 8) {
    const uint64_t w = ReadLe64(bytes.data() + k);
    a = std::rotl((a ^ w) * 0x87C37B91114253D5ull, 31);
    b = std::rotl((b + w) * 0x4CF5AD432745937Full, 29);
  }
  uint64_t last = 0;
  for (size_t j = k; j < bytes.size(); ++j) last |= uint64_t{bytes[j]} << (8 * (j - k));
  return {mix(a ^ last), mix(b + last + a)};
}

}  // namespace msg
