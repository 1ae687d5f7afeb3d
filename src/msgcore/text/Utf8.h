#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/format/ByteOrder.h"

// UTF-8, the Unicode of the window and the command line, for the whole core and msgtool.
// Text from outside goes through the checking forms (NextCodePoint, DecodeUtf8,
// SkipThreeByteRun); text that the core made or has checked goes through the trusted
// forms (PutUtf8, TakeUtf8), which are inline for the conversions' inner loops.
namespace msg {

// The code point of the well-formed UTF-8 sequence at text[i], moving i past it; -1,
// with i unchanged, where the bytes are not well-formed UTF-8: no overlong forms
// (C0 80), no surrogates (ED A0 80), nothing past U+10FFFF, no cut-off sequence.
int32_t NextCodePoint(std::string_view text, size_t& i);

// One code point of a text and where its bytes lie there.
struct CodePoint {
  uint32_t value;
  size_t begin;
  size_t end;
};

// The code points of `text` into `out`, whose buffer is reused. Throws NotUtf8 with
// the first byte that is not well-formed UTF-8 (its Offset) and its position, counted
// in characters from 1, as Utf8ToGbk refuses it.
void DecodeUtf8(std::string_view text, std::vector<CodePoint>& out);

// The UTF-8 of `c` (a code point, no surrogate) at `out`, which has room for four
// bytes; returns the end.
inline char* PutUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

inline void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(PutUtf8(bytes, c) - bytes));
}

// The code point of the well-formed UTF-8 sequence at p, moving p past it. Nothing is
// checked: p must start a sequence that NextCodePoint would accept.
inline uint32_t TakeUtf8(const char*& p) {
  const auto b = [&](int k) { return static_cast<uint32_t>(static_cast<unsigned char>(p[k])); };
  const uint32_t b0 = b(0);
  if (b0 < 0x80) {
    p += 1;
    return b0;
  }
  if (b0 < 0xE0) {
    const uint32_t c = ((b0 & 0x1F) << 6) | (b(1) & 0x3F);
    p += 2;
    return c;
  }
  if (b0 < 0xF0) {
    const uint32_t c = ((b0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    p += 3;
    return c;
  }
  const uint32_t c =
      ((b0 & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  p += 4;
  return c;
}

// The end of the run of three-byte characters at p that need no closer look: lead
// byte E1 to EC or EE to EF, then two continuation bytes (80 to BF); every one of
// them is well-formed. p itself when none starts there. Reads only [p, end); most
// characters of a Chinese text are of this kind, and runs of them are checked many
// bytes at a time. Inline: a Chinese text calls it at every run.
inline const char* SkipThreeByteRun(const char* p, const char* end) {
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
