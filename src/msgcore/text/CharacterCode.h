#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The character rule of the two codes a text comes in, for every walk through a text.
//
// A byte below 0x80 is a character by itself, and the same ASCII character in both
// codes. In the game's code every other byte leads a two-byte character. In the display
// code (GBK) only 81 to FE lead, as both code pages have it (CodePage.h): 80 (the euro
// sign) and FF stand alone. A lead byte takes the next byte, whatever its value, as its
// second, unless the text ends there: a lead byte that ends the text stands alone, cut
// off. A character's code is its first byte + 256 * its second byte; a code below 256
// is a character of one byte.
namespace msg {

// Which code a text is in.
enum class TextCode {
  Game,     // the game's code (Big5 with its extensions): 80 to FF lead
  Display,  // the display code (GBK): 81 to FE lead
};

inline bool IsAsciiByte(unsigned char b) { return b < 0x80; }

inline bool IsLeadByte(unsigned char b, TextCode code) {
  return code == TextCode::Game ? b >= 0x80 : b >= 0x81 && b != 0xFF;
}

inline uint16_t CharacterCode(unsigned char first, unsigned char second) {
  return static_cast<uint16_t>(first | (second << 8));
}

// One character of a text.
struct Character {
  uint16_t code;   // its code; the byte itself for a character of one byte
  uint8_t length;  // 1 or 2
  bool cut;        // a lead byte that the end of the text leaves standing alone
};

// The character that starts with `first`, where `more` says whether the text goes on
// after it; `second` is read only then.
inline Character CharacterAt(unsigned char first, bool more, const unsigned char* second,
                             TextCode code) {
  if (!IsLeadByte(first, code)) return {first, 1, false};
  if (!more) return {first, 1, true};
  return {CharacterCode(first, *second), 2, false};
}

// The character at text[i] (i < text.size()).
inline Character NextCharacter(std::string_view text, size_t i, TextCode code) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  return CharacterAt(p[0], i + 1 < text.size(), p + 1, code);
}

// Appends the bytes of `code`: its first byte, and its second unless that is zero.
inline void AppendCharacter(std::string& out, uint16_t code) {
  out.push_back(static_cast<char>(code & 0xFF));
  if ((code >> 8) != 0) out.push_back(static_cast<char>(code >> 8));
}

}  // namespace msg
