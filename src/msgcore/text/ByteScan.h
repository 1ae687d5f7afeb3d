#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Byte scanning eight bytes at a time (SWAR), for the loops that look for the few
// bytes that matter in long texts: a dump's escapes, the memo's line breaks, the
// shared ends of a memo and the one it came from. A word is eight bytes in memory
// order, loaded whole; the tests on it are exact for "none", which is all a scan
// relies on before it looks at the bytes one at a time.
namespace msg {

inline constexpr uint64_t kEachByte = 0x0101010101010101;
inline constexpr uint64_t kEachHighBit = 0x8080808080808080;

inline uint64_t LoadWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Nonzero when some byte of `word` is below n (n at most 0x80), zero when none is.
inline uint64_t BytesBelow(uint64_t word, uint8_t n) {
  return (word - kEachByte * n) & ~word & kEachHighBit;
}

// Nonzero when some byte of `word` is b, zero when none is.
inline uint64_t BytesEqual(uint64_t word, uint8_t b) {
  return BytesBelow(word ^ (kEachByte * b), 1);
}

// The first index from k on whose byte is below n (n at most 0x80); text.size() if none.
inline size_t FindByteBelow(std::string_view text, size_t k, uint8_t n) {
  for (; k + 8 <= text.size(); k += 8) {
    if (BytesBelow(LoadWord(text.data() + k), n) != 0) break;
  }
  while (k < text.size() && static_cast<unsigned char>(text[k]) >= n) ++k;
  return k;
}

// How many bytes a and b share at their start.
inline size_t SharedStart(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    if (LoadWord(a.data() + k) != LoadWord(b.data() + k)) break;
  }
  while (k < n && a[k] == b[k]) ++k;
  return k;
}

// How many bytes a and b share at their end, counting no further than `limit` (at
// most the shorter one's size).
inline size_t SharedEnd(std::string_view a, std::string_view b, size_t limit) {
  const char* const pa = a.data() + a.size();
  const char* const pb = b.data() + b.size();
  size_t k = 0;
  for (; k + 8 <= limit; k += 8) {
    if (LoadWord(pa - k - 8) != LoadWord(pb - k - 8)) break;
  }
  while (k < limit && *(pa - k - 1) == *(pb - k - 1)) ++k;
  return k;
}

}  // namespace msg
