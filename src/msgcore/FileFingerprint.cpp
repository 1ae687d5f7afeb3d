#include "msgcore/FileFingerprint.h"

#include <bit>
#include <cstring>

namespace msg {
namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint64_t Round(uint64_t lane, uint64_t input) {
  return std::rotl(lane + input * kPrime2, 31) * kPrime1;
}

// Four independent lanes of eight bytes each, so that a megabytes-long region is
// hashed at memory speed rather than one dependent step per word; the tail and the
// length are folded in and the result mixed so that every input bit reaches every
// output bit.
uint64_t HashBytes(std::span<const uint8_t> bytes, uint64_t seed) {
  const uint8_t* p = bytes.data();
  const size_t n = bytes.size();
  uint64_t a = seed + kPrime1 + kPrime2, b = seed + kPrime2, c = seed, d = seed - kPrime1;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    a = Round(a, Load64(p + i));
    b = Round(b, Load64(p + i + 8));
    c = Round(c, Load64(p + i + 16));
    d = Round(d, Load64(p + i + 24));
  }
  uint64_t h = std::rotl(a, 1) + std::rotl(b, 7) + std::rotl(c, 12) + std::rotl(d, 18) + n;
  for (; i + 8 <= n; i += 8) h = std::rotl(h ^ Round(0, Load64(p + i)), 27) * kPrime1 + kPrime3;
  for (; i < n; ++i) h = std::rotl(h ^ (p[i] * kPrime3), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  return h ^ (h >> 32);
}

}  // namespace

uint64_t HashOfRead(std::span<const uint8_t> header, std::span<const uint8_t> region) {
  return HashBytes(region, HashBytes(header, 0));
}

}  // namespace msg
