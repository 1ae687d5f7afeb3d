#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "msgcore/text/DisplayMode.h"

// The full display mode's second source of counterparts: where the code table has
// none (a filler entry, or no row), the code pages themselves, through Unicode with
// the compiled-in code pages 950 and 936 (CodePage.h). The table always comes first, so a
// character the table maps converts exactly as in DisplayMode::Table, and an
// untouched character keeps its bytes in either mode.
namespace msg {

// The display code, in the table's entry form, of the character that the two-byte
// game code `gameCode` stands for in Big5, when GBK holds that character exactly (its
// code converts back to it); 0 when Big5 has no character there, when the character is
// a private-use one (the two code pages' user areas stand for unrelated characters),
// or when GBK has no code for it.
uint16_t FullDisplayCode(uint16_t gameCode);

// The two-byte Big5 code of `c` when Big5 holds it exactly (the code converts back to
// c); 0 otherwise, and for private-use characters.
uint16_t FullGameCode(char32_t c);

// The conversions of Jislib.h's std::string forms in `mode`: in DisplayMode::Full a
// character that the table leaves without a counterpart (the filler, or no row) takes
// the code pages' counterpart where there is one, and converts as in
// DisplayMode::Table otherwise.
std::string GameToDisplay(std::string_view text, DisplayMode mode);
std::string DisplayToGame(std::string_view text, DisplayMode mode);
// And of the part-by-part forms.
size_t GameToDisplayPart(std::string_view text, bool last, std::string& out, DisplayMode mode);
size_t DisplayToGamePart(std::string_view text, bool last, std::string& out, DisplayMode mode);

}  // namespace msg
