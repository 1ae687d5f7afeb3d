#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The character rule of both codes, the game's and the display's: a byte below 0x80 is
// a character by itself; a byte of 0x80 or more is the first byte of a two-byte
// character, and the next byte, whatever its value, is its second byte. A first byte
// that ends the text stands alone. A two-byte character's code is its first byte +
// 256 * its second byte; a code below 256 is a character of one byte.
namespace msg {

inline bool IsLeadByte(unsigned char b) { return b >= 0x80; }

// The length of the character at text[i] (i < text.size()).
inline size_t CharacterLength(std::string_view text, size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

inline uint16_t CharacterCode(unsigned char first, unsigned char second) {
  return static_cast<uint16_t>(first | (second << 8));
}

// Appends the bytes of `code`: its first byte, and its second unless that is zero.
inline void AppendCharacter(std::string& out, uint16_t code) {
  out.push_back(static_cast<char>(code & 0xFF));
  if ((code >> 8) != 0) out.push_back(static_cast<char>(code >> 8));
}

}  // namespace msg
