#include "msgcore/text/FullDisplay.h"

#include "msgcore/text/CodePage.h"
#include "msgcore/text/Jislib.h"

namespace msg {
namespace {

// The user areas of the two code pages map to private use, but a code in one stands
// for no character that the same code point stands for in the other.
bool IsPrivateUse(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

// The one character that the pair `code` stands for in `page`; 0 when it is no pair
// of the code page or no character.
char32_t PairCharacter(const CodePage& page, uint16_t code) {
  const auto first = static_cast<unsigned char>(code & 0xFF);
  if (!CodePage::IsLead(first)) return 0;
  const char32_t c = page.Pair(first, static_cast<unsigned char>(code >> 8));
  return c == CodePage::kNoCharacter ? 0 : c;
}

// The one character that the display code `code` (a single byte when its second byte
// is 0) stands for; 0 when it is no GBK character.
char32_t GbkCharacter(uint16_t code) {
  if (code > 0xFF) return PairCharacter(CodePage::Display(), code);
  const auto b = static_cast<unsigned char>(code);
  return CodePage::IsLead(b) ? 0 : CodePage::Display().Single(b);
}

// The display code of `c` when GBK holds it exactly; 0 otherwise.
uint16_t ExactGbkCode(char32_t c) {
  const uint16_t code = CodePage::Display().Encode(c);
  return code == CodePage::kLeftOut ? 0 : code;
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
  const uint16_t code = CodePage::Game().Encode(c);
  // Only a pair: Big5's single bytes 80 and FF are no characters of the game's texts.
  return code > 0xFF && code != CodePage::kLeftOut ? code : 0;
}

uint16_t FullDisplayCode(uint16_t gameCode) {
  const char32_t c = PairCharacter(CodePage::Game(), gameCode);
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
