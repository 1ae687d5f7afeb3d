#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Display text (code page 936, GBK) to and from the Unicode of the window and the
// command line (UTF-8), through ICU's windows-936 converter: 0x80 is the euro sign,
// and the user-defined areas are the private-use characters that code page 936 gives.
namespace msg {

// Refuses rather than replaces, naming the first offending character's position,
// counted in characters from 1: bytes that are not UTF-8 throw NotUtf8 (with the first
// such byte), a zero character ZeroCharacter, a character that GBK cannot hold
// NoGbkCode (with the character itself and its code point).
std::string Utf8ToGbk(std::string_view utf8);

// Every byte sequence that is no GBK character becomes U+FFFD; `replaced`, when
// given, receives how many did. The input is only read.
std::string GbkToUtf8(std::string_view gbk, size_t* replaced = nullptr);

}  // namespace msg
