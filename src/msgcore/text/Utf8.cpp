#include "msgcore/text/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/ByteOrder.h"

namespace msg {

int32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  size_t length = 0;
  int32_t c = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return -1;
  }
  if (i + length > s.size()) return -1;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t b = byte(i + k);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  i += length;
  return c;
}

void DecodeUtf8(std::string_view text, std::vector<CodePoint>& out) {
  out.clear();
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t begin = i;
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {  // most of a text, and what NextCodePoint would say
      out.push_back({b0, begin, ++i});
      continue;
    }
    const int32_t value = NextCodePoint(text, i);
    if (value < 0) {
      throw MsgError(
          ErrorKind::NotUtf8,
          ErrorDetails().Position(out.size() + 1).Offset(static_cast<unsigned char>(text[i])));
    }
    out.push_back({static_cast<uint32_t>(value), begin, i});
  }
}

const char* SkipThreeByteRun(const char* p, const char* end) {
#if defined(__SSE2__)
  // Five characters at a time: of sixteen bytes, 0, 3, 6, 9 and 12 lead (E1 to EF
  // but ED) and the ten between them continue (80 to BF).
  constexpr int kLeads = 0x1249, kFollows = 0x6DB6;
  const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i top4 = _mm_set1_epi8(static_cast<char>(0xF0));
  const __m128i follow = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i e0 = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i ed = _mm_set1_epi8(static_cast<char>(0xED));
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int follows = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top2), follow));
    const int leads = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top4), e0));
    const int closer =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, e0), _mm_cmpeq_epi8(v, ed)));
    const auto bad =
        static_cast<unsigned>((~follows & kFollows) | (~leads & kLeads) | (closer & kLeads));
    if (bad != 0) {
      // The characters before the first byte that fails are sound.
      return p + 3 * (std::countr_zero(bad) / 3);
    }
    p += 15;
  }
#else
  // Two characters at a time: one eight-byte load tests both shapes, and each lead
  // byte is E1 to EF but ED when, less E1, it is below 15 and not 12.
  constexpr uint64_t kShape = 0xC0C0F0C0C0F0, kThreeByte = 0x8080E08080E0;
  while (end - p >= 8) {
    const uint64_t v = ReadLe64(reinterpret_cast<const uint8_t*>(p));
    const uint64_t first = (v & 0xFF) - 0xE1, second = ((v >> 24) & 0xFF) - 0xE1;
    if ((v & kShape) != kThreeByte || first >= 15 || first == 12 || second >= 15 || second == 12) {
      break;
    }
    p += 6;
  }
#endif
  // The rest one at a time.
  while (end - p >= 3) {
    const auto b = [&](int k) { return uint32_t{static_cast<unsigned char>(p[k])}; };
    const uint32_t lead = b(0);
    const uint32_t v = lead | b(1) << 8 | b(2) << 16;
    if ((v & 0xC0C0F0) != 0x8080E0 || lead == 0xE0 || lead == 0xED) break;
    p += 3;
  }
  return p;
}

}  // namespace msg
