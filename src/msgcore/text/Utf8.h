#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The end of the run of three-byte characters at p that need no closer look: lead
// byte E1 to EC or EE to EF, then two continuation bytes (80 to BF); every one of
// them is well-formed. p itself when none starts there. Reads only [p, end); most
// characters of a Chinese text are of this kind, and runs of them are checked many
// bytes at a time.
const char* SkipThreeByteRun(const char* p, const char* end);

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

}  // namespace msg
