#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Display text (code page 936, GBK) to and from the Unicode of the window and the
// command line (UTF-8), through the compiled-in code page (CodePage.h): 0x80 is the
// euro sign, and the user-defined areas are the private-use characters that code
// page 936 gives.
namespace msg {

// Refuses rather than replaces, naming the first offending character's position,
// counted in characters from 1: bytes that are not UTF-8 throw NotUtf8 (with the first
// such byte), a zero character ZeroCharacter, and only when the text has neither, the
// first character that GBK cannot hold NoGbkCode (with the character itself and its
// code point). A default-ignorable character that GBK cannot hold (a soft hyphen, a
// zero-width space, a variation selector...) is left out.
std::string Utf8ToGbk(std::string_view utf8);

// Every byte sequence that is no GBK character becomes U+FFFD; `replaced`, when
// given, receives how many did. The input is only read.
std::string GbkToUtf8(std::string_view gbk, size_t* replaced = nullptr);

// What a two-byte display code shows as when converted alone, read from the code page.
inline constexpr char32_t kShownNothing = 0x110000;  // no GBK text, or a control character
inline constexpr char32_t kShownUnknown = 0x110001;  // the table cannot tell: convert alone

// For the code `first` + 256 * `second` with `first` of 0x80 or more: the one character
// GbkToUtf8 makes of these two bytes alone with nothing replaced, kShownNothing when
// it replaces something or makes a control character (below U+0020, U+007F to U+009F),
// or kShownUnknown where the bytes are not one pair of GBK (the caller then converts
// them alone).
char32_t ShownCharacterOfPair(uint16_t code);

}  // namespace msg
