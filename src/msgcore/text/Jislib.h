#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The code table and the conversions between the game's code (Big5 with its
// extensions) and the display code (GBK).
//
// The table has CodeRowCount rows, one per character from U+0080 up in code point
// order, and three columns: the character's code in code page 936 (DisplayCodes),
// 950 (GameCodes) and 932 (JisCodes, loaded and never consulted). An entry is
// first byte + 256 * second byte; a second byte of 0 means a single byte, and
// FillerCode means the code page has neither the character nor a variant of it.
// No entry is 0, which the lookups return for "no row holds the code".
//
// The table is compiled in (resources/codetable.bin, made by tools/codetable) in
// its resource form: u32 row count, then the three columns, all little-endian.
namespace msg {

inline constexpr size_t CodeRowCount = 20292;
inline constexpr uint16_t FillerCode = 0x3F3F;
inline constexpr size_t CodeTableBytes = 4 + 3 * 2 * CodeRowCount;  // 121,756

// Zero and false until the first TJisTable is constructed; read-only afterwards.
extern uint16_t DisplayCodes[CodeRowCount];
extern uint16_t GameCodes[CodeRowCount];
extern uint16_t JisCodes[CodeRowCount];
extern bool TablesLoaded;

// Loads the tables once per process. Construct one before any conversion; further
// constructions read nothing.
class TJisTable {
 public:
  // Loads the compiled-in table. Throws MsgError when it is missing or short.
  TJisTable();
  // The same from the given bytes in the resource form: the seam through which the
  // start-up failure is tested. A missing (empty) or short table throws MsgError
  // naming the table and leaves the tables and TablesLoaded as they were.
  explicit TJisTable(std::span<const uint8_t> resource);
};

// The compiled-in table's bytes.
std::span<const uint8_t> EmbeddedCodeTable();

// The counterpart of one code: the first row holding `code` whose counterpart is
// not FillerCode wins; FillerCode when every such row holds it; 0 when no row holds
// the code. Both read an index built at load.
uint16_t LookupDisplayCode(uint16_t gameCode);
uint16_t LookupGameCode(uint16_t displayCode);

// Convert a zero-terminated text in place and return it, character by character as
// the rule of its code splits it (CharacterCode.h): the game's code for GameToDisplay,
// the display code for DisplayToGame, whose bytes 80 (the euro sign) and FF are looked
// up as characters of one byte. A lead byte cut off by the terminating zero stays as it
// is, and so does an ASCII character. A code with no row
// stays as it is; a counterpart of one byte is written as that byte and the rest of
// the text moves up by one. Nothing past the terminating zero is read or written,
// and the text never grows: a one-byte character whose counterpart takes two bytes
// (a display €, game A3 E1) becomes one question mark here. Linear in the text's
// length.
char* GameToDisplay(char* text);
char* DisplayToGame(char* text);

// The same on a copy, which grows where a counterpart is longer than its character
// (a display € becomes the game's A3 E1); the text ends at its first zero byte, if
// any.
std::string GameToDisplay(std::string_view text);
std::string DisplayToGame(std::string_view text);

// The same with a second source of counterparts: `fallback` is asked for the code of a
// character that the table leaves without one (the filler, or no row), and its
// answer, unless 0, is written in its place. It answers in the table's entry form.
using CodeFallback = uint16_t (*)(uint16_t code);
std::string GameToDisplay(std::string_view text, CodeFallback fallback);
std::string DisplayToGame(std::string_view text, CodeFallback fallback);

// The same for a text that comes in parts, none holding a zero byte: converts `text`,
// appending to `out`, and returns how many of its bytes were converted. That is all
// of them unless more text follows (`last` false) and `text` ends in a lead byte,
// which is left to begin the next part. Parts converted in turn give the copy's result.
size_t GameToDisplayPart(std::string_view text, bool last, std::string& out,
                         CodeFallback fallback = nullptr);
size_t DisplayToGamePart(std::string_view text, bool last, std::string& out,
                         CodeFallback fallback = nullptr);

}  // namespace msg
