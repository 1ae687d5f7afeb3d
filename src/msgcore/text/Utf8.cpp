/*
 * Decodes UTF-8 strictly into code points. DecodeUtf8 walks the text, takes ASCII bytes itself and
 * hands every other sequence to NextCodePoint. That moves the shared index only on success, so a
 * refusal can still name the sequence's first byte.
 */
#include "msgcore/text/Utf8.h"

#include "msgcore/error/MsgError.h"

namespace msg {

// `i` must be below s.size(): the first byte is read before any length check.
int32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  size_t length = 0;
  int32_t c = 0;
  // These bounds narrow the second byte alone; later ones may be anything from 80 to BF.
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
    // E4 B8 AD: 0x4, then 0x138, then 0x4E2D.
    c = (c << 6) | (b & 0x3F);
  }
  i += length;
  return c;
}

void DecodeUtf8(std::string_view text, std::vector<CodePoint>& out) {
  out.clear();
  // One code point per byte is the most there can be, so the buffer never grows in the loop.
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

}  // namespace msg
