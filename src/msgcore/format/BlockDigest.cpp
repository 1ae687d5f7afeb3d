/*
 * Runs two 64-bit lanes, seeded with the size, over the whole 8-byte words. Add carries a cut word
 * into the next piece, and Finish folds in the last partial one. Where the pieces are cut
 * therefore does not change the digest.
 */
#include "msgcore/format/BlockDigest.h"

#include <algorithm>
#include <bit>

#include "msgcore/format/ByteOrder.h"

namespace msg {

namespace {

// One word into both lanes.
inline void Step(uint64_t& a, uint64_t& b, uint64_t w) {
  a = std::rotl((a ^ w) * 0x87C37B91114253D5ull, 31);
  b = std::rotl((b + w) * 0x4CF5AD432745937Full, 29);
}

}  // namespace

BlockDigester::BlockDigester(uint64_t size)
    : a_(0x9E3779B97F4A7C15ull ^ size), b_(0xC2B2AE3D27D4EB4Full + size) {}

void BlockDigester::Add(std::span<const uint8_t> bytes) {
  size_t k = 0;
  if (carried_ != 0) {
    k = std::min(bytes.size(), 8 - carried_);
    std::copy_n(bytes.begin(), k, carry_.begin() + static_cast<ptrdiff_t>(carried_));
    carried_ += k;
    // The word is still short; going on would overwrite the bytes carried so far.
    if (carried_ < 8) return;
    Step(a_, b_, ReadLe64(carry_.data()));
    carried_ = 0;
  }
  // Locals: the bytes may alias the members, which would then be reloaded each word.
  uint64_t a = a_;
  uint64_t b = b_;
  for (; k + 8 <= bytes.size(); k += 8) Step(a, b, ReadLe64(bytes.data() + k));
  a_ = a;
  b_ = b;
  // With 3 bytes carried, a piece of 10 gives 5 to that word and leaves 5 here.
  carried_ = bytes.size() - k;
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(k), carried_, carry_.begin());
}

Digest128 BlockDigester::Finish() const {
  const auto mix = [](uint64_t x) {
    x = (x ^ (x >> 33)) * 0xFF51AFD7ED558CCDull;
    x = (x ^ (x >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
  };
  uint64_t last = 0;
  // Tails 01 and 01 00 both give 1; only the size seed tells them apart.
  for (size_t j = 0; j < carried_; ++j) last |= uint64_t{carry_[j]} << (8 * j);
  return {mix(a_ ^ last), mix(b_ + last + a_)};
}

Digest128 BlockDigest(std::span<const uint8_t> bytes) {
  BlockDigester digester(bytes.size());
  digester.Add(bytes);
  return digester.Finish();
}

}  // namespace msg
