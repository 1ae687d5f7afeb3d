#include "msgcore/FullDisplay.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <memory>

#include "msgcore/CharacterCode.h"
#include "msgcore/DisplayText.h"
#include "msgcore/IcuConverter.h"
#include "msgcore/Jislib.h"
#include "msgcore/MsgError.h"
#include "msgcore/Utf8.h"

namespace msg {
namespace {

// ICU's name for code page 950 as Windows has it (Big5 with the euro sign at A3 E1).
constexpr const char* kGameCodePage = "windows-950";

// One converter per thread, opened on first use, that stops at the first character
// without a mapping in either direction, so that nothing is ever substituted.
UConverter* GameConverter() {
  thread_local Converter converter = OpenConverter(kGameCodePage, true);
  ucnv_reset(converter.get());
  return converter.get();
}

// The user areas of the two code pages map to private use, but a code in one stands
// for no character that the same code point stands for in the other.
bool IsPrivateUse(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

// The one character that `bytes` stand for in Big5; 0 when they are no character or
// more than one.
char32_t Big5Character(const char (&bytes)[2]) {
  UErrorCode status = U_ZERO_ERROR;
  UChar units[4];
  const int32_t length = ucnv_toUChars(GameConverter(), units, 4, bytes, 2, &status);
  if (U_FAILURE(status) || length < 1) return 0;
  if (length == 1) return units[0];
  if (length == 2 && U16_IS_LEAD(units[0]) && U16_IS_TRAIL(units[1])) {
    return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(units[0], units[1]));
  }
  return 0;
}

// The one character that the display code `code` stands for; 0 when it is no GBK
// character.
char32_t GbkCharacter(uint16_t code) {
  std::string gbk;
  AppendCharacter(gbk, code);
  size_t replaced = 0;
  const std::string utf8 = GbkToUtf8(gbk, &replaced);
  size_t i = 0;
  const int32_t c = NextCodePoint(utf8, i);
  if (replaced != 0 || c <= 0 || i != utf8.size()) return 0;
  return static_cast<char32_t>(c);
}

// The display code of `c` when GBK holds it exactly; 0 otherwise.
uint16_t ExactGbkCode(char32_t c) {
  std::string utf8;
  AppendUtf8(utf8, c);
  std::string gbk;
  try {
    gbk = Utf8ToGbk(utf8);
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::NoGbkCode) return 0;
    throw;
  }
  if (gbk.empty() || gbk.size() > 2) return 0;
  const uint16_t code = gbk.size() == 1 ? static_cast<unsigned char>(gbk[0])
                                        : CharacterCode(static_cast<unsigned char>(gbk[0]),
                                                        static_cast<unsigned char>(gbk[1]));
  return GbkCharacter(code) == c ? code : 0;
}

// The game code of the character that the display code `code` stands for, when Big5
// holds it exactly.
uint16_t FullGameCodeOfDisplay(uint16_t code) {
  const char32_t c = GbkCharacter(code);
  return c == 0 ? 0 : FullGameCode(c);
}

}  // namespace

uint16_t FullGameCode(char32_t c) {
  if (c < 0x80 || IsPrivateUse(c)) return 0;
  UChar units[2];
  int32_t unitCount = 0;
  if (c < 0x10000) {
    units[unitCount++] = static_cast<UChar>(c);
  } else {
    units[unitCount++] = U16_LEAD(c);
    units[unitCount++] = U16_TRAIL(c);
  }
  UErrorCode status = U_ZERO_ERROR;
  char bytes[4];
  const int32_t length = ucnv_fromUChars(GameConverter(), bytes, 4, units, unitCount, &status);
  if (U_FAILURE(status) || length != 2) return 0;
  const char pair[2] = {bytes[0], bytes[1]};
  if (Big5Character(pair) != c) return 0;
  return CharacterCode(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]));
}

uint16_t FullDisplayCode(uint16_t gameCode) {
  const char pair[2] = {static_cast<char>(gameCode & 0xFF), static_cast<char>(gameCode >> 8)};
  if (!IsLeadByte(static_cast<unsigned char>(pair[0]))) return 0;
  const char32_t c = Big5Character(pair);
  if (c < 0x80 || IsPrivateUse(c)) return 0;
  return ExactGbkCode(c);
}

std::string GameToDisplay(std::string_view text, DisplayMode mode) {
  return mode == DisplayMode::Full ? GameToDisplay(text, FullDisplayCode) : GameToDisplay(text);
}

std::string DisplayToGame(std::string_view text, DisplayMode mode) {
  return mode == DisplayMode::Full ? DisplayToGame(text, FullGameCodeOfDisplay)
                                   : DisplayToGame(text);
}

size_t GameToDisplayPart(std::string_view text, bool last, std::string& out, DisplayMode mode) {
  return GameToDisplayPart(text, last, out, mode == DisplayMode::Full ? FullDisplayCode : nullptr);
}

size_t DisplayToGamePart(std::string_view text, bool last, std::string& out, DisplayMode mode) {
  return DisplayToGamePart(text, last, out,
                           mode == DisplayMode::Full ? FullGameCodeOfDisplay : nullptr);
}

}  // namespace msg
