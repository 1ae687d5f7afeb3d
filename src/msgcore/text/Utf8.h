#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8, the Unicode of the window and the command line: one decoder and one encoder
// for the whole core.
namespace msg {

// The code point of the well-formed UTF-8 sequence at text[i], moving i past it; -1,
// with i unchanged, where the bytes are not well-formed UTF-8: no overlong forms
// (C0 80), no surrogates (ED A0 80), nothing past U+10FFFF, no cut-off sequence.
int32_t NextCodePoint(std::string_view text, size_t& i);

void AppendUtf8(std::string& out, char32_t c);

}  // namespace msg
