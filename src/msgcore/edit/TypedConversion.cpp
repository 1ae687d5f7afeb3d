#include "msgcore/edit/TypedConversion.h"

#include <cstring>
#include <optional>

#include "msgcore/error/MsgError.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/DisplayText.h"
#include "msgcore/text/FullDisplay.h"
#include "msgcore/text/Jislib.h"

namespace msg {
namespace {

// One typed character in the display code, or nothing when GBK has no code for it.
std::optional<std::string> Utf8ToGbkChar(std::string_view utf8) {
  try {
    return Utf8ToGbk(utf8);
  } catch (const MsgError&) {
    return std::nullopt;
  }
}

// Where the table cannot store a character, full display takes Big5's own code.
uint16_t FullCode(DisplayMode mode, uint32_t codePoint) {
  return mode == DisplayMode::Full ? FullGameCode(codePoint) : uint16_t{0};
}

// The game code of a typed character whose display bytes `display` are no ASCII; 0
// when it has none.
uint16_t GameCodeOfDisplay(std::string_view display, DisplayMode mode, uint32_t codePoint) {
  // A one-byte display code of 0x80 or more (€ is 80) is looked up as that byte;
  // written alone into a game text it would take the next byte as its second.
  const auto lead = static_cast<unsigned char>(display[0]);
  const uint16_t code =
      display.size() < 2 ? lead : CharacterCode(lead, static_cast<unsigned char>(display[1]));
  const uint16_t found = LookupGameCode(code);
  return found == 0 || found == FillerCode ? FullCode(mode, codePoint) : found;
}

// Keeps what `codePoint` became, its game bytes `added` and `display` bytes in the
// display code, in `cached` where there is one and the bytes fit.
void Keep(TypedPiece* cached, uint32_t codePoint, std::string_view added, size_t display) {
  if (cached == nullptr || added.size() > sizeof cached->game) return;
  std::memcpy(cached->game, added.data(), added.size());
  cached->codePoint = codePoint;
  cached->displayBytes = static_cast<uint8_t>(display);
  cached->state = static_cast<uint8_t>(added.size() + 1);
}

}  // namespace

Typed ConvertTypedAnew(std::string_view memo, const CodePoint& cp, DisplayMode mode,
                       TypedPiece* cached, std::string& game, size_t& displayBytes) {
  const std::optional<std::string> display =
      Utf8ToGbkChar(memo.substr(cp.begin, cp.end - cp.begin));
  if (!display) {
    const uint16_t full = FullCode(mode, cp.value);
    if (full == 0) return {1, true, false};
    AppendCharacter(game, full);
    displayBytes += 2;  // the length a display code would take; GBK has none
    return {1, false, false};
  }
  displayBytes += display->size();
  const size_t gameBefore = game.size();
  // A character left out of the display code (a default-ignorable one) has no bytes.
  if (display->empty() || IsAsciiByte(static_cast<unsigned char>((*display)[0]))) {
    game += *display;
  } else if (const uint16_t found = GameCodeOfDisplay(*display, mode, cp.value)) {
    AppendCharacter(game, found);
  } else {
    return {1, true, true};
  }
  Keep(cached, cp.value, std::string_view(game).substr(gameBefore), display->size());
  return {1, false, false};
}

}  // namespace msg
